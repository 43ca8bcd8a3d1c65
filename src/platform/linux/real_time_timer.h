#pragma once
// The wall-clock timer of the program: a timerfd on the kernel's real-time clock, armed for an
// absolute moment and cancelled when the clock is set (the kernel tells such a timer of every
// set, and of a resume from sleep), with an eventfd for the wake-ups other threads ask for and
// a watch on the local time zone.

#include <chrono>
#include <optional>
#include <string>

#include "platform/linux/unique_fd.h"
#include "platform/linux/zone_watch.h"
#include "platform/wall_timer.h"

namespace zorvat::linux_backend {

// The file the C library reads the local time zone from whenever it looks again: none when
// TZ is set, since the library reads TZ's zone once for the life of the process.
std::optional<std::string> ChangeableZoneFile();

class RealTimeTimer final : public WallTimer {
 public:
  // Throws std::runtime_error when no eventfd can be made. `localtime` is watched for a change
  // of zone.
  explicit RealTimeTimer(std::optional<std::string> localtime = ChangeableZoneFile());

  Wake SleepUntil(std::optional<time_point> until) override;
  void WakeUp() override;

 private:
  using steady = std::chrono::steady_clock;

  // Whether the wall clock has moved against the monotonic one since the last look.
  bool WallClockMoved();
  // A set of the clock was told: sets that follow it soon are not listened for a while.
  void SetHeard();

  UniqueFd wake_;
  // Invalid when the kernel would not make one: the sleep then goes a second at a time.
  UniqueFd timer_;
  std::optional<ZoneWatch> zone_;
  // The wall clock less the monotonic one at the last look: only a set (or a resume) moves it.
  std::chrono::nanoseconds wallOffset_;
  // Some hosts set the clock many times a second without moving it. After a set the timer does
  // not listen for sets for a while, twice as long each time one follows soon after; the clocks
  // are compared when the while is over.
  std::optional<steady::time_point> deafUntil_;
  std::optional<steady::time_point> heardAt_;
  std::chrono::seconds deafFor_{1};
};

}  // namespace zorvat::linux_backend
