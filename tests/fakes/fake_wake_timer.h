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

  explicit FakeWakeTimer(bool permitted = true) : permitted_(permitted) {}
  WakeArming Arm(time_point when) override {
    const std::lock_guard lock(mutex_);
    armed_.push_back(when);
    disarmed_ = false;
    return permitted_ ? WakeArming{true, {}} : WakeArming{false, "Operation not permitted"};
  }
  void Disarm() override {
    const std::lock_guard lock(mutex_);
    disarmed_ = true;
  }
  std::vector<time_point> Armed() const {
    const std::lock_guard lock(mutex_);
    return armed_;
  }
  // The time that would wake the machine: the last one armed.
  std::optional<time_point> Pending() const {
    const std::lock_guard lock(mutex_);
    if (!permitted_ || disarmed_ || armed_.empty()) return std::nullopt;
    return armed_.back();
  }

 private:
  mutable std::mutex mutex_;
  bool permitted_;
  std::vector<time_point> armed_;
  bool disarmed_ = false;
};

}  // namespace zorvat::fake
