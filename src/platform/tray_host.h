#pragma once
// Whether the desktop has a place for the program's tray icon, and word when one comes.

#include <functional>
#include <memory>

namespace zorvat {

// Word of the tray comes while this object lives; destroying it stops it and waits for a
// callback that is running, so it must not be destroyed from within one.
class TrayWatch {
 public:
  virtual ~TrayWatch() = default;
};

class TrayHost {
 public:
  virtual ~TrayHost() = default;
  // True while a StatusNotifier host is registered on the session bus or the X display has a
  // system tray. Asks each time: a panel started after the program comes later.
  virtual bool Present() = 0;
  // `changed` runs, on a thread of the watch, whenever a tray host may have come or gone: the
  // watcher's bus name changed hands, a host registered with it, the X tray selection got an
  // owner. Nothing is asked in between: the watch sleeps until the desktop says something.
  // Null where the desktop offers nothing to watch (no session bus and no X display).
  virtual std::unique_ptr<TrayWatch> Watch(std::function<void()> changed) = 0;
};

}  // namespace zorvat
