/*
 * Each request only bumps its own atomic counter and returns the one result fixed at construction,
 * so a test can read the counts from any thread.
 */
#pragma once
// Counts the monitor power requests instead of sending them.

#include <atomic>

#include "platform/display_power.h"

namespace zorvat::fake {

class FakeDisplayPower final : public DisplayPower {
 public:
  // Both LowPower and On return this result, so passing false makes every request report failure.
  explicit FakeDisplayPower(bool result = true) : result_(result) {}
  bool LowPower() override {
    ++lowPowerCalls_;
    return result_;
  }
  bool On() override {
    ++onCalls_;
    return result_;
  }
  int LowPowerCalls() const { return lowPowerCalls_; }
  int OnCalls() const { return onCalls_; }

 private:
  bool result_;
  std::atomic<int> lowPowerCalls_{0};
  std::atomic<int> onCalls_{0};
};

}  // namespace zorvat::fake
