#include "platform/linux/alarm_wake_timer.h"

#include <fcntl.h>
#include <sys/timerfd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/linux/timer_expiry.h"

namespace zorvat::linux_backend {
namespace {

bool WriteAll(int fd, const std::string& text) {
  return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

WakeArming AlarmWakeTimer::Arm(std::chrono::system_clock::time_point when) {
  const std::lock_guard lock(mutex_);
  if (!timer_.Valid()) timer_.Reset(::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC | TFD_NONBLOCK));
  if (!timer_.Valid()) {
    // Both ways failing is the usual case of a user without CAP_WAKE_ALARM: say so for both.
    const std::string alarmClock = std::string("the alarm clock: ") + std::strerror(errno);
    const std::string rtc = ArmRtc(when);
    rtcArmed_ = rtc.empty();
    return rtcArmed_ ? WakeArming{true, {}} : WakeArming{false, alarmClock + "; " + rtc};
  }
  const itimerspec timing{{0, 0}, AbsoluteExpiry(when)};
  if (::timerfd_settime(timer_.Get(), TFD_TIMER_ABSTIME, &timing, nullptr) == 0) return {true, {}};
  return {false, std::string("the alarm clock: ") + std::strerror(errno)};
}

std::optional<std::chrono::nanoseconds> AlarmWakeTimer::Remaining() const {
  const std::lock_guard lock(mutex_);
  itimerspec spec{};
  if (!timer_.Valid() || ::timerfd_gettime(timer_.Get(), &spec) != 0) return std::nullopt;
  if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) return std::nullopt;
  return std::chrono::seconds(spec.it_value.tv_sec) + std::chrono::nanoseconds(spec.it_value.tv_nsec);
}

// Closing rather than setting a zero time: after that, an alarm timerfd keeps reporting the
// old time left although it no longer fires.
void AlarmWakeTimer::Disarm() {
  const std::lock_guard lock(mutex_);
  timer_.Reset();
  if (!rtcArmed_) return;
  const UniqueFd alarm(::open(rtcWakeAlarm_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (alarm.Valid()) WriteAll(alarm.Get(), "0\n");
  rtcArmed_ = false;
}

// The RTC refuses a new alarm while one is set, so the old one is cleared first.
std::string AlarmWakeTimer::ArmRtc(std::chrono::system_clock::time_point when) const {
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(when.time_since_epoch()).count();
  for (const std::string& value : {std::string("0"), std::to_string(seconds)}) {
    const UniqueFd alarm(::open(rtcWakeAlarm_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!alarm.Valid() || !WriteAll(alarm.Get(), value + "\n")) return rtcWakeAlarm_ + ": " + std::strerror(errno);
  }
  return {};
}

}  // namespace zorvat::linux_backend
