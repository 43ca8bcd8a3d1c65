/*
 * Start-up messages go either to a dialog box or, when the environment shows no display, to
 * standard error. HasDisplay decides which, and callers pass its answer as `display` to the two
 * Show functions.
 */
#include "app/startup_error.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace zorvat {
namespace {

// A variable that exists but is empty counts as unset.
bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

bool HasDisplay() {
  const std::string_view platform = IsSet("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  // An offscreen or minimal platform rules out a display even when DISPLAY or WAYLAND_DISPLAY is
  // set.
  if (platform.starts_with("offscreen") || platform.starts_with("minimal")) return false;
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

void ShowStartupError(DialogService& dialogs, const std::string& message, bool display) {
  if (!display) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return;
  }
  dialogs.MessageDlg(nullptr, {DialogType::Error, QString::fromStdString(message), {DialogButton::OK}});
}

void ShowStartupWarning(DialogService& dialogs, const QString& caption, const std::string& message, bool display) {
  if (!display) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return;
  }
  DialogRequest request{DialogType::Warning, QString::fromStdString(message), {DialogButton::OK}};
  request.caption = caption;
  dialogs.MessageDlg(nullptr, request);
}

}  // namespace zorvat
