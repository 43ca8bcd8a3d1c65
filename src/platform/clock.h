#pragma once
// Every read of "now" goes through a Clock, so tests can set the time instead of waiting. A
// clock also makes the timers that sleep until one of its moments.

#include <chrono>
#include <memory>
#include <optional>

#include "platform/wall_timer.h"

namespace zorvat {

class Clock {
 public:
  using time_point = std::chrono::system_clock::time_point;
  virtual ~Clock() = default;
  virtual time_point Now() const = 0;
  virtual std::unique_ptr<WallTimer> MakeTimer() const = 0;
};

class SystemClock final : public Clock {
 public:
  time_point Now() const override;
  // Sleeps on the kernel's real-time clock (platform/linux).
  std::unique_ptr<WallTimer> MakeTimer() const override;
};

// A clock that stands still until a test moves it; safe to use from any thread. Its timers
// wake when Advance brings their moment, and at every Set or ChangeZone, as a timer on the
// system's clock would.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(time_point start);
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  time_point Now() const override;
  std::unique_ptr<WallTimer> MakeTimer() const override;
  // The wall clock set, forward or back.
  void Set(time_point now);
  // Time passing.
  void Advance(std::chrono::system_clock::duration by);
  // The local time zone changed; the test has set TZ anew.
  void ChangeZone();

  // Waits until a timer of this clock has gone to sleep after every change made so far (a
  // move, a zone change, a WakeUp) and returns the moment it sleeps until. Throws when none
  // does within 20 seconds.
  std::optional<time_point> NextSleep() const;

 private:
  struct State;
  class Timer;
  std::shared_ptr<State> state_;
};

}  // namespace zorvat
