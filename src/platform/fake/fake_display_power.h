/*
 * Both power calls return the one result given at construction, true by default, and a test reads
 * back how many of each were made.
 */
#pragma once
// Counts the monitor power requests instead of sending them.

#include <atomic>

#include "platform/display_power.h"

namespace zorvat::fake {

class FakeDisplayPower final : public DisplayPower {
 public:
  explicit FakeDisplayPower(bool result = true) : FResult(result) {}
  bool LowPower() override {
    ++FLowPowerCalls;
    return FResult;
  }
  bool On() override {
    ++FOnCalls;
    return FResult;
  }
  int LowPowerCalls() const { return FLowPowerCalls; }
  int OnCalls() const { return FOnCalls; }

 private:
  bool FResult;
  // Atomic, so calls from other threads are counted without a lock.
  std::atomic<int> FLowPowerCalls{0};
  std::atomic<int> FOnCalls{0};
};

}  // namespace zorvat::fake
