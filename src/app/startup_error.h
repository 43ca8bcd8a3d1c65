#pragma once
// Messages of the start-up that no window can show yet.

#include <string>

#include "ui/framework/dialog_service.h"

namespace zorvat {

// A display is there when the desktop names one and Qt is not told to draw off screen.
bool HasDisplay();

// With a display: an error box with the one button "تائيد", through the program's dialogs.
// Without one: the message on standard error.
void ShowStartupError(DialogService& dialogs, const std::string& message, bool display);

// With a display: a warning box with the caption and one OK button; without one, the message
// on standard error. The start-up goes on either way.
void ShowStartupWarning(DialogService& dialogs, const QString& caption, const std::string& message, bool display);

}  // namespace zorvat
