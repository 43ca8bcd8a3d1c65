/*
 * Perform records each action and its interactive flag in two lists and returns the result a test
 * set for that action. Ask only looks up the permission set for the action and records nothing.
 * One mutex guards all of this state.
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
    const std::lock_guard lock(FMutex);
    FPerformed.push_back(action);
    // Pushed together with the action, so index i of both lists describes the same call.
    FInteractive.push_back(interactive);
    const auto result = FResults.find(action);
    // An action with no SetResult counts as done with an empty second field, so a test sets only
    // the failures it wants.
    return result != FResults.end() ? result->second : PowerResult{PowerResult::Outcome::Done, {}};
  }
  PowerPermission Ask(PowerAction action) override {
    const std::lock_guard lock(FMutex);
    const auto permission = FPermissions.find(action);
    // An action with no SetPermission is answered Yes.
    return permission != FPermissions.end() ? permission->second : PowerPermission::Yes;
  }
  void SetResult(PowerAction action, PowerResult result) {
    const std::lock_guard lock(FMutex);
    FResults[action] = std::move(result);
  }
  void SetPermission(PowerAction action, PowerPermission permission) {
    const std::lock_guard lock(FMutex);
    FPermissions[action] = permission;
  }
  std::vector<PowerAction> Performed() const {
    const std::lock_guard lock(FMutex);
    return FPerformed;
  }
  // The interactive flag of each action performed, in order.
  std::vector<bool> Interactive() const {
    const std::lock_guard lock(FMutex);
    return FInteractive;
  }

 private:
  mutable std::mutex FMutex;
  std::map<PowerAction, PowerResult> FResults;
  std::map<PowerAction, PowerPermission> FPermissions;
  std::vector<PowerAction> FPerformed;
  std::vector<bool> FInteractive;
};

}  // namespace zorvat::fake
