/*
 * Builds Qt message, input and save-file boxes from the program's requests and maps their buttons
 * back to DialogButton values. A DialogRequest goes through DefaultOf and EscapeAnswer to choose
 * its default and Esc buttons. MakeBox then turns it into a QMessageBox with the program's
 * captions and button texts. MessageDlg runs that box modally and reads the pressed button from
 * the map MakeBox filled, while Notify shows it without waiting. ShowError and ShowMessage call
 * the virtual MessageDlg, so a service that replaces it answers them too.
 */
#include "ui/framework/dialog_service.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <map>
#include <memory>

#include "core/settings/paths.h"
#include "ui/framework/common_texts.h"

namespace zorvat {
namespace {

bool Offers(const DialogRequest& request, DialogButton button) {
  return std::find(request.buttons.begin(), request.buttons.end(), button) != request.buttons.end();
}

// The button Enter presses: the requested default when the request also lists it, else the first
// listed button, else OK, which is the one button an empty list shows. For buttons {Yes, No} with
// default Cancel, the answer is Yes.
DialogButton DefaultOf(const DialogRequest& request) {
  if (request.defaultButton != DialogButton::None && Offers(request, request.defaultButton)) {
    return request.defaultButton;
  }
  return request.buttons.empty() ? DialogButton::OK : request.buttons.front();
}

QMessageBox::Icon IconOf(DialogType type) {
  switch (type) {
    case DialogType::Warning:
      return QMessageBox::Warning;
    case DialogType::Error:
      return QMessageBox::Critical;
    case DialogType::Information:
      return QMessageBox::Information;
    case DialogType::Confirmation:
      return QMessageBox::Question;
    case DialogType::Plain:
      break;
  }
  return QMessageBox::NoIcon;
}

// Qt orders the buttons by role; OK, Retry, Ignore, All and any other button not named here take
// the accept role.
QMessageBox::ButtonRole RoleOf(DialogButton button) {
  switch (button) {
    case DialogButton::Yes:
    case DialogButton::YesToAll:
      return QMessageBox::YesRole;
    case DialogButton::No:
    case DialogButton::NoToAll:
      return QMessageBox::NoRole;
    case DialogButton::Cancel:
    case DialogButton::Abort:
      return QMessageBox::RejectRole;
    case DialogButton::Help:
      return QMessageBox::HelpRole;
    default:
      return QMessageBox::AcceptRole;
  }
}

}  // namespace

QString DialogCaption(DialogType type) {
  switch (type) {
    case DialogType::Warning:
      return QString::fromUtf8(texts::kWarningTitle);
    case DialogType::Error:
      return QString::fromUtf8(texts::kErrorTitle);
    case DialogType::Information:
      return QString::fromUtf8(texts::kInformationTitle);
    case DialogType::Confirmation:
      return QString::fromUtf8(texts::kConfirmationTitle);
    case DialogType::Plain:
      break;
  }
  // Plain, and any value the cases do not name, take the application title.
  return QString::fromStdString(GetAppTitle());
}

QString DialogCaption(const DialogRequest& request) {
  return request.caption.isEmpty() ? DialogCaption(request.type) : request.caption;
}

QString DialogButtonText(DialogButton button) {
  // Built once, on the first call; None, and any button without an entry, gives an empty text.
  static const std::map<DialogButton, const char*> names{
      {DialogButton::Yes, texts::kYes},         {DialogButton::No, texts::kNo},
      {DialogButton::OK, texts::kOK},           {DialogButton::Cancel, texts::kCancel},
      {DialogButton::Abort, texts::kAbort},     {DialogButton::Retry, texts::kRetry},
      {DialogButton::Ignore, texts::kIgnore},   {DialogButton::All, texts::kAll},
      {DialogButton::NoToAll, texts::kNoToAll}, {DialogButton::YesToAll, texts::kYesToAll},
      {DialogButton::Help, texts::kHelp},
  };
  const auto it = names.find(button);
  return it == names.end() ? QString() : QString::fromUtf8(it->second);
}

// For {Yes, No, Cancel} this is Cancel, for {Yes, No} it is No, and for {OK} or an empty list it
// is OK, through DefaultOf.
DialogButton EscapeAnswer(const DialogRequest& request) {
  if (Offers(request, DialogButton::Cancel)) return DialogButton::Cancel;
  if (Offers(request, DialogButton::No)) return DialogButton::No;
  return DefaultOf(request);
}

void DialogService::ShowError(QWidget* parent, const QString& text) {
  // Goes through the virtual MessageDlg, so a test service answers this box as it answers any
  // other.
  MessageDlg(parent, {DialogType::Error, text, {DialogButton::Ignore}, DialogButton::Ignore});
}

void DialogService::ShowMessage(QWidget* parent, const QString& text) {
  MessageDlg(parent, {DialogType::Plain, text, {DialogButton::OK}, DialogButton::OK});
}

namespace {

// A box with the request's caption, text and buttons; `answers` maps its buttons back.
std::unique_ptr<QMessageBox> MakeBox(QWidget* parent, const DialogRequest& request,
                                     std::map<QAbstractButton*, DialogButton>& answers) {
  // A carriage return alone breaks the line in the program's messages; Qt breaks at line feeds.
  QString text = request.text;
  // Pairs are replaced first; replacing lone carriage returns first would turn each pair into two
  // line feeds and an empty line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  auto box =
      std::make_unique<QMessageBox>(IconOf(request.type), DialogCaption(request), text, QMessageBox::NoButton, parent);
  box->setLayoutDirection(Qt::RightToLeft);
  // An empty list shows one OK button, the same button DefaultOf and EscapeAnswer name for it, so
  // it is both the default and the Esc button.
  const std::vector<DialogButton> buttons =
      request.buttons.empty() ? std::vector<DialogButton>{DialogButton::OK} : request.buttons;
  const DialogButton preferred = DefaultOf(request);
  const DialogButton escape = EscapeAnswer(request);
  for (const DialogButton button : buttons) {
    QPushButton* const added = box->addButton(DialogButtonText(button), RoleOf(button));
    answers[added] = button;
    if (button == preferred) box->setDefaultButton(added);
    if (button == escape) box->setEscapeButton(added);
  }
  return box;
}

}  // namespace

bool DialogService::InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value) {
  QInputDialog box(parent);
  box.setLayoutDirection(Qt::RightToLeft);
  box.setWindowTitle(caption);
  box.setLabelText(prompt);
  box.setTextValue(value);
  box.setOkButtonText(DialogButtonText(DialogButton::OK));
  box.setCancelButtonText(DialogButtonText(DialogButton::Cancel));
  if (box.exec() != QDialog::Accepted) return false;
  value = box.textValue();
  return true;
}

