#pragma once
// What the running program does for the calls of its session-bus service: the command line's
// commands on the data module the windows use, and the tray's and the main window's own
// handlers for performing an action at once, showing the window and ending.

#include <functional>
#include <optional>
#include <string>

#include "app/main_loop.h"
#include "core/calendar/holidays.h"
#include "core/store/data_module.h"
#include "platform/clock.h"
#include "platform/control_service.h"
#include "platform/secret_store.h"
#include "ui/main/main_window.h"

namespace zorvat {

// The main window, which the service may be asked to show before it is made: the tasks, and
// the service, run while the about window shown at start holds its making up.
class MainWindowSlot {
 public:
  MainWindow* Window() const { return window_; }
  // Shows the window on `page` ("" for the page it has), now or once it is made.
  void Show(const std::string& page);
  // The window is made: a Show asked for before is done now. Null: it is gone.
  void Made(MainWindow* form);

 private:
  MainWindow* window_ = nullptr;
  std::optional<std::string> pendingPage_;
};

struct ControlParts {
  DataModule& module;
  const Clock& clock;
  const Holidays& holidays;
  MainWindowSlot& mainWindow;
  MainLoop& loop;
  SecretStore& secrets;  // where the modem's password is kept
};

// Every handler throws ControlRefused, with the program's text, for what the rules refuse.
ControlHandlers MakeControlHandlers(const ControlParts& parts);

}  // namespace zorvat
