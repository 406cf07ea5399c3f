/*
 * Groups item numbers into runs kept in order of their start. Add extends the last run or opens a
 * new one. Take hands a worker the next number of a chosen run. Leave, paired with each Take,
 * drops a run once it has no items left and no worker in it.
 */
#include "tool/run/directory_runs.h"

#include <algorithm>

namespace ostrel {

void DirectoryRuns::Add(bool sameDirectoryAsBefore) {
  // Once the last run has been erased, the back run ends before added_, so a new item starts a run
  // of its own.
  if (sameDirectoryAsBefore && !runs_.empty() && runs_.back().End == added_)
    ++runs_.back().End;
  else
    runs_.push_back({added_, added_, added_ + 1});
  ++added_;
  ++untaken_;
}

std::deque<DirectoryRuns::Run>::iterator DirectoryRuns::Find(std::size_t start) {
  const auto found =
      std::lower_bound(runs_.begin(), runs_.end(), start,
                       [](const Run& each, std::size_t wanted) { return each.Start < wanted; });
  return found != runs_.end() && found->Start == start ? found : runs_.end();
}

std::size_t DirectoryRuns::Take(Worker& worker) {
  auto chosen = worker ? Find(*worker) : runs_.end();
  if (chosen == runs_.end() || !chosen->HasItems())
    chosen = std::find_if(runs_.begin(), runs_.end(),
                          [](const Run& each) { return each.HasItems() && each.Workers == 0; });
  if (chosen == runs_.end())
    chosen =
        std::find_if(runs_.begin(), runs_.end(), [](const Run& each) { return each.HasItems(); });
  ++chosen->Workers;
  worker = chosen->Start;
  --untaken_;
  return chosen->Next++;
}

void DirectoryRuns::Leave(const Worker& worker) {
  const auto run = Find(*worker);
  if (--run->Workers == 0 && !run->HasItems())
    runs_.erase(run);
}

}  // namespace ostrel
