#pragma once
// A sleep until a moment of the wall clock, for a thread that has nothing to do until then. It
// ends early when the clock is set or the local time zone changes, since either moves every
// local moment the sleeper counts on, and when another thread asks.

#include <chrono>
#include <optional>

namespace zorvat {

class WallTimer {
 public:
  using time_point = std::chrono::system_clock::time_point;
  // Why a sleep ended. Whatever the reason, the sleeper reads the clock again.
  enum class Wake { Due, Asked, ClockSet, ZoneChanged };

  virtual ~WallTimer() = default;
  // Sleeps until the clock reads `until` (nullopt: no moment), or one of the other wakes comes.
  // It may end sooner, as Due, when it cannot vouch for the clock.
  virtual Wake SleepUntil(std::optional<time_point> until) = 0;
  // Any thread: the sleep in progress ends at once; when none is, the next one does.
  virtual void WakeUp() = 0;
};

}  // namespace zorvat
