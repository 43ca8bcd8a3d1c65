#include "ui/warning/warning_window.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <exception>

#include "core/store/data_module.h"
#include "ui/editor/task_editor.h"
#include "ui/framework/application.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/picture_button.h"
#include "ui/framework/shown_digits.h"
#include "ui/warning/warning_texts.h"

namespace zorvat {
namespace {

constexpr int kTickMilliseconds = 1000;
constexpr QSize kWindowSize(460, 130);

// What Later offers, in the order of its menu and of the notification's actions.
struct LaterChoice {
  const char* noticeKey;
  std::chrono::minutes delay;
  const char* caption;
};
constexpr LaterChoice kLaterChoices[] = {
    {WarningWindow::kNoticeLater10, std::chrono::minutes(10), texts::kWarningLater10},
    {WarningWindow::kNoticeLater30, std::chrono::minutes(30), texts::kWarningLater30},
    {WarningWindow::kNoticeLater60, std::chrono::hours(1), texts::kWarningLaterHour},
};

QPushButton* MakeButton(const char* caption, QStyle::StandardPixmap picture, QWidget* parent) {
  auto* button = new PictureButton(parent->style()->standardIcon(picture), Text(caption), parent);
  button->setMinimumWidth(90);
  return button;
}

}  // namespace

WarningWindow::WarningWindow(DataModule& module, TaskEditor& editor, const WindowServices& services, QWidget* parent)
    : RtlWindow(services, parent), module_(module), editor_(editor) {
  setWindowTitle(Text(texts::kWarningWindowCaption));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setFixedSize(kWindowSize);

  lblMessage = new QLabel(this);
  lblMessage->setWordWrap(true);
  lblMessage->setAlignment(Qt::AlignCenter);
  lblMessage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  btnContinue = MakeButton(texts::kWarningContinue, QStyle::SP_DialogApplyButton, this);
  btnEdit = MakeButton(texts::kWarningEdit, QStyle::SP_FileDialogDetailedView, this);
  btnCancel = MakeButton(texts::kWarningCancel, QStyle::SP_DialogCancelButton, this);
  btnLater = MakeButton(texts::kWarningLater, QStyle::SP_MediaSeekForward, this);
  mnuLater = new QMenu(btnLater);
  for (const LaterChoice& choice : kLaterChoices) {
    const QAction* item = mnuLater->addAction(QString());
    connect(item, &QAction::triggered, this,
            [this, delay = choice.delay] { RunGuarded([this, delay] { Postpone(delay); }); });
  }
  btnLater->setMenu(mnuLater);
  ShowLaterTexts();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(lblMessage, 1);
  // Seen from the right: Continue, Later, Edit, Cancel.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* button : {btnContinue, btnLater, btnEdit, btnCancel}) buttons->addWidget(button);
  buttons->addStretch(1);
  column->addLayout(buttons);
  // Later comes last: the keys that reached Cancel and Edit still do.
  setTabOrder(btnContinue, btnCancel);
  setTabOrder(btnCancel, btnEdit);
  setTabOrder(btnEdit, btnLater);
  // Enter with no button focused lets the action go ahead.
  SetDefaultButton(btnContinue);
  SetCancelButton(btnCancel);

  tim = new QTimer(this);
  tim->setInterval(kTickMilliseconds);
  connect(tim, &QTimer::timeout, this, [this] { RunGuarded([this] { timTimer(); }); });
  connect(btnContinue, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnContinueClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCancelClick(); }); });
  connect(btnEdit, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnEditClick(); }); });
}

void WarningWindow::ShowWarning(const std::shared_ptr<ScheduledTask>& task, const std::string& description,
                                std::function<void()> closed) {
  if (isVisible()) {
    // One warning at a time: a second one is over as soon as it is asked for.
    if (closed) closed();
    return;
  }
  warnedTask = task;
  description_ = QString::fromStdString(description);
  closed_ = std::move(closed);
  ShowModal([this](int) {
    notice_.reset();
    if (auto done = std::exchange(closed_, nullptr)) done();
  });
  Announce();
}

