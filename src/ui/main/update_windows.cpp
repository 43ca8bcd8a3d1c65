#include "ui/main/update_windows.h"

#include "core/settings/paths.h"
#include "ui/forms/dialog_service.h"
#include "ui/forms/login_dialog.h"
#include "ui/main/main_form.h"

namespace zorvat {
namespace {

constexpr char kNewVersionQuestion[] = "A new version exists.\rDo you want to update the software?";
constexpr char kUpdateProblem[] = "There is a problem in getting the new version.";
constexpr char kUpdateByPackageManager[] = "A new version exists.\rUpdate it with your package manager.";

DialogButton Ask(TfrmMain& form, DialogService& dialogs, DialogType type, const char* text,
                 std::vector<DialogButton> buttons) {
  const DialogButton first = buttons.front();
  return dialogs.MessageDlg(&form, DialogRequest{type, QString::fromUtf8(text), std::move(buttons), first,
                                                 QString::fromStdString(GetAppTitle())});
}

}  // namespace

UpdateWindows MakeUpdateWindows(TfrmMain& form, DialogService& dialogs, std::function<void()> quit) {
  UpdateWindows windows;
  windows.askToUpdate = [&form, &dialogs] {
    return Ask(form, dialogs, DialogType::Confirmation, kNewVersionQuestion, {DialogButton::Yes, DialogButton::No}) ==
           DialogButton::Yes;
  };
  windows.showProblem = [&form, &dialogs] { Ask(form, dialogs, DialogType::Error, kUpdateProblem, {DialogButton::OK}); };
  windows.tellPackageManager = [&form, &dialogs] {
    Ask(form, dialogs, DialogType::Information, kUpdateByPackageManager, {DialogButton::OK});
  };
  windows.showProgress = [&form](int percent) { form.ShowUpdateProgress(percent); };
  windows.endProgress = [&form] { form.EndUpdateProgress(); };
  windows.quitForUpdate = std::move(quit);
  windows.promptCredentials = [&form](const std::string& caption, std::string& user, std::string& password) {
    return TfrmLoginDialog::Execute(&form, QString::fromStdString(caption), user, password);
  };
  return windows;
}

}  // namespace zorvat
