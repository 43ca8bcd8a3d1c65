#pragma once
// Start at log-in through XDG autostart entries: the first folder of $XDG_CONFIG_DIRS
// (default /etc/xdg) + /autostart for every user, $XDG_CONFIG_HOME (default ~/.config) +
// /autostart for this one.

#include "platform/autostart.h"

namespace zorvat::linux_backend {

class XdgAutostart final : public Autostart {
 public:
  bool Register(const std::string& name, const std::string& program, bool once) override;
  bool Unregister(const std::string& name, bool once) override;
};

}  // namespace zorvat::linux_backend