void WarningWindow::Announce() {
  if (notifier_ == nullptr || !warnedTask) return;
  const SolarMoment due = warnedTask->NextRun();
  const QString body =
      Text(texts::kWarningNotice)
          .arg(ShownDescription(description_.trimmed()), ShownDigits(due.date), ShownDigits(due.clock));
  std::vector<DesktopNotifier::Action> actions{{kNoticeContinue, Text(texts::kWarningContinue)},
                                               {kNoticeCancel, Text(texts::kWarningCancel)}};
  for (const LaterChoice& choice : kLaterChoices) {
    actions.push_back({choice.noticeKey, ShownDigits(Text(choice.caption))});
  }
  actions.push_back({kNoticeShow, Text(texts::kWarningShow)});
  actions.push_back({kNoticeClick, Text(texts::kWarningShow)});
  notice_ = notifier_->Ask(windowTitle(), body, NotificationUrgency::Critical, actions,
                           [this](const QString& key) { RunGuarded([this, &key] { NoticeChosen(key); }); });
}

void WarningWindow::NoticeChosen(const QString& key) {
  // The window may have ended the warning while the answer was on its way.
  if (!notice_ || !isVisible()) return;
  if (key == kNoticeContinue) {
    btnContinueClick();
  } else if (key == kNoticeCancel) {
    btnCancelClick();
  } else if (key == kNoticeShow || key == kNoticeClick) {
    BringToForeground();
  }
  for (const LaterChoice& choice : kLaterChoices) {
    if (key == choice.noticeKey) Postpone(choice.delay);
  }
}

void WarningWindow::ShowLaterTexts() {
  const QList<QAction*> items = mnuLater->actions();
  for (qsizetype i = 0; i < items.size(); ++i) items[i]->setText(ShownDigits(Text(kLaterChoices[i].caption)));
}

void WarningWindow::OnShow() {
  RtlWindow::OnShow();
  ShowLaterTexts();  // the digits may have been switched since the last warning
  // Each warning starts on Continue, whichever button answered the last one: Enter must not
  // open Later's menu, or edit, because the window was last left that way.
  btnContinue->setFocus();
  lblMessage->clear();
  tim->start();
}

bool WarningWindow::OnCloseRequest() {
  if (!RtlWindow::OnCloseRequest()) return false;
  tim->stop();
  return true;
}

void WarningWindow::timTimer() {
  // A paused runner freezes the countdown: the label keeps its last text.
  if (!warnedTask || warnedTask->Paused()) return;
  const std::optional<std::int64_t> seconds = warnedTask->SecondsToRun();
  if (!seconds || *seconds < 1) {
    CloseWith(mrCancel);
    return;
  }
  // The seconds go in first, so a description holding "%d" stays as it is.
  lblMessage->setText(Text(texts::kWarningMessage)
                          .replace(QStringLiteral("%d"), ShownNumber(*seconds))
                          .replace(QStringLiteral("%s"), ShownDescription(description_)));
}

bool WarningWindow::LocateTaskRow() {
  Dataset& tasks = module_.TaskTable();
  if (!warnedTask || warnedTask->Paused() || !tasks.Active() || tasks.IsEmpty()) return false;
  return tasks.Locate("TaskID", Value(warnedTask->TaskID()));
}

