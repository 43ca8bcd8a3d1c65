#pragma once
// How a network service's thread is asked to end: its sleeps and its waits for the windows end
// at once, so the program never waits for it to wake up on its own.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace zorvat {

class MainThread;

class StopSignal : public std::enable_shared_from_this<StopSignal> {
 public:
  static std::shared_ptr<StopSignal> Make() { return std::shared_ptr<StopSignal>(new StopSignal); }

  // From any thread.
  void Request();
  bool Requested() const;
  // Sleeps for `duration`; true when the stop came meanwhile (or before).
  bool WaitFor(std::chrono::milliseconds duration);
  // Runs `call` on the UI thread and waits for it. False, without waiting any longer, when the
  // stop comes before the UI thread has begun it: it is then never run. A call under way is
  // always waited for, since it may use what the caller holds.
  bool Invoke(MainThread& ui, const std::function<void()>& call);

 private:
  StopSignal() = default;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
};

}  // namespace zorvat
