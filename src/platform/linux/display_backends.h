#pragma once
// The ways a desktop session lets a program switch its monitors off and on. Each is tried only
// where the session offers it; SessionDisplay (session_display.h) picks one at the moment of use.

#include <string>

namespace zorvat::linux_backend {

struct DisplayAnswer {
  enum class Outcome { NotOffered, Done, Failed };
  Outcome outcome = Outcome::NotOffered;
  std::string why;  // what was missing or what failed, for the log

  static DisplayAnswer NotOffered(std::string why) { return {Outcome::NotOffered, std::move(why)}; }
  static DisplayAnswer Failed(std::string why) { return {Outcome::Failed, std::move(why)}; }
  static DisplayAnswer Done() { return {Outcome::Done, {}}; }
};

// GNOME: Mutter's PowerSaveMode on the session bus (3 off, 0 on; -1 is no control at all).
DisplayAnswer MutterPowerSave(bool off);
// KDE Plasma: PowerDevil's "Turn Off Screen" global shortcut, through kglobalaccel. Switching
// on is the compositor's own business: any input wakes the screens.
DisplayAnswer PowerDevilTurnOffScreen(bool off);
// wlroots compositors: every output's power through wlr-output-power-management-unstable-v1.
DisplayAnswer WlrOutputPower(bool off);
// X11: the server's DPMS extension, and the screen saver reset on the way back.
DisplayAnswer X11Dpms(bool off);

}  // namespace zorvat::linux_backend
