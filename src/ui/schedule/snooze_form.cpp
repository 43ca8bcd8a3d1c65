#include "ui/schedule/snooze_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <exception>

#include "core/store/data_module.h"
#include "ui/forms/application.h"
#include "ui/forms/picture_button.h"
#include "ui/forms/shown_digits.h"
#include "ui/schedule/new_task_form.h"
#include "ui/schedule/schedule_texts.h"

#include "ui/forms/form_texts.h"

namespace zorvat {
namespace {

constexpr int kTickMilliseconds = 1000;
constexpr QSize kWindowSize(360, 130);

QPushButton* MakeButton(const char* caption, QStyle::StandardPixmap picture, QWidget* parent) {
  auto* button = new PictureButton(parent->style()->standardIcon(picture), Text(caption), parent);
  button->setMinimumWidth(90);
  return button;
}

}  // namespace

TfrmSnooze::TfrmSnooze(TfrmModule& module, TfrmNewTask& editor, const FormServices& services, QWidget* parent)
    : TfrmRTL(services, parent), FModule(module), FEditor(editor) {
  setWindowTitle(Text(texts::kSnoozeCaption));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setFixedSize(kWindowSize);

  lblMessage = new QLabel(this);
  lblMessage->setWordWrap(true);
  lblMessage->setAlignment(Qt::AlignCenter);
  lblMessage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  btnContinue = MakeButton(texts::kSnoozeContinue, QStyle::SP_DialogApplyButton, this);
  btnEdit = MakeButton(texts::kSnoozeEdit, QStyle::SP_FileDialogDetailedView, this);
  btnCancel = MakeButton(texts::kSnoozeCancel, QStyle::SP_DialogCancelButton, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(lblMessage, 1);
  // Seen from the right: Continue, Edit, Cancel.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* button : {btnContinue, btnEdit, btnCancel}) buttons->addWidget(button);
  buttons->addStretch(1);
  column->addLayout(buttons);
  setTabOrder(btnContinue, btnCancel);
  setTabOrder(btnCancel, btnEdit);
  // Enter with no button focused lets the action go ahead.
  SetDefaultButton(btnContinue);
  SetCancelButton(btnCancel);

  tim = new QTimer(this);
  tim->setInterval(kTickMilliseconds);
  connect(tim, &QTimer::timeout, this, [this] { RunGuarded([this] { timTimer(); }); });
  connect(btnContinue, &QPushButton::clicked, this, [this] { CloseWith(mrIgnore); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCancelClick(); }); });
  connect(btnEdit, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnEditClick(); }); });
}

void TfrmSnooze::ShowWarning(const std::shared_ptr<TTask>& task, const std::string& description,
                             std::function<void()> closed) {
  if (isVisible()) {
    // One warning at a time: a second one is over as soon as it is asked for.
    if (closed) closed();
    return;
  }
  Task = task;
  FDescription = QString::fromStdString(description);
  FClosed = std::move(closed);
  ShowModal([this](int) {
    FNotice.reset();
    if (auto done = std::exchange(FClosed, nullptr)) done();
  });
  Announce();
}

void TfrmSnooze::Announce() {
  if (FNotifier == nullptr || !Task) return;
  const SolarMoment due = Task->NextRun();
  const QString body =
      Text(texts::kSnoozeNotice)
          .arg(ShownDescription(FDescription.trimmed()), ShownDigits(due.date), ShownDigits(due.clock));
  FNotice = FNotifier->Ask(windowTitle(), body, NotificationUrgency::Critical,
                           {{kNoticeContinue, Text(texts::kSnoozeContinue)},
                            {kNoticeCancel, Text(texts::kSnoozeCancel)},
                            {kNoticeShow, Text(texts::kSnoozeShow)},
                            {kNoticeClick, Text(texts::kSnoozeShow)}},
                           [this](const QString& key) { RunGuarded([this, &key] { NoticeChosen(key); }); });
}

