#include "platform/linux/session_display.h"

#include <array>
#include <cstdio>
#include <string>

#include "platform/linux/display_backends.h"

namespace zorvat::linux_backend {
namespace {

using Backend = DisplayAnswer (*)(bool off);
struct NamedBackend {
  const char* name;
  Backend backend;
};
// The desktops' own ways first: on GNOME and KDE under X11 DPMS would work too, but the
// compositor would not know its screens went dark.
constexpr std::array<NamedBackend, 4> kBackends{{
    {"GNOME Mutter", MutterPowerSave},
    {"KDE PowerDevil", PowerDevilTurnOffScreen},
    {"wlroots output power", WlrOutputPower},
    {"X11 DPMS", X11Dpms},
}};

// The first backend the session offers decides; the reasons go to the log (standard error,
// the session's journal) when none could do it.
bool Switch(bool off) {
  std::string reasons;
  for (const NamedBackend& entry : kBackends) {
    const DisplayAnswer answer = entry.backend(off);
    if (answer.outcome == DisplayAnswer::Outcome::Done) return true;
    reasons += std::string(reasons.empty() ? "" : "; ") + entry.name + ": " + answer.why;
    if (answer.outcome == DisplayAnswer::Outcome::Failed) break;
  }
  std::fprintf(stderr, "zorvat: the monitor could not be switched %s: %s\n", off ? "off" : "on", reasons.c_str());
  return false;
}

}  // namespace

bool SessionDisplay::LowPower() { return Switch(true); }
bool SessionDisplay::On() { return Switch(false); }

}  // namespace zorvat::linux_backend
