#include "cipher/block_workers.h"

#include <algorithm>

namespace ostrel {

BlockWorkers::BlockWorkers(int32_t threads) : threads_(std::max(threads, 1)) {
  workerThreads_.reserve(static_cast<size_t>(threads_ - 1));
  try {
    for (int32_t thread = 1; thread < threads_; ++thread) {
      workerThreads_.emplace_back([this] { Serve(); });
    }
  } catch (...) {
    // The threads already started must end before their vector dies.
    Stop();
    throw;
  }
}

BlockWorkers::~BlockWorkers() {
  Stop();
}

void BlockWorkers::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  started_.notify_all();
  for (std::thread& thread : workerThreads_) {
    thread.join();
  }
  workerThreads_.clear();
}

void BlockWorkers::TakePieces(const PieceWork& work, int64_t total, int64_t pieceBlocks) {
  for (int64_t piece = nextPiece_.fetch_add(1, std::memory_order_relaxed);
       piece * pieceBlocks < total; piece = nextPiece_.fetch_add(1, std::memory_order_relaxed)) {
    const int64_t first = piece * pieceBlocks;
    work(piece, first, std::min(pieceBlocks, total - first));
  }
}

void BlockWorkers::Run(int64_t total, int64_t pieceBlocks, const PieceWork& work) {
  pieceBlocks = std::max<int64_t>(pieceBlocks, 1);
  {
    const std::lock_guard lock(mutex_);
    work_ = &work;
    total_ = total;
    pieceBlocks_ = pieceBlocks;
    nextPiece_.store(0, std::memory_order_relaxed);
    open_ = true;
    ++generation_;
  }
  if (pieceBlocks < total) {
    started_.notify_all();
  }
  TakePieces(work, total, pieceBlocks);
  // Every piece is taken: a thread that has not joined yet finds the run closed, and the ones that
  // did are waited for, since their pieces may still be in progress.
  std::unique_lock lock(mutex_);
  open_ = false;
  finished_.wait(lock, [this] { return active_ == 0; });
  work_ = nullptr;
}

void BlockWorkers::Serve() {
  uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  while (true) {
    started_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) {
      return;
    }
    seen = generation_;
    if (!open_) {
      continue;
    }
    ++active_;
    const PieceWork& work = *work_;
    const int64_t total = total_;
    const int64_t pieceBlocks = pieceBlocks_;
    lock.unlock();
    TakePieces(work, total, pieceBlocks);
    lock.lock();
    if (--active_ == 0) {
      finished_.notify_one();
    }
  }
}

}  // namespace ostrel
