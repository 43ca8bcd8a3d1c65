#pragma once
// Monitor power through the X server's DPMS extension. Each call opens its own connection,
// so any thread may call.

#include "platform/display_power.h"

namespace zorvat::linux_backend {

class DpmsDisplay final : public DisplayPower {
 public:
  bool LowPower() override;
  bool On() override;
};

}  // namespace zorvat::linux_backend
