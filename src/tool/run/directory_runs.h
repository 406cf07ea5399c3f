// The order in which workers take the items of a run. Items handed in one after another with one
// output directory form a directory run; a worker stays in its run while it has items, else takes
// the first run no worker is in, else shares the first run with items left. Two threads that
// create names in one directory wait for each other on its lock; in directories of their own
// they do not.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

namespace ostrel {

class DirectoryRuns {
 public:
  // What a worker is in: the start of its run, none before its first item.
  using Worker = std::optional<std::size_t>;

  // Adds the next item; items are numbered from 0 in the order they are added. It joins the run
  // of the item before when both have one directory.
  void Add(bool sameDirectoryAsBefore);
  bool HasUntaken() const { return untaken_ > 0; }
  // Takes an item for the worker and returns its number; only while HasUntaken().
  std::size_t Take(Worker& worker);
  // The worker has ended the item it took last.
  void Leave(const Worker& worker);

 private:
  struct Run {
    std::size_t Start;
    std::size_t Next;  // the first no worker has taken
    std::size_t End;   // one past the last
    std::size_t Workers = 0;
    bool HasItems() const { return Next < End; }
  };
  std::deque<Run>::iterator Find(std::size_t start);

  // Runs with items untaken or a worker in them, in the order of the items: what is left is
  // a few runs that workers are in before the ones not started, so a search is short.
  std::deque<Run> runs_;
  std::size_t added_ = 0;
  std::size_t untaken_ = 0;
};

}  // namespace ostrel
