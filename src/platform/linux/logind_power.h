#pragma once
// Power and session actions through systemd-logind on the system bus.

#include "platform/session_power.h"

namespace zorvat::linux_backend {

class LogindPower final : public SessionPower {
 public:
  PowerResult Perform(PowerAction action, bool interactive) override;
  PowerPermission Ask(PowerAction action) override;
};

}  // namespace zorvat::linux_backend
