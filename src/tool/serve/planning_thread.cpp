/*
 * Runs each caller's work on one long-lived thread and blocks the caller until it ends, rethrowing
 * what it raised. Run publishes a pointer to the work under mutex_; Serve takes it, runs it
 * unlocked, then sets done_ and failure_ and wakes the caller. callers_ keeps a second caller from
 * overwriting work_ first.
 */
#include "tool/serve/planning_thread.h"

namespace ostrel {

PlanningThread::PlanningThread() : thread_([this] { Serve(); }) {}

PlanningThread::~PlanningThread() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void PlanningThread::Run(const std::function<void()>& work) {
  const std::lock_guard caller(callers_);
  std::unique_lock lock(mutex_);
  work_ = &work;
  done_ = false;
  failure_ = nullptr;
  changed_.notify_all();
  // work_ points into the caller's frame, so Run must not return before done_.
  changed_.wait(lock, [this] { return done_; });
  // Set by the planning thread while this one waited.
  // cppcheck-suppress knownConditionTrueFalse
  if (failure_)
    std::rethrow_exception(failure_);
}

void PlanningThread::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return work_ != nullptr || stopping_; });
    // A stop with no work pending ends the thread; work already handed over still runs first.
    if (work_ == nullptr)
      return;
    const std::function<void()>* work = work_;
    lock.unlock();
    std::exception_ptr failure;
    try {
      (*work)();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    failure_ = failure;
    work_ = nullptr;
    done_ = true;
    changed_.notify_all();
  }
}

}  // namespace ostrel
