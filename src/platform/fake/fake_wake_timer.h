#pragma once
// Records the times the wake timer is armed for instead of arming it.

#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/wake_timer.h"

namespace zorvat::fake {

class FakeWakeTimer final : public WakeTimer {
 public:
  using time_point = std::chrono::system_clock::time_point;

  explicit FakeWakeTimer(bool permitted = true) : FPermitted(permitted) {}
  WakeArming Arm(time_point when) override {
    const std::lock_guard lock(FMutex);
    FArmed.push_back(when);
    FDisarmed = false;
    return FPermitted ? WakeArming{true, {}} : WakeArming{false, "Operation not permitted"};
  }
  void Disarm() override {
    const std::lock_guard lock(FMutex);
    FDisarmed = true;
  }
  std::vector<time_point> Armed() const {
    const std::lock_guard lock(FMutex);
    return FArmed;
  }
  // The time that would wake the machine: the last one armed.
  std::optional<time_point> Pending() const {
    const std::lock_guard lock(FMutex);
    if (!FPermitted || FDisarmed || FArmed.empty()) return std::nullopt;
    return FArmed.back();
  }

 private:
  mutable std::mutex FMutex;
  bool FPermitted;
  std::vector<time_point> FArmed;
  bool FDisarmed = false;
};

}  // namespace zorvat::fake
