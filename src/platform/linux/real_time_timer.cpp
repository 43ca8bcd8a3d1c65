#include "platform/linux/real_time_timer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/clock.h"
#include "platform/linux/timer_expiry.h"

namespace zorvat::linux_backend {
namespace {

using namespace std::chrono;

// Whether the clock this process reads is the kernel's. A library preloaded to shift it (the
// real-program tests do so) moves it without the kernel knowing, and a timer on the kernel's
// clock can tell of no such move.
bool ReadsKernelClock() {
  timespec kernel{};
  if (::syscall(SYS_clock_gettime, CLOCK_REALTIME, &kernel) != 0) return false;
  const auto difference =
      system_clock::now().time_since_epoch() - (seconds(kernel.tv_sec) + nanoseconds(kernel.tv_nsec));
  return abs(difference) < seconds(1);
}

constexpr seconds kLongestDeafness{64};

// Arms `timer` for `until`, to be cancelled when the clock is set if `listen`. Without a moment
// it is armed a year ahead all the same: the kernel tells only an armed timer of a set.
bool Arm(int timer, std::optional<system_clock::time_point> until, bool listen) {
  const itimerspec timing{{0, 0}, AbsoluteExpiry(until.value_or(system_clock::now() + hours(24 * 366)))};
  return ::timerfd_settime(timer, TFD_TIMER_ABSTIME | (listen ? TFD_TIMER_CANCEL_ON_SET : 0), &timing, nullptr) == 0;
}

nanoseconds WallOffset() {
  timespec wall{}, monotonic{};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  ::clock_gettime(CLOCK_MONOTONIC, &monotonic);
  return seconds(wall.tv_sec - monotonic.tv_sec) + nanoseconds(wall.tv_nsec - monotonic.tv_nsec);
}

int Milliseconds(steady_clock::duration duration) {
  return static_cast<int>(std::max<milliseconds::rep>(ceil<milliseconds>(duration).count(), 0));
}

// The poll time-out of a sleep that looks at the clock every second: until `until` or the
// clock's next whole second, whichever comes first.
int SecondStep(std::optional<system_clock::time_point> until) {
  const auto now = system_clock::now();
  system_clock::time_point next = floor<seconds>(now) + seconds(1);
  if (until && *until < next) next = *until;
  return Milliseconds(next - now);
}

}  // namespace

std::optional<std::string> ChangeableZoneFile() {
  if (std::getenv("TZ") != nullptr) return std::nullopt;
  return "/etc/localtime";
}

RealTimeTimer::RealTimeTimer(std::optional<std::string> localtime)
    : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), wallOffset_(WallOffset()) {
  if (!wake_.Valid()) throw std::runtime_error(std::string("the timer's wake-up (eventfd): ") + std::strerror(errno));
  timer_.Reset(::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK));
  if (localtime) zone_.emplace(std::move(*localtime));
}

WallTimer::Wake RealTimeTimer::SleepUntil(std::optional<time_point> until) {
  // Set since the last sleep, before the kernel was listening.
  if (WallClockMoved()) return Wake::ClockSet;
  for (;;) {
    if (deafUntil_ && steady::now() >= *deafUntil_) {
      deafUntil_.reset();
      if (WallClockMoved()) return Wake::ClockSet;
    }
    const bool onTimer = timer_.Valid() && ReadsKernelClock() && Arm(timer_.Get(), until, !deafUntil_);
    int timeout = -1;
    if (!onTimer) {
      timeout = SecondStep(until);
    } else if (deafUntil_) {
      timeout = Milliseconds(*deafUntil_ - steady::now());
    }
    pollfd fds[] = {
        {zone_ ? zone_->Fd() : -1, POLLIN, 0}, {onTimer ? timer_.Get() : -1, POLLIN, 0}, {wake_.Get(), POLLIN, 0}};
    const int ready = ::poll(fds, 3, timeout);
    // The end of a deaf while: the clocks are compared on the next round.
    if (ready == 0 && onTimer) continue;
    // A signal ends the sleep like a time-out: the caller looks at the clock and sleeps again.
    if (ready <= 0) return Wake::Due;
    if ((fds[0].revents & POLLIN) != 0 && zone_->Changed()) return Wake::ZoneChanged;
    if ((fds[1].revents & POLLIN) != 0) {
      std::uint64_t expiries = 0;
      if (::read(timer_.Get(), &expiries, sizeof expiries) >= 0 || errno != ECANCELED) return Wake::Due;
      SetHeard();
      // A set that left the clock where it was changes nothing.
      if (WallClockMoved()) return Wake::ClockSet;
      continue;
    }
    if ((fds[2].revents & POLLIN) != 0) {
      std::uint64_t asked = 0;
      if (::read(wake_.Get(), &asked, sizeof asked) < 0) return Wake::Due;
      return Wake::Asked;
    }
    return Wake::Due;
  }
}

bool RealTimeTimer::WallClockMoved() {
  const nanoseconds offset = WallOffset();
  const nanoseconds moved = offset - std::exchange(wallOffset_, offset);
  return abs(moved) >= milliseconds(1);
}

void RealTimeTimer::SetHeard() {
  const steady::time_point now = steady::now();
  const bool soon = heardAt_ && now - *heardAt_ < 2 * deafFor_;
  deafFor_ = soon ? std::min(2 * deafFor_, kLongestDeafness) : seconds(1);
  heardAt_ = now;
  deafUntil_ = now + deafFor_;
}

void RealTimeTimer::WakeUp() {
  const std::uint64_t one = 1;
  // Only a counter at its limit refuses, and then a wake-up is pending anyway.
  [[maybe_unused]] const ssize_t written = ::write(wake_.Get(), &one, sizeof one);
}

}  // namespace zorvat::linux_backend

namespace zorvat {

// Here, not among the other defaults: what only reads the clock (the command line) need not
// load the libraries of every other service.
std::unique_ptr<WallTimer> SystemClock::MakeTimer() const { return std::make_unique<linux_backend::RealTimeTimer>(); }

}  // namespace zorvat
