#pragma once
// What the update checker shows, in the main window and its boxes.

#include <functional>

#include "core/net/update_checker.h"

namespace zorvat {

class DialogService;
class MainWindow;

// The question, the problem message, the note of a version this copy cannot take by itself
// (captioned with the application title), the progress in the caption, the credentials box;
// `quit` ends the program in order, the new version to take its place after.
UpdateWindows MakeUpdateWindows(MainWindow& form, DialogService& dialogs, std::function<void(ExitNotice)> quit);

}  // namespace zorvat
