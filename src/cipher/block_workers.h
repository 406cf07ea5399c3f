// A few threads that share the cipher work on one chunk of blocks. They live for one stream call:
// the procedures keep no process-wide state.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrel {

class BlockWorkers {
 public:
  // The work on one piece: blocks [first, first + count) of the run.
  using PieceWork = std::function<void(int64_t piece, int64_t first, int64_t count)>;

  // threads: how many share a run; the caller's thread is one of them, so threads - 1 are
  // started. Raises std::system_error when the system refuses a thread.
  explicit BlockWorkers(int32_t threads);
  ~BlockWorkers();
  BlockWorkers(const BlockWorkers&) = delete;
  BlockWorkers& operator=(const BlockWorkers&) = delete;

  int32_t Threads() const { return threads_; }

  // Runs work on every piece of a run of total blocks, pieces of pieceBlocks blocks from the start
  // (the last one may be shorter; piece p starts at p * pieceBlocks), and returns when all are
  // done. Each thread takes the next piece nobody has taken until none is left, so a
  // thread that the system gives less time (it shares its core with the writing, say) does fewer
  // of them instead of holding up the others. A thread that wakes after the caller's thread has
  // taken the last piece does not join the run. The work must not raise.
  void Run(int64_t total, int64_t pieceBlocks, const PieceWork& work);

 private:
  void Serve();
  void TakePieces(const PieceWork& work, int64_t total, int64_t pieceBlocks);
  void Stop();

  const int32_t threads_;
  std::mutex mutex_;
  std::condition_variable started_;
  std::condition_variable finished_;
  // The run in progress, valid while open_; the threads that joined it hold active_ up.
  const PieceWork* work_ = nullptr;
  int64_t total_ = 0;
  int64_t pieceBlocks_ = 1;
  std::atomic<int64_t> nextPiece_ = 0;
  uint64_t generation_ = 0;
  int32_t active_ = 0;
  bool open_ = false;
  bool stopping_ = false;
  std::vector<std::thread> workerThreads_;
};

}  // namespace ostrel
