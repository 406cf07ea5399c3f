// Workers take the items of a run directory by directory: each in a directory no other worker is
// in while there is one, so that two threads do not wait for each other on one directory's lock,
// and together in one directory only when no other is left.
#include <gtest/gtest.h>

#include <vector>

#include "tool/run/directory_runs.h"

namespace ostrel {
namespace {

// Adds runs of items, one directory a run.
void AddRuns(DirectoryRuns& runs, const std::vector<int>& lengths) {
  for (const int length : lengths) {
    for (int index = 0; index < length; ++index)
      runs.Add(index > 0);
  }
}

TEST(DirectoryRuns, EachWorkerKeepsToADirectoryOfItsOwnAndSharesOnlyTheLast) {
  DirectoryRuns runs;
  AddRuns(runs, {3, 2, 2});  // items 0-2, 3-4 and 5-6
  DirectoryRuns::Worker first;
  DirectoryRuns::Worker second;
  struct Step {
    DirectoryRuns::Worker* worker;
    std::size_t taken;
  };
  // Each step leaves the worker's item before (after its first) and takes the next.
  const Step steps[] = {
      {&first, 0},                 // the first directory
      {&second, 3},                // not the first directory, which has a worker: the second
      {&first, 1},                 // stays in its directory
      {&second, 4}, {&second, 5},  // its directory is done: the first one without a worker
      {&first, 2},  {&first, 6},   // only the directory the other worker is in has items left
  };
  for (const Step& step : steps) {
    if (*step.worker)
      runs.Leave(*step.worker);
    ASSERT_TRUE(runs.HasUntaken());
    EXPECT_EQ(runs.Take(*step.worker), step.taken);
  }
  EXPECT_FALSE(runs.HasUntaken());
  runs.Leave(first);
  runs.Leave(second);
}

TEST(DirectoryRuns, ItemsAddedLaterJoinTheirDirectorysRunOrStartANewOne) {
  DirectoryRuns runs;
  DirectoryRuns::Worker first;
  DirectoryRuns::Worker second;
  runs.Add(false);  // 0
  EXPECT_EQ(runs.Take(first), 0u);
  runs.Add(true);                    // 1, the same directory, added while 0 is worked on
  runs.Add(false);                   // 2, another
  EXPECT_EQ(runs.Take(second), 2u);  // the directory without a worker first
  runs.Leave(first);
  EXPECT_EQ(runs.Take(first), 1u);
  runs.Leave(first);
  runs.Leave(second);
  // Every run is done and forgotten; an item of a directory seen before starts a run again.
  EXPECT_FALSE(runs.HasUntaken());
  runs.Add(true);
  EXPECT_EQ(runs.Take(second), 3u);
  runs.Leave(second);
}

}  // namespace
}  // namespace ostrel
