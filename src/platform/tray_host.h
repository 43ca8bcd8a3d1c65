#pragma once
// Whether the desktop has a place for the program's tray icon.

namespace zorvat {

class TrayHost {
 public:
  virtual ~TrayHost() = default;
  // True while a StatusNotifier host is registered on the session bus or the X display has a
  // system tray. Asks each time: a panel started after the program comes later.
  virtual bool Present() = 0;
};

}  // namespace zorvat
