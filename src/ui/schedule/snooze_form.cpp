#include "ui/schedule/snooze_form.h"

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
#include "ui/forms/application.h"
#include "ui/forms/form_texts.h"
#include "ui/forms/picture_button.h"
#include "ui/forms/shown_digits.h"
#include "ui/schedule/new_task_form.h"
#include "ui/schedule/schedule_texts.h"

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
    {TfrmSnooze::kNoticeLater10, std::chrono::minutes(10), texts::kSnoozeLater10},
    {TfrmSnooze::kNoticeLater30, std::chrono::minutes(30), texts::kSnoozeLater30},
    {TfrmSnooze::kNoticeLater60, std::chrono::hours(1), texts::kSnoozeLaterHour},
};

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
  btnLater = MakeButton(texts::kSnoozeLater, QStyle::SP_MediaSeekForward, this);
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
  std::vector<DesktopNotifier::Action> actions{{kNoticeContinue, Text(texts::kSnoozeContinue)},
                                               {kNoticeCancel, Text(texts::kSnoozeCancel)}};
  for (const LaterChoice& choice : kLaterChoices) {
    actions.push_back({choice.noticeKey, ShownDigits(Text(choice.caption))});
  }
  actions.push_back({kNoticeShow, Text(texts::kSnoozeShow)});
  actions.push_back({kNoticeClick, Text(texts::kSnoozeShow)});
  FNotice = FNotifier->Ask(windowTitle(), body, NotificationUrgency::Critical, actions,
                           [this](const QString& key) { RunGuarded([this, &key] { NoticeChosen(key); }); });
}

void TfrmSnooze::NoticeChosen(const QString& key) {
  // The window may have ended the warning while the answer was on its way.
  if (!FNotice || !isVisible()) return;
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

void TfrmSnooze::ShowLaterTexts() {
  const QList<QAction*> items = mnuLater->actions();
  for (qsizetype i = 0; i < items.size(); ++i) items[i]->setText(ShownDigits(Text(kLaterChoices[i].caption)));
}

void TfrmSnooze::FormShow() {
  TfrmRTL::FormShow();
  ShowLaterTexts();  // the digits may have been switched since the last warning
  // Each warning starts on Continue, whichever button answered the last one: Enter must not
  // open Later's menu, or edit, because the window was last left that way.
  btnContinue->setFocus();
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

std::exception_ptr TfrmSnooze::RecordAnswer(HistoryResult result, const std::string& reason) noexcept {
  if (!Task) return nullptr;
  try {
    HistoryEntry entry;
    entry.taskId = Task->TaskID();
    entry.description = FDescription.toStdString();
    entry.taskType = Task->TaskType();
    entry.result = result;
    entry.reason = reason;
    FModule.RecordHistory(entry);
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

void TfrmSnooze::btnContinueClick() {
  CloseWith(mrIgnore);
  if (isVisible()) return;
  if (const std::exception_ptr error = RecordAnswer(HistoryResult::Continued)) std::rethrow_exception(error);
}

void TfrmSnooze::btnCancelClick() {
  std::exception_ptr error;
  try {
    if (LocateTaskRow()) SaveInactive(true);
  } catch (...) {
    error = std::current_exception();
  }
  // Saved, the data module's rules have paused the runner already. Not saved (the file busy,
  // full or read-only), they have put it back as stored, active: the user said no to this
  // action all the same, so the runner stays paused for this run whatever the file holds.
  if (Task) Task->Pause();
  CloseWith(mrCancel);
  // The first failure is the one the user hears of; a history that the file refused as well
  // has the same cause.
  const std::exception_ptr recorded = RecordAnswer(HistoryResult::Cancelled);
  if (error) std::rethrow_exception(error);
  if (recorded) std::rethrow_exception(recorded);
}

void TfrmSnooze::Postpone(std::chrono::minutes delay) {
  if (!Task || !isVisible()) return;
  const auto moment = Task->PostponedMoment(delay);
  std::exception_ptr error;
  try {
    FModule.PostponeTask(Task->TaskID(), std::chrono::floor<std::chrono::seconds>(moment.time_since_epoch()).count());
  } catch (...) {
    error = std::current_exception();
  }
  // Stored or not, the user has said "not now": this run, the runner waits for the new moment.
  Task->Postpone(moment);
  CloseWith(mrRetry);
  const SolarMoment at = ToSolarMoment(moment);
  const std::exception_ptr recorded = RecordAnswer(HistoryResult::Postponed, at.date + " " + at.clock);
  if (error) std::rethrow_exception(error);
  if (recorded) std::rethrow_exception(recorded);
}

void TfrmSnooze::SaveInactive(bool dropPostponement) {
  Dataset& tasks = FModule.tblTasks();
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

void TfrmSnooze::btnEditClick() {
  if (!LocateTaskRow()) return;
  Dataset& tasks = FModule.tblTasks();
  // Saved inactive, the runner pauses and gives no action while the editor is open; the
  // editor then opens on the pending change back to active. When the row cannot be saved the
  // editor could save nothing either: the runner waits paused, as after Cancel, and the
  // countdown stands still.
  std::exception_ptr error;
  try {
    SaveInactive(false);
  } catch (...) {
    Task->Pause();
    error = std::current_exception();
  }
  const std::exception_ptr recorded = RecordAnswer(HistoryResult::Edited);
  if (error) std::rethrow_exception(error);
  tasks.Edit();
  tasks.SetFieldValue("Active", true);
  tim->stop();
  // The user is at the window: the notification has done its work.
  FNotice.reset();
  // The editor stays above this window, which itself stays above every other.
  FEditor.winId();
  if (QWindow* editor = FEditor.windowHandle()) editor->setTransientParent(windowHandle());
  FEditor.ShowModal([this](int) { EditorClosed(); });
  if (recorded) std::rethrow_exception(recorded);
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
