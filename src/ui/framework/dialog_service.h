#pragma once
// Message and confirmation boxes with the program's Persian captions and button texts. Every
// window asks through one DialogService, so tests can answer the boxes instead of a user.

#include <QString>
#include <vector>

class QWidget;

namespace zorvat {

// The kinds of box; each has its caption. A plain box has the application title as caption
// and no icon.
enum class DialogType { Warning, Error, Information, Confirmation, Plain };

enum class DialogButton { None, Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help };

struct DialogRequest {
  DialogType type = DialogType::Information;
  QString text;
  std::vector<DialogButton> buttons;                // in the order the box shows them
  DialogButton defaultButton = DialogButton::None;  // None: the first button
  QString caption{};                                // empty: the caption of the type
};

QString DialogCaption(DialogType type);
// The request's own caption, else that of its type.
QString DialogCaption(const DialogRequest& request);
QString DialogButtonText(DialogButton button);

class DialogService {
 public:
  virtual ~DialogService() = default;
  // Shows the box and returns the button pressed. A box closed without a button (Esc, the
  // title bar) answers Cancel when it has Cancel, else No when it has No, else its only or
  // default button.
  virtual DialogButton MessageDlg(QWidget* parent, const DialogRequest& request) = 0;
  // Shows the box and returns at once; the answer is not needed. For news that work off the
  // UI thread leaves for the user: no nested event loop, nobody waits. By default a box that
  // returns once it is answered.
  virtual void Notify(QWidget* parent, const DialogRequest& request) { MessageDlg(parent, request); }

  // A text-input box: `caption`, `prompt` and the text to start with in `value`. True, with
  // the text in `value`, when confirmed; false, and `value` as it was, when cancelled. By
  // default a modal input box with the Persian button captions.
  virtual bool InputQuery(QWidget* parent, const QString& caption, const QString& prompt, QString& value);
  // A save-file box starting at `path` (a folder, or a file's name to suggest) and showing the
  // files `filter` names ("CSV (*.csv)"). A name typed without an extension is given
  // `defaultSuffix` ("csv") by the box itself, before it asks whether to replace a file of that
  // name. True, with the chosen file in `path`, when confirmed; false, and `path` as it was,
  // when cancelled. By default Qt's own box, right to left.
  virtual bool SaveFileName(QWidget* parent, const QString& caption, const QString& filter,
                            const QString& defaultSuffix, QString& path);

  // An error box: caption "error", one button "continue".
  void ShowError(QWidget* parent, const QString& text);
  // A plain box with one OK button.
  void ShowMessage(QWidget* parent, const QString& text);
};

// The answer a box gives when it is closed without a button.
DialogButton EscapeAnswer(const DialogRequest& request);

// The real boxes: QMessageBox, modal, waiting for the user.
class MessageBoxDialogService final : public DialogService {
 public:
  DialogButton MessageDlg(QWidget* parent, const DialogRequest& request) override;
  // A box of its own that closes and goes when it is answered.
  void Notify(QWidget* parent, const DialogRequest& request) override;
};

}  // namespace zorvat
