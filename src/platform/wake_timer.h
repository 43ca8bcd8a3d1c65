#pragma once
// The one timer that brings the machine out of suspend or hibernation.

#include <chrono>

namespace zorvat {

class WakeTimer {
 public:
  virtual ~WakeTimer() = default;
  // Arms the timer for `when`, replacing any time armed before; false when the system does
  // not let this process wake the machine.
  virtual bool Arm(std::chrono::system_clock::time_point when) = 0;
  // Nothing wakes the machine any more until the next Arm.
  virtual void Disarm() = 0;
};

}  // namespace zorvat
