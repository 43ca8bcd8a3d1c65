#pragma once
// The desktop's tray: a StatusNotifier host behind org.kde.StatusNotifierWatcher on the session
// bus, or an X11 system tray (the _NET_SYSTEM_TRAY_Sn selection has an owner). Present() opens
// its own connections, so any thread may call it; a watch keeps one connection to each.

#include "platform/tray_host.h"

namespace zorvat::linux_backend {

class DesktopTrayHost final : public TrayHost {
 public:
  bool Present() override;
  std::unique_ptr<TrayWatch> Watch(std::function<void()> changed) override;
};

}  // namespace zorvat::linux_backend
