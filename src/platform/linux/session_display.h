#pragma once
// Monitor power by whatever the session offers, chosen at each call: GNOME's Mutter, KDE's
// PowerDevil, a wlroots compositor's output power control, the X server's DPMS. A session can
// change under a running program (a Wayland login after an X one, XWayland), so nothing is
// remembered between calls. Each call opens its own connections, so any thread may call.

#include "platform/display_power.h"

namespace zorvat::linux_backend {

class SessionDisplay final : public DisplayPower {
 public:
  bool LowPower() override;
  bool On() override;
};

}  // namespace zorvat::linux_backend
