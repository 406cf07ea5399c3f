// Work that plans whole directories for answers (their listings, their copies), run one piece at a
// time on one thread of its own. Planning a directory of many files takes many times the memory
// its answer then holds, and the allocator keeps what a thread freed for that thread's later
// use: planned on each connection's thread, a large directory asked for by many clients would
// leave that much held for each of them, for as long as the server runs. On one thread it is held
// once, and clients asking at once never plan side by side.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace ostrel {

class PlanningThread {
 public:
  PlanningThread();
  ~PlanningThread();
  PlanningThread(const PlanningThread&) = delete;
  PlanningThread& operator=(const PlanningThread&) = delete;

  // Runs work on the thread, after the work of earlier callers, and returns when it is done;
  // raises what work raised.
  void Run(const std::function<void()>& work);

 private:
  void Serve();

  std::mutex callers_;  // one caller's work at a time
  std::mutex mutex_;    // guards what follows
  std::condition_variable changed_;
  const std::function<void()>* work_ = nullptr;
  std::exception_ptr failure_;
  bool done_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace ostrel
