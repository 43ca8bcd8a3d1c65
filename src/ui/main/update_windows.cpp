/*
 * Builds the UpdateWindows callbacks the update checker calls. Questions and messages go through
 * DialogService with the application title as caption, progress goes to the main window's caption,
 * and credentials go to ProxyLoginDialog. The lambdas capture the form and the dialog service by
 * reference, so both must outlive the returned object.
 */
#include "ui/main/update_windows.h"

#include "core/settings/paths.h"
#include "ui/framework/dialog_service.h"
#include "ui/main/main_window.h"
#include "ui/main/proxy_login_dialog.h"

namespace zorvat {
namespace {

// "\r" breaks the message's line.
constexpr char kNewVersionQuestion[] = "A new version exists.\rDo you want to update the software?";
constexpr char kUpdateProblem[] = "There is a problem in getting the new version.";
constexpr char kNewVersion[] = "A new version exists.\r";

// The first button given is the default; callers pass Yes first for the question.
DialogButton Ask(MainWindow& form, DialogService& dialogs, DialogType type, const QString& text,
                 std::vector<DialogButton> buttons) {
  const DialogButton first = buttons.front();
  return dialogs.MessageDlg(
      &form, DialogRequest{type, text, std::move(buttons), first, QString::fromStdString(GetAppTitle())});
}

}  // namespace

UpdateWindows MakeUpdateWindows(MainWindow& form, DialogService& dialogs, std::function<void(ExitNotice)> quit) {
  UpdateWindows windows;
  windows.askToUpdate = [&form, &dialogs] {
    return Ask(form, dialogs, DialogType::Confirmation, QString::fromUtf8(kNewVersionQuestion),
               {DialogButton::Yes, DialogButton::No}) == DialogButton::Yes;
  };
  windows.showProblem = [&form, &dialogs] {
    Ask(form, dialogs, DialogType::Error, QString::fromUtf8(kUpdateProblem), {DialogButton::OK});
  };
  // The text to show is appended after kNewVersion's line break.
  windows.tellNewVersion = [&form, &dialogs](const std::string& whatToDo) {
    Ask(form, dialogs, DialogType::Information, QString::fromUtf8(kNewVersion) + QString::fromStdString(whatToDo),
        {DialogButton::OK});
  };
  windows.showProgress = [&form](int percent) { form.ShowUpdateProgress(percent); };
  windows.endProgress = [&form] { form.EndUpdateProgress(); };
  windows.quitForUpdate = std::move(quit);
  windows.promptCredentials = [&form](const std::string& caption, std::string& user, std::string& password) {
    return ProxyLoginDialog::Execute(&form, QString::fromStdString(caption), user, password);
  };
  return windows;
}

}  // namespace zorvat
