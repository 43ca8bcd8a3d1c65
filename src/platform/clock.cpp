#include "platform/clock.h"

namespace zorvat {

Clock::time_point SystemClock::Now() const { return std::chrono::system_clock::now(); }

Clock::time_point ManualClock::Now() const {
  const std::lock_guard lock(FMutex);
  return FNow;
}

void ManualClock::Set(time_point now) {
  const std::lock_guard lock(FMutex);
  FNow = now;
}

void ManualClock::Advance(std::chrono::system_clock::duration by) {
  const std::lock_guard lock(FMutex);
  FNow += by;
}

}  // namespace zorvat
