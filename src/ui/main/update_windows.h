#pragma once
// What the update checker shows, in the main window and its boxes.

#include <functional>

#include "core/net/auto_update.h"

namespace zorvat {

class DialogService;
class TfrmMain;

// The question, the problem message, the package manager's note (captioned with the
// application title), the progress in the caption, the credentials box; `quit` ends the
// program in order once the installer runs.
UpdateWindows MakeUpdateWindows(TfrmMain& form, DialogService& dialogs, std::function<void()> quit);

}  // namespace zorvat
