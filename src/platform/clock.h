#pragma once
// Every read of "now" goes through a Clock, so tests can set the time instead of waiting.

#include <chrono>
#include <mutex>

namespace zorvat {

class Clock {
 public:
  using time_point = std::chrono::system_clock::time_point;
  virtual ~Clock() = default;
  virtual time_point Now() const = 0;
};

class SystemClock final : public Clock {
 public:
  time_point Now() const override;
};

// A clock that stands still until a test moves it; safe to read from any thread.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(time_point start) : FNow(start) {}
  time_point Now() const override;
  void Set(time_point now);
  void Advance(std::chrono::system_clock::duration by);

 private:
  mutable std::mutex FMutex;
  time_point FNow;
};

}  // namespace zorvat