std::exception_ptr WarningWindow::RecordAnswer(HistoryResult result, const std::string& reason) noexcept {
  if (!warnedTask) return nullptr;
  try {
    HistoryEntry entry;
    entry.taskId = warnedTask->TaskID();
    entry.description = description_.toStdString();
    entry.taskType = CodeOf(warnedTask->TaskAction());
    entry.result = result;
    entry.reason = reason;
    module_.RecordHistory(entry);
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

void WarningWindow::btnContinueClick() {
  CloseWith(mrIgnore);
  if (isVisible()) return;
  if (const std::exception_ptr error = RecordAnswer(HistoryResult::Continued)) std::rethrow_exception(error);
}

void WarningWindow::btnCancelClick() {
  std::exception_ptr error;
  try {
    if (LocateTaskRow()) SaveInactive(true);
  } catch (...) {
    error = std::current_exception();
  }
  // Saved, the data module's rules have paused the runner already. Not saved (the file busy,
  // full or read-only), they have put it back as stored, active: the user said no to this
  // action all the same, so the runner stays paused for this run whatever the file holds.
  if (warnedTask) warnedTask->Pause();
  CloseWith(mrCancel);
  // The first failure is the one the user hears of; a history that the file refused as well
  // has the same cause.
  const std::exception_ptr recorded = RecordAnswer(HistoryResult::Cancelled);
  if (error) std::rethrow_exception(error);
  if (recorded) std::rethrow_exception(recorded);
}

void WarningWindow::Postpone(std::chrono::minutes delay) {
  if (!warnedTask || !isVisible()) return;
  const auto moment = warnedTask->PostponedMoment(delay);
  std::exception_ptr error;
  try {
    module_.PostponeTask(warnedTask->TaskID(),
                         std::chrono::floor<std::chrono::seconds>(moment.time_since_epoch()).count());
  } catch (...) {
    error = std::current_exception();
  }
  // Stored or not, the user has said "not now": this run, the runner waits for the new moment.
  warnedTask->Postpone(moment);
  CloseWith(mrRetry);
  const SolarMoment at = ToSolarMoment(moment);
  const std::exception_ptr recorded = RecordAnswer(HistoryResult::Postponed, at.date + " " + at.clock);
  if (error) std::rethrow_exception(error);
  if (recorded) std::rethrow_exception(recorded);
}

void WarningWindow::SaveInactive(bool dropPostponement) {
  Dataset& tasks = module_.TaskTable();
  tasks.Edit();
  tasks.SetFieldValue("Active", false);
  // Cancelled, the postponed run is over like any other; an edit keeps it.
  if (dropPostponement) tasks.SetFieldValue("PostponedTo", Value());
  try {
    tasks.Post();
  } catch (...) {
    // A row left in edit state would hold back every other change to the table, among them
    // the deletion of each one-time task that has fired.
    tasks.Cancel();
    throw;
  }
}

void WarningWindow::btnEditClick() {
  if (!LocateTaskRow()) return;
  Dataset& tasks = module_.TaskTable();
  // Saved inactive, the runner pauses and gives no action while the editor is open; the
  // editor then opens on the pending change back to active. When the row cannot be saved the
  // editor could save nothing either: the runner waits paused, as after Cancel, and the
  // countdown stands still.
  std::exception_ptr error;
  try {
    SaveInactive(false);
  } catch (...) {
    warnedTask->Pause();
    error = std::current_exception();
  }
  const std::exception_ptr recorded = RecordAnswer(HistoryResult::Edited);
  if (error) std::rethrow_exception(error);
  tasks.Edit();
  tasks.SetFieldValue("Active", true);
  tim->stop();
  // The user is at the window: the notification has done its work.
  notice_.reset();
  // The editor stays above this window, which itself stays above every other.
  editor_.winId();
  if (QWindow* editor = editor_.windowHandle()) editor->setTransientParent(windowHandle());
  editor_.ShowModal([this](int) { EditorClosed(); });
  if (recorded) std::rethrow_exception(recorded);
}

void WarningWindow::EditorClosed() {
  if (QWindow* editor = editor_.windowHandle()) editor->setTransientParent(nullptr);
  tim->start();
  if (!warnedTask) return;
  // A save wrote the new description into the row; a cancelled edit left the old one.
  const Dataset& tasks = module_.TaskTable();
  if (tasks.Active() && !tasks.IsEmpty() && tasks.FieldByName("TaskID") == Value(warnedTask->TaskID())) {
    description_ = QString::fromStdString(tasks.FieldByName("Des").AsString());
  }
  const std::optional<std::int64_t> seconds = warnedTask->SecondsToRun();
  // Saved for a moment further away than the warning's lead: a new warning comes then.
  if (seconds && *seconds > WarningLeadSeconds.load()) CloseWith(mrCancel);
}

}  // namespace zorvat
