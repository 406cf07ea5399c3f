#include "cipher/block_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

namespace ostrel {
namespace {

// Every block of a run is worked on exactly once, in the pieces the run asked for, whichever
// thread takes them and however late a thread wakes; and one set of threads serves run after run.
TEST(BlockWorkers, EveryBlockOfEveryRunIsWorkedOnOnceInItsPiece) {
  struct Case {
    int32_t threads;
    int64_t total;
    int64_t pieceBlocks;
  };
  const Case kCases[] = {
      {1, 1000, 64},                      // the caller's thread alone
      {2, 1, 4096},                       // a single short piece
      {2, 4096, 4096}, {2, 65536, 4096},  // a default chunk of Triple-DES
      {3, 10007, 997},                    // a short last piece
      {4, 5, 1},                          // more threads than some runs have pieces
  };
  std::mt19937 random(30);
  for (const Case& c : kCases) {
    BlockWorkers workers(c.threads);
    EXPECT_EQ(workers.Threads(), c.threads);
    for (int run = 0; run < 50; ++run) {
      // Runs of varying length through the same workers, so a thread that wakes late meets a
      // later run.
      const int64_t total = run == 0 ? c.total : 1 + static_cast<int64_t>(random() % c.total);
      std::vector<std::atomic<int32_t>> seen(static_cast<size_t>(total));
      std::atomic<int32_t> misplaced = 0;
      workers.Run(total, c.pieceBlocks, [&](int64_t piece, int64_t first, int64_t count) {
        const bool inPlace = first == piece * c.pieceBlocks && count > 0 &&
                             (count == c.pieceBlocks || first + count == total);
        if (!inPlace) {
          ++misplaced;
          return;
        }
        for (int64_t i = first; i < first + count; ++i) {
          seen[static_cast<size_t>(i)].fetch_add(1);
        }
      });
      EXPECT_EQ(misplaced.load(), 0) << c.threads << " threads, " << total << " blocks";
      int64_t wrong = 0;
      for (const auto& count : seen) {
        wrong += count.load() != 1 ? 1 : 0;
      }
      EXPECT_EQ(wrong, 0) << c.threads << " threads, " << total << " blocks";
    }
  }
}

}  // namespace
}  // namespace ostrel
