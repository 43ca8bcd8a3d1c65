#pragma once
// The power state of the monitor.

namespace zorvat {

class DisplayPower {
 public:
  virtual ~DisplayPower() = default;
  // Puts the monitor into its low-power (standby) state; false when the display offers no
  // power control.
  virtual bool LowPower() = 0;
  // Switches the monitor on and restarts the screen saver's idle count; false when no
  // display could be reached.
  virtual bool On() = 0;
};

}  // namespace zorvat
