/*
 * Calls posted here wait in a mutex-guarded deque until RunPending drains it on whichever thread
 * calls it, including calls queued meanwhile, and that thread is recorded as runner_. Invoke
 * queues a wrapper and blocks on a promise until the runner has run it, then hands back any
 * exception it threw.
 */
#include "fakes/queued_main_thread.h"

#include <future>

namespace zorvat {

void QueuedMainThread::Post(std::function<void()> call) {
  const std::lock_guard lock(mutex_);
  queue_.push_back(std::move(call));
}

void QueuedMainThread::Invoke(const std::function<void()>& call) {
  {
    const std::lock_guard lock(mutex_);
    // On the runner's own thread the call runs at once, because waiting there would block the only
    // thread that drains the queue.
    if (runner_ == std::this_thread::get_id()) {
      call();
      return;
    }
  }
  std::promise<void> done;
  Post([&] {
    try {
      call();
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  done.get_future().get();
}

int QueuedMainThread::RunPending() {
  int ran = 0;
  while (true) {
    std::function<void()> call;
    {
      const std::lock_guard lock(mutex_);
      runner_ = std::this_thread::get_id();
      if (queue_.empty()) return ran;
      call = std::move(queue_.front());
      queue_.pop_front();
    }
    call();
    ++ran;
  }
}

std::size_t QueuedMainThread::Pending() const {
  const std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace zorvat
