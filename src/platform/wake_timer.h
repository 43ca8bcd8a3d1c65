#pragma once
// The one timer that brings the machine out of suspend or hibernation.

#include <chrono>
#include <string>

namespace zorvat {

// Whether the timer was armed, and if not, the system's reason.
struct WakeArming {
  bool armed = false;
  std::string refusal;
  explicit operator bool() const { return armed; }
};

class WakeTimer {
 public:
  virtual ~WakeTimer() = default;
  // Arms the timer for `when`, replacing any time armed before; not armed when the system
  // does not let this process wake the machine.
  virtual WakeArming Arm(std::chrono::system_clock::time_point when) = 0;
  // Nothing wakes the machine any more until the next Arm.
  virtual void Disarm() = 0;
};

}  // namespace zorvat
