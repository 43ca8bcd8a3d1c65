#pragma once
// A main thread for tests: posted calls wait in a queue until the test runs them, so a test
// decides exactly when the "UI thread" answers.

#include <deque>
#include <mutex>
#include <thread>

#include "platform/main_thread.h"

namespace zorvat {

class QueuedMainThread final : public MainThread {
 public:
  void Post(std::function<void()> call) override;
  // Waits until a test thread runs the queue (see RunPending), unless called from that thread.
  void Invoke(const std::function<void()>& call) override;

  // Runs every call queued so far, and those they queue, on the calling thread; returns how many ran.
  int RunPending();
  std::size_t Pending() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  std::thread::id runner_;
};

}  // namespace zorvat