void TfrmSnooze::NoticeChosen(const QString& key) {
  // The window may have ended the warning while the answer was on its way.
  if (!FNotice || !isVisible()) return;
  if (key == kNoticeContinue) {
    CloseWith(mrIgnore);
  } else if (key == kNoticeCancel) {
    btnCancelClick();
  } else if (key == kNoticeShow || key == kNoticeClick) {
    BringToForeground();
  }
}

void TfrmSnooze::FormShow() {
  TfrmRTL::FormShow();
  lblMessage->clear();
  tim->start();
}

bool TfrmSnooze::FormClose() {
  if (!TfrmRTL::FormClose()) return false;
  tim->stop();
  return true;
}

void TfrmSnooze::timTimer() {
  // A paused runner freezes the countdown: the label keeps its last text.
  if (!Task || Task->Paused()) return;
  const std::optional<std::int64_t> seconds = Task->SecondsToRun();
  if (!seconds || *seconds < 1) {
    CloseWith(mrCancel);
    return;
  }
  // The seconds go in first, so a description holding "%d" stays as it is.
  lblMessage->setText(Text(texts::kSnoozeMessage)
                          .replace(QStringLiteral("%d"), ShownNumber(*seconds))
                          .replace(QStringLiteral("%s"), ShownDescription(FDescription)));
}

bool TfrmSnooze::LocateTaskRow() {
  Dataset& tasks = FModule.tblTasks();
  if (!Task || Task->Paused() || !tasks.Active() || tasks.IsEmpty()) return false;
  return tasks.Locate("TaskID", Value(Task->TaskID()));
}

void TfrmSnooze::btnCancelClick() {
  std::exception_ptr error;
  try {
    if (LocateTaskRow()) SaveInactive();
  } catch (...) {
    error = std::current_exception();
  }
  // Saved, the data module's rules have paused the runner already. Not saved (the file busy,
  // full or read-only), they have put it back as stored, active: the user said no to this
  // action all the same, so the runner stays paused for this run whatever the file holds.
  if (Task) Task->Pause();
  CloseWith(mrCancel);
  if (error) std::rethrow_exception(error);
}

void TfrmSnooze::SaveInactive() {
  Dataset& tasks = FModule.tblTasks();
  tasks.Edit();
  tasks.SetFieldValue("Active", false);
  try {
    tasks.Post();
  } catch (...) {
    // A row left in edit state would hold back every other change to the table, among them
    // the deletion of each one-time task that has fired.
    tasks.Cancel();
    throw;
  }
}

void TfrmSnooze::btnEditClick() {
  if (!LocateTaskRow()) return;
  Dataset& tasks = FModule.tblTasks();
  // Saved inactive, the runner pauses and gives no action while the editor is open; the
  // editor then opens on the pending change back to active. When the row cannot be saved the
  // editor could save nothing either: the runner waits paused, as after Cancel, and the
  // countdown stands still.
  try {
    SaveInactive();
  } catch (...) {
    Task->Pause();
    throw;
  }
  tasks.Edit();
  tasks.SetFieldValue("Active", true);
  tim->stop();
  // The user is at the window: the notification has done its work.
  FNotice.reset();
  // The editor stays above this window, which itself stays above every other.
  FEditor.winId();
  if (QWindow* editor = FEditor.windowHandle()) editor->setTransientParent(windowHandle());
  FEditor.ShowModal([this](int) { EditorClosed(); });
}

void TfrmSnooze::EditorClosed() {
  if (QWindow* editor = FEditor.windowHandle()) editor->setTransientParent(nullptr);
  tim->start();
  if (!Task) return;
  // A save wrote the new description into the row; a cancelled edit left the old one.
  const Dataset& tasks = FModule.tblTasks();
  if (tasks.Active() && !tasks.IsEmpty() && tasks.FieldByName("TaskID") == Value(Task->TaskID())) {
    FDescription = QString::fromStdString(tasks.FieldByName("Des").AsString());
  }
  const std::optional<std::int64_t> seconds = Task->SecondsToRun();
  // Saved for a moment further away than the warning's lead: a new warning comes then.
  if (seconds && *seconds > SnoozeSeconds.load()) CloseWith(mrCancel);
}

}  // namespace zorvat
