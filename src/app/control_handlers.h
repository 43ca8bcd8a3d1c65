#pragma once
// What the running program does for the calls of its session-bus service: the command line's
// commands on the data module the windows use, and the tray's and the main window's own
// handlers for performing an action at once, showing the window and ending.

#include <functional>

#include "app/main_loop.h"
#include "core/calendar/holidays.h"
#include "core/store/data_module.h"
#include "platform/clock.h"
#include "platform/control_service.h"
#include "ui/main/main_form.h"

namespace zorvat {

struct ControlParts {
  TfrmModule& module;
  const Clock& clock;
  const Holidays& holidays;
  TfrmMain& mainForm;
  MainLoop& loop;
};

// Every handler throws ControlRefused, with the program's text, for what the rules refuse.
ControlHandlers MakeControlHandlers(const ControlParts& parts);

}  // namespace zorvat