bool DialogService::SaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                                 const QString& defaultSuffix, QString& path) {
  QFileDialog box(parent, caption, path, filter);
  box.setLayoutDirection(Qt::RightToLeft);
  box.setAcceptMode(QFileDialog::AcceptSave);
  box.setFileMode(QFileDialog::AnyFile);
  box.setDefaultSuffix(defaultSuffix);
  // Qt's own box: the same on every desktop, and answerable in a test of the whole program.
  box.setOption(QFileDialog::DontUseNativeDialog);
  // An accepted box with no file chosen counts as cancelled and leaves `path` as it was.
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
  path = box.selectedFiles().front();
  return true;
}

DialogButton MessageBoxDialogService::MessageDlg(QWidget* parent, const DialogRequest& request) {
  std::map<QAbstractButton*, DialogButton> answers;
  const std::unique_ptr<QMessageBox> box = MakeBox(parent, request, answers);
  box->exec();
  // When the box closes without any button clicked, clickedButton is null and the map lacks it, so
  // the escape answer is returned.
  const auto it = answers.find(box->clickedButton());
  return it == answers.end() ? EscapeAnswer(request) : it->second;
}

void MessageBoxDialogService::Notify(QWidget* parent, const DialogRequest& request) {
  std::map<QAbstractButton*, DialogButton> answers;
  // Owned by Qt from here: it deletes itself once closed.
  QMessageBox* const box = MakeBox(parent, request, answers).release();
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Not modal and shown without exec, so the call returns at once and the caller's work goes on.
  box->setModal(false);
  box->show();
}

}  // namespace zorvat
