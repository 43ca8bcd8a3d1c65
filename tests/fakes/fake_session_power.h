/*
 * Perform appends each action and its interactive flag to two parallel lists under one mutex and
 * answers from results_, and Ask answers from permissions_. A test presets both maps with
 * SetResult and SetPermission before the code under test calls.
 */
#pragma once
// Records the power and session actions asked for instead of performing them.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/session_power.h"

namespace zorvat::fake {

class FakeSessionPower final : public SessionPower {
 public:
  PowerResult Perform(PowerAction action, bool interactive) override {
    const std::lock_guard lock(mutex_);
    performed_.push_back(action);
    interactive_.push_back(interactive);
    const auto result = results_.find(action);
    // An action with no preset result reports Outcome::Done with an empty second field, so tests
    // that set nothing see success.
    return result != results_.end() ? result->second : PowerResult{PowerResult::Outcome::Done, {}};
  }
  PowerPermission Ask(PowerAction action) override {
    const std::lock_guard lock(mutex_);
    const auto permission = permissions_.find(action);
    // Without SetPermission for the action, the answer is Yes.
    return permission != permissions_.end() ? permission->second : PowerPermission::Yes;
  }
  void SetResult(PowerAction action, PowerResult result) {
    const std::lock_guard lock(mutex_);
    results_[action] = std::move(result);
  }
  void SetPermission(PowerAction action, PowerPermission permission) {
    const std::lock_guard lock(mutex_);
    permissions_[action] = permission;
  }
  std::vector<PowerAction> Performed() const {
    const std::lock_guard lock(mutex_);
    return performed_;
  }
  // The interactive flag of each action performed, in order.
  std::vector<bool> Interactive() const {
    const std::lock_guard lock(mutex_);
    return interactive_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<PowerAction, PowerResult> results_;
  std::map<PowerAction, PowerPermission> permissions_;
  std::vector<PowerAction> performed_;
  std::vector<bool> interactive_;
};

}  // namespace zorvat::fake
