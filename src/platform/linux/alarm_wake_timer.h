#pragma once
// The process-wide wake timer: a timerfd on CLOCK_REALTIME_ALARM, which wakes the machine
// when it expires, or, where the process may not use that clock, the RTC's wake alarm.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/unique_fd.h"
#include "platform/wake_timer.h"

namespace zorvat::linux_backend {

inline constexpr const char* kRtcWakeAlarm = "/sys/class/rtc/rtc0/wakealarm";

class AlarmWakeTimer final : public WakeTimer {
 public:
  explicit AlarmWakeTimer(std::string rtcWakeAlarm = kRtcWakeAlarm) : rtcWakeAlarm_(std::move(rtcWakeAlarm)) {}

  WakeArming Arm(std::chrono::system_clock::time_point when) override;
  // The time left until the timerfd expires; nothing when it is not armed.
  std::optional<std::chrono::nanoseconds> Remaining() const;
  // Disarms the timer; the next Arm creates it anew.
  void Disarm() override;

 private:
  // Empty when armed, else what failed.
  std::string ArmRtc(std::chrono::system_clock::time_point when) const;

  mutable std::mutex mutex_;
  std::string rtcWakeAlarm_;
  // Created by the first Arm and kept, so every later call re-arms the same timer.
  UniqueFd timer_;
  bool rtcArmed_ = false;  // the fall-back holds our alarm
};

}  // namespace zorvat::linux_backend
