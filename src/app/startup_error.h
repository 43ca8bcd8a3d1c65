#pragma once
// Messages of the start-up that no window can show yet.

#include <string>

namespace zorvat {

// A display is there when the desktop names one and Qt is not told to draw off screen.
bool HasDisplay();

// With a display: an error dialog titled "خطا" with the one button "تائيد", waiting for the
// user. Without one: the message on standard error.
void ShowStartupError(const std::string& message, bool display);

}  // namespace zorvat
