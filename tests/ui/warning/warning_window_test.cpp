#include "ui/warning/warning_window.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>

#include "core/text.h"
#include "platform/linux/session_notifications.h"
#include "support/notification_daemon.h"
#include "support/private_bus.h"
#include "ui/editor/task_editor.h"
#include "ui/framework/desktop_notifier.h"
#include "ui/framework/shown_digits.h"
#include "ui/warning/warning_texts.h"
#include "ui_test.h"

namespace zorvat {
namespace {

// A shutdown every day at 22:00, warned 30 seconds ahead; today is 1403/05/10.
class WarningWindowTest : public test::UiTest {
 protected:
  WarningWindowTest() {
    SetWarningLead(30);
    scheduler.SetWarning(&warning);
    AddTask("1403/05/10", "22:00", Action::Shutdown, Repeat::Daily);
    task = Runner();
  }
  ~WarningWindowTest() override {
    scheduler.SetWarning(nullptr);
    SetPersianDigitsShown(true);  // the program's default, whatever a test chose
  }

  std::shared_ptr<ScheduledTask> Runner() const {
    auto* runner = dynamic_cast<ScheduledTaskRunner*>(module->FindTask(1));
    return runner == nullptr ? nullptr : runner->Scheduled();
  }

  void At(int hour, int minute, int second) { clock.Set(test::LocalTime(2024, 7, 31, hour, minute, second)); }

  // The warning as the runner gives it: 30 seconds before 22:00.
  void Warn() {
    At(21, 59, 30);
    Pass();
    ASSERT_TRUE(warning.isVisible());
    Focus(warning, warning.btnContinue);
  }

  // In Persian digits, as the windows show numbers unless the user chose Latin ones.
  QString Countdown(int seconds) const {
    return QString::fromUtf8(texts::kWarningMessage)
        .replace("%d", QString::fromStdString(ToPersianDigits(std::to_string(seconds))))
        .replace("%s", QString::fromStdString(ToPersianDigits(task->GetDescription())));
  }

  int ShutdownsAt(int hour, int minute) {
    int count = 0;
    for (const test::Performed& p : PerformedActions()) {
      count += p.taskType == Action::Shutdown && p.at == test::LocalTime(2024, 7, 31, hour, minute);
    }
    return count;
  }

  Value Stored(const std::string& sql) { return module->ExecuteStatement(sql).First(); }

  // The history's entries, oldest first, as "result reason".
  std::vector<std::string> Answers() {
    std::vector<std::string> answers;
    for (const HistoryRecord& r : module->ReadHistory()) {
      EXPECT_EQ(r.taskId, 1);
      EXPECT_EQ(r.taskType, CodeOf(Action::Shutdown));
      EXPECT_EQ(r.description, task->GetDescription());
      const std::string result(HistoryResultCode(r.result));
      answers.insert(answers.begin(), r.reason.empty() ? result : result + " " + r.reason);
    }
    return answers;
  }

  static std::int64_t Seconds(Clock::time_point moment) {
    return std::chrono::floor<std::chrono::seconds>(moment).time_since_epoch().count();
  }

  // Cancel while the task row cannot be written. The write fails after the data module's rules
  // have paused the runner, and their undo of the failed write makes it active again.
  void CancelUnsaved() {
    Warn();
    QTest::mouseClick(warning.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(warning.isVisible());
    ASSERT_EQ(dialogs.shown.size(), 1u);  // the user is told the change was not saved
    EXPECT_EQ(dialogs.shown[0].type, DialogType::Error);
    EXPECT_EQ(module->TaskTable().State(), DatasetState::Browse);
    EXPECT_EQ(module->TaskTable().FieldByName("Active"), Value(1));
    EXPECT_TRUE(task->Paused());
    At(22, 0, 0);
    Pass();
    EXPECT_EQ(ShutdownsAt(22, 0), 0);
  }

  TaskEditor editor{*module, services};
  WarningWindow warning{*module, editor, services};
  std::shared_ptr<ScheduledTask> task;
};

TEST_F(WarningWindowTest, CountsDownAndClosesWhenTheMomentComes) {
  Warn();
  EXPECT_TRUE(warning.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(warning.windowTitle(), QString::fromUtf8(texts::kWarningWindowCaption));
  EXPECT_TRUE(warning.lblMessage->text().isEmpty());  // the first text comes a second later
  for (const int second : {31, 32, 45}) {
    At(21, 59, second);
    warning.timTimer();
    EXPECT_EQ(warning.lblMessage->text(), Countdown(60 - second));
  }
  At(22, 0, 0);
  warning.timTimer();
  EXPECT_FALSE(warning.isVisible());
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 1);
}

// The countdown redraws every second; asking the system whether shutdown is permitted each time
// would hold the UI thread on D-Bus. The window shows the description it was given.
TEST_F(WarningWindowTest, TheCountdownNeverAsksTheSystem) {
  Warn();
  const int before = permissionQueriesOnUiThread;
  for (int second = 31; second < 36; ++second) {
    At(21, 59, second);
    warning.timTimer();
  }
  EXPECT_EQ(permissionQueriesOnUiThread, before);
  EXPECT_EQ(warning.lblMessage->text(), Countdown(25));
}

TEST_F(WarningWindowTest, ContinueLetsTheActionHappenWithoutASecondWarning) {
  Warn();
  QTest::mouseClick(warning.btnContinue, Qt::LeftButton);
  EXPECT_FALSE(warning.isVisible());
  EXPECT_EQ(warning.result(), mrIgnore);
  At(21, 59, 45);
  Pass();
  EXPECT_FALSE(warning.isVisible());
  At(22, 0, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 1);
}

TEST_F(WarningWindowTest, CancelMakesTheTaskInactiveAndNothingHappens) {
  Warn();
  QTest::mouseClick(warning.btnCancel, Qt::LeftButton);
  EXPECT_FALSE(warning.isVisible());
  EXPECT_EQ(warning.result(), mrCancel);
  EXPECT_EQ(Stored("SELECT Active FROM Tasks WHERE TaskID = 1"), Value(0));
  EXPECT_TRUE(task->Paused());
  At(22, 0, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 0);
}

TEST_F(WarningWindowTest, CancelStopsTheActionWhenTheFileRefusesTheChange) {
  module->ExecuteStatement(
      "CREATE TRIGGER refuse BEFORE UPDATE ON Tasks BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  CancelUnsaved();
  EXPECT_NE(dialogs.shown.at(0).text.indexOf("refused by the test"), -1);
  EXPECT_EQ(Stored("SELECT Active FROM Tasks WHERE TaskID = 1"), Value(1));
}

TEST_F(WarningWindowTest, CancelStopsTheActionWhenAnotherProgramHoldsTheFileBeyondTheTimeOut) {
  module->ExecuteStatement("PRAGMA busy_timeout = 10");
  const Connection other = Connection::OpenExisting(database_.string());
  other.Execute("BEGIN IMMEDIATE");
  CancelUnsaved();
  other.Execute("ROLLBACK");
  EXPECT_EQ(Stored("SELECT Active FROM Tasks WHERE TaskID = 1"), Value(1));
}

// Edit first saves the task inactive; when that cannot be written the editor does not open,
// the row is not left in edit state and the action does not come while the window stays.
TEST_F(WarningWindowTest, EditStopsTheActionWhenTheFileRefusesTheChange) {
  module->ExecuteStatement(
      "CREATE TRIGGER refuse BEFORE UPDATE ON Tasks BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  Warn();
  QTest::mouseClick(warning.btnEdit, Qt::LeftButton);
  EXPECT_FALSE(editor.isVisible());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].type, DialogType::Error);
  EXPECT_EQ(module->TaskTable().State(), DatasetState::Browse);
  EXPECT_TRUE(task->Paused());
  At(22, 0, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 0);
}

// Later, half an hour: the row holds the new moment (the next whole minute half an hour on), the
// action does not come at 22:00, and the task warns and acts once then, and is back on its rule.
TEST_F(WarningWindowTest, LaterPutsTheActionOffOnceAndTheRuleHoldsAfter) {
  Warn();
  At(21, 59, 40);
  ASSERT_EQ(warning.mnuLater->actions().size(), 3);
  warning.mnuLater->actions()[1]->trigger();
  EXPECT_FALSE(warning.isVisible());
  EXPECT_EQ(warning.result(), mrRetry);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(Stored("SELECT PostponedTo FROM Tasks WHERE TaskID = 1"),
            Value(Seconds(test::LocalTime(2024, 7, 31, 22, 30, 0))));
  EXPECT_EQ(Stored("SELECT Active FROM Tasks WHERE TaskID = 1"), Value(1));
  EXPECT_EQ(task->NextRun(), (SolarMoment{"1403/05/10", "22:30"}));
  EXPECT_EQ(Answers(), std::vector<std::string>{"postponed 1403/05/10 22:30"});

  At(22, 0, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 0);
  At(22, 29, 30);
  Pass();
  ASSERT_TRUE(warning.isVisible());
  QTest::mouseClick(warning.btnContinue, Qt::LeftButton);
  At(22, 30, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 30), 1);
  mainThread.RunPending();
  EXPECT_EQ(Stored("SELECT PostponedTo FROM Tasks WHERE TaskID = 1"), Value());
  EXPECT_EQ(task->NextRun(), (SolarMoment{"1403/05/11", "22:00"}));
  EXPECT_EQ(Answers(), (std::vector<std::string>{"postponed 1403/05/10 22:30", "continued"}));
}

// With an hour's lead, Later by ten minutes puts the action ten minutes after 22:00, not ten
// minutes after the warning came: nothing at 21:10 or 22:00, a warning again an hour ahead, one
// shutdown at 22:10.
TEST_F(WarningWindowTest, LaterCountsFromTheMomentNotFromTheWarning) {
  SetWarningLead(3600);
  At(21, 0, 5);
  Pass();
  ASSERT_TRUE(warning.isVisible());
  warning.mnuLater->actions()[0]->trigger();
  EXPECT_EQ(Stored("SELECT PostponedTo FROM Tasks WHERE TaskID = 1"),
            Value(Seconds(test::LocalTime(2024, 7, 31, 22, 10, 0))));
  EXPECT_EQ(Answers(), std::vector<std::string>{"postponed 1403/05/10 22:10"});
  At(21, 10, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(21, 10), 0);
  ASSERT_TRUE(warning.isVisible());  // the postponed run's own warning, an hour ahead
  QTest::mouseClick(warning.btnContinue, Qt::LeftButton);
  At(22, 0, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 0);
  At(22, 10, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 10), 1);
}

// Each way of answering goes into the history once, with the task it answered for.
TEST_F(WarningWindowTest, EveryAnswerIsRecorded) {
  const std::vector<std::tuple<const char*, std::function<void()>, const char*>> answers{
      {"Continue", [&] { QTest::mouseClick(warning.btnContinue, Qt::LeftButton); }, "continued"},
      {"Enter", [&] { QTest::keyClick(warning.btnContinue, Qt::Key_Return); }, "continued"},
      {"Cancel", [&] { QTest::mouseClick(warning.btnCancel, Qt::LeftButton); }, "cancelled"},
      {"Esc", [&] { QTest::keyClick(warning.btnContinue, Qt::Key_Escape); }, "cancelled"},
      {"Edit",
       [&] {
         QTest::mouseClick(warning.btnEdit, Qt::LeftButton);
         QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
         warning.CloseWith(mrIgnore);
       },
       "edited"},
      {"AnHourLater", [&] { warning.mnuLater->actions()[2]->trigger(); }, "postponed 1403/05/10 23:00"},
      {"TenMinutesLater", [&] { warning.mnuLater->actions()[0]->trigger(); }, "postponed 1403/05/10 22:10"},
  };
  for (const auto& [name, answer, recorded] : answers) {
    SCOPED_TRACE(name);
    module->ExecuteStatement("DELETE FROM History");
    module->ExecuteStatement("UPDATE Tasks SET Active = 1, PostponedTo = NULL");
    module->TaskTable().Refresh();
    task->UpdateTask(
        Task{.action = Action::Shutdown, .repeat = Repeat::Daily, .dueDate = "1403/05/10", .dueTime = "22:00"});
    task->Resume();
    Warn();
    answer();
    EXPECT_FALSE(warning.isVisible());
    EXPECT_EQ(Answers(), std::vector<std::string>{recorded});
  }
}

// The window's closing when the moment comes answers nothing.
TEST_F(WarningWindowTest, TheCountdownEndingIsNoAnswer) {
  Warn();
  At(22, 0, 0);
  warning.timTimer();
  EXPECT_FALSE(warning.isVisible());
  EXPECT_TRUE(Answers().empty());
}

// The menu's numbers in the digits the windows show, as they are when the warning comes.
TEST_F(WarningWindowTest, LatersTextsFollowTheDigitsSetting) {
  const auto texts = [&] {
    std::vector<std::string> shown;
    for (const QAction* item : warning.mnuLater->actions()) shown.push_back(item->text().toStdString());
    return shown;
  };
  Warn();
  EXPECT_EQ(warning.btnLater->text().toStdString(), texts::kWarningLater);
  EXPECT_EQ(texts(), (std::vector<std::string>{"۱۰ دقيقه ديگر", "۳۰ دقيقه ديگر", "يك ساعت ديگر"}));
  QTest::mouseClick(warning.btnContinue, Qt::LeftButton);
  At(22, 0, 0);
  Pass();
  SetPersianDigitsShown(false);
  clock.Set(test::LocalTime(2024, 8, 1, 21, 59, 30));
  Pass();
  ASSERT_TRUE(warning.isVisible());
  EXPECT_EQ(texts(), (std::vector<std::string>{"10 دقيقه ديگر", "30 دقيقه ديگر", "يك ساعت ديگر"}));
}

// A postponement the file refuses still puts the action off for this run; the user is told.
TEST_F(WarningWindowTest, LaterPutsTheActionOffWhenTheFileRefusesTheChange) {
  module->ExecuteStatement(
      "CREATE TRIGGER refuse BEFORE UPDATE ON Tasks BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  Warn();
  warning.mnuLater->actions()[0]->trigger();
  EXPECT_FALSE(warning.isVisible());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_NE(dialogs.shown[0].text.indexOf("refused by the test"), -1);
  EXPECT_EQ(Stored("SELECT PostponedTo FROM Tasks WHERE TaskID = 1"), Value());
  At(22, 0, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 0);
  EXPECT_EQ(Answers(), std::vector<std::string>{"postponed 1403/05/10 22:10"});
}

// Where a button's label is drawn: the columns of its picture and of its caption's letters.
struct LabelInk {
  int iconLeft = -1, iconRight = -1;
  int captionLeft = -1, captionRight = -1;
};

// The button drawn as it is on the screen, with a plain blue square for its picture so the
// picture's pixels tell themselves from the caption's dark letters. The frame is left out.
LabelInk InkOf(QPushButton& button) {
  QPixmap square(button.iconSize());
  square.fill(Qt::blue);
  button.setIcon(QIcon(square));
  const QImage image = button.grab().toImage();
  LabelInk ink;
  const auto widen = [](int& left, int& right, int x) {
    left = left < 0 ? x : std::min(left, x);
    right = std::max(right, x);
  };
  constexpr int kFrame = 3;
  for (int y = kFrame; y < image.height() - kFrame; ++y) {
    for (int x = kFrame; x < image.width() - kFrame; ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.blue() > 200 && pixel.red() < 60 && pixel.green() < 60) {
        widen(ink.iconLeft, ink.iconRight, x);
      } else if (qGray(pixel.rgb()) < 110) {
        widen(ink.captionLeft, ink.captionRight, x);
      }
    }
  }
  return ink;
}

// As a right-to-left desktop draws them: the picture on the right, the caption just left of
// it, the two together in the middle of the button.
TEST_F(WarningWindowTest, EachCaptionSitsBesideItsPictureInTheMiddleOfItsButton) {
  Warn();
  for (QPushButton* button : {warning.btnContinue, warning.btnEdit, warning.btnCancel}) {
    SCOPED_TRACE(button->text().toStdString());
    const LabelInk ink = InkOf(*button);
    ASSERT_GE(ink.iconLeft, 0) << "no picture drawn";
    ASSERT_GE(ink.captionLeft, 0) << "no caption drawn";
    EXPECT_EQ(ink.iconRight - ink.iconLeft + 1, button->iconSize().width());
    EXPECT_LT(ink.captionRight, ink.iconLeft) << "the caption is not left of its picture";
    const int gap = ink.iconLeft - ink.captionRight - 1;
    EXPECT_LE(gap, 8) << "the caption stands apart from its picture";
    const int leftMargin = ink.captionLeft;
    const int rightMargin = button->width() - 1 - ink.iconRight;
    EXPECT_LE(std::abs(leftMargin - rightMargin), 4)
        << leftMargin << " on the left, " << rightMargin << " on the right";
  }
}

TEST_F(WarningWindowTest, EscIsCancel) {
  Warn();
  QTest::keyClick(warning.btnContinue, Qt::Key_Escape);
  EXPECT_FALSE(warning.isVisible());
  EXPECT_EQ(Stored("SELECT Active FROM Tasks WHERE TaskID = 1"), Value(0));
}

TEST_F(WarningWindowTest, EditSavedAnHourLaterClosesAndWarnsAgainBeforeTheNewTime) {
  Warn();
  QTest::mouseClick(warning.btnEdit, Qt::LeftButton);
  ASSERT_TRUE(editor.isVisible());
  EXPECT_TRUE(warning.isVisible());
  EXPECT_TRUE(task->Paused());  // saved inactive while the editor is open
  EXPECT_EQ(module->TaskTable().State(), DatasetState::Edit);
  EXPECT_EQ(module->TaskTable().FieldByName("Active"), Value(true));  // pending: active again

  editor.edtDueTime->setFocus();
  editor.edtDueTime->selectAll();
  QTest::keyClicks(editor.edtDueTime, "23:00");
  QTest::mouseClick(editor.btnOK, Qt::LeftButton);
  EXPECT_FALSE(editor.isVisible());
  EXPECT_FALSE(warning.isVisible());
  EXPECT_FALSE(task->Paused());
  EXPECT_EQ(Stored("SELECT DueTime || ' ' || Active FROM Tasks WHERE TaskID = 1"), Value("23:00 1"));

  At(22, 0, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 0);
  At(22, 59, 30);
  Pass();
  EXPECT_TRUE(warning.isVisible());
}

TEST_F(WarningWindowTest, EditThenCancelLeavesTheTaskInactiveAndTheWindowOpen) {
  Warn();
  At(21, 59, 40);
  warning.timTimer();
  const QString last = warning.lblMessage->text();
  QTest::mouseClick(warning.btnEdit, Qt::LeftButton);
  ASSERT_TRUE(editor.isVisible());
  QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
  EXPECT_FALSE(editor.isVisible());
  EXPECT_TRUE(warning.isVisible());
  EXPECT_EQ(Stored("SELECT Active FROM Tasks WHERE TaskID = 1"), Value(0));
  EXPECT_TRUE(task->Paused());

  At(22, 0, 0);  // the paused countdown stands still
  warning.timTimer();
  EXPECT_TRUE(warning.isVisible());
  EXPECT_EQ(warning.lblMessage->text(), last);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 0);
  QTest::mouseClick(warning.btnContinue, Qt::LeftButton);
  EXPECT_FALSE(warning.isVisible());
}

// The warning as a desktop notification, with python-dbusmock's notification daemon on a
// private session bus: one notification a warning, its actions doing what the window's buttons
// do, and taken off the screen however the warning ends.
class WarningNoticeTest : public WarningWindowTest {
 protected:
  WarningNoticeTest() { warning.SetNotifier(&notifier); }
  // A warning still shown ends while its notification server is there.
  ~WarningNoticeTest() override {
    warning.close();
    warning.SetNotifier(nullptr);
  }

  // The user's answer, once it has reached the UI thread's queue, run there.
  void Answer() {
    for (int tries = 0; tries < 1000 && mainThread.Pending() == 0; ++tries) QTest::qWait(10);
    ASSERT_GT(mainThread.Pending(), 0u) << "the notification's answer never came";
    mainThread.RunPending();
    QCoreApplication::processEvents();
  }

  test::PrivateSessionBus bus;
  test::NotificationDaemon daemon;
  linux_backend::SessionNotifications notifications;
  DesktopNotifier notifier{notifications, mainThread};
};

TEST_F(WarningNoticeTest, AWarningIsOneCriticalNotificationWithTheWindowsButtons) {
  Warn();
  At(21, 59, 31);
  Pass();  // the runner's next pass finds the warning shown
  const std::vector<test::SentNotification> sent = daemon.Sent();
  ASSERT_EQ(sent.size(), 1u);
  const test::SentNotification& n = sent[0];
  EXPECT_EQ(n.appName, "Zorvat");
  EXPECT_EQ(n.summary, texts::kWarningWindowCaption);
  EXPECT_EQ(QString::fromStdString(n.body),
            QString::fromUtf8(texts::kWarningNotice)
                .arg(QString::fromStdString(ToPersianDigits(task->GetDescription())).trimmed(), "۱۴۰۳/۰۵/۱۰", "۲۲:۰۰"));
  EXPECT_EQ(n.hints.at("urgency"), "2");
  EXPECT_EQ(n.actions,
            (std::vector<std::string>{"continue", texts::kWarningContinue, "cancel", texts::kWarningCancel, "later-10",
                                      "۱۰ دقيقه ديگر", "later-30", "۳۰ دقيقه ديگر", "later-60", "يك ساعت ديگر", "show",
                                      texts::kWarningShow, "default", texts::kWarningShow}));
  EXPECT_TRUE(daemon.Closed().empty());
}

struct NoticeAnswer {
  const char* name;
  const char* key;                    // the action the user chooses in the notification
  bool windowOpen;                    // the window afterwards
  std::int64_t active;                // the task row's Active afterwards
  int shutdowns;                      // at 22:00
  std::vector<std::string> recorded;  // the history's entries afterwards
};

void PrintTo(const NoticeAnswer& c, std::ostream* out) { *out << c.name; }

class WarningNoticeAnswer : public WarningNoticeTest, public testing::WithParamInterface<NoticeAnswer> {};

TEST_P(WarningNoticeAnswer, DoesWhatTheWindowsButtonDoes) {
  const NoticeAnswer& c = GetParam();
  Warn();
  daemon.Choose(1, c.key);
  Answer();
  EXPECT_EQ(warning.isVisible(), c.windowOpen);
  EXPECT_EQ(Stored("SELECT Active FROM Tasks WHERE TaskID = 1"), Value(c.active));
  // Ended by the answer, the warning takes its notification with it; shown, it stays.
  EXPECT_EQ(daemon.ClosedWhen(c.windowOpen ? 0 : 1),
            c.windowOpen ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{1});
  EXPECT_EQ(Answers(), c.recorded);
  if (c.windowOpen) QTest::mouseClick(warning.btnContinue, Qt::LeftButton);
  At(22, 0, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), c.shutdowns);
  EXPECT_TRUE(dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Actions, WarningNoticeAnswer,
    testing::Values(NoticeAnswer{"Continue", WarningWindow::kNoticeContinue, false, 1, 1, {"continued"}},
                    NoticeAnswer{"Cancel", WarningWindow::kNoticeCancel, false, 0, 0, {"cancelled"}},
                    NoticeAnswer{"Show", WarningWindow::kNoticeShow, true, 1, 1, {}},
                    NoticeAnswer{"ClickOnIt", WarningWindow::kNoticeClick, true, 1, 1, {}}),
    [](const testing::TestParamInfo<NoticeAnswer>& param) { return param.param.name; });

// Later from the notification: the window closes, the row holds the moment ten minutes on and the
// history says so; the notification goes.
TEST_F(WarningNoticeTest, LaterFromTheNotificationPutsTheActionOff) {
  Warn();
  daemon.Choose(1, WarningWindow::kNoticeLater10);
  Answer();
  EXPECT_FALSE(warning.isVisible());
  EXPECT_EQ(daemon.ClosedWhen(1), std::vector<std::uint32_t>{1});
  EXPECT_EQ(Stored("SELECT PostponedTo FROM Tasks WHERE TaskID = 1"),
            Value(Seconds(test::LocalTime(2024, 7, 31, 22, 10, 0))));
  EXPECT_EQ(Answers(), std::vector<std::string>{"postponed 1403/05/10 22:10"});
  At(22, 0, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 0);
  At(22, 9, 30);
  Pass();
  EXPECT_TRUE(warning.isVisible());
}

// However the warning ends, its notification goes with it.
TEST_F(WarningNoticeTest, TheNotificationGoesWhenTheWarningEndsByTheWindow) {
  int day = 0;  // of August, the warning's
  const std::vector<std::pair<const char*, std::function<void()>>> endings{
      {"Continue", [&] { QTest::mouseClick(warning.btnContinue, Qt::LeftButton); }},
      {"Cancel", [&] { QTest::mouseClick(warning.btnCancel, Qt::LeftButton); }},
      {"Esc", [&] { QTest::keyClick(warning.btnContinue, Qt::Key_Escape); }},
      {"Closed", [&] { warning.close(); }},
      {"Countdown",
       [&] {
         clock.Set(test::LocalTime(2024, 8, day, 22, 0, 0));
         warning.timTimer();
       }},
      {"Edit",
       [&] {
         QTest::mouseClick(warning.btnEdit, Qt::LeftButton);
         QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
         QTest::mouseClick(warning.btnContinue, Qt::LeftButton);
       }},
  };
  std::uint32_t id = 0;
  for (const auto& [name, end] : endings) {
    SCOPED_TRACE(name);
    // Each warning on a day of its own, for the task saved active before it.
    day = 1 + static_cast<int>(id);
    clock.Set(test::LocalTime(2024, 8, day, 21, 59, 0));
    Dataset& tasks = module->TaskTable();
    ASSERT_TRUE(tasks.Locate("TaskID", Value(1)));
    tasks.Edit();
    tasks.SetFieldValue("Active", true);
    tasks.Post();
    clock.Set(test::LocalTime(2024, 8, day, 21, 59, 30));
    Pass();
    ASSERT_TRUE(warning.isVisible());
    ++id;
    ASSERT_EQ(daemon.Sent().size(), id);
    end();
    EXPECT_FALSE(warning.isVisible());
    const std::vector<std::uint32_t> closed = daemon.ClosedWhen(id);
    ASSERT_EQ(closed.size(), id);
    EXPECT_EQ(closed.back(), id);
  }
}

// The window answered first: the notification's answer, on its way or later, changes nothing.
TEST_F(WarningNoticeTest, AnAnswerAfterTheWarningEndedIsIgnored) {
  Warn();
  daemon.Choose(1, WarningWindow::kNoticeCancel);
  for (int tries = 0; tries < 1000 && mainThread.Pending() == 0; ++tries) QTest::qWait(10);
  ASSERT_GT(mainThread.Pending(), 0u);
  QTest::mouseClick(warning.btnContinue, Qt::LeftButton);
  mainThread.RunPending();
  daemon.Choose(1, WarningWindow::kNoticeCancel);
  QTest::qWait(200);
  mainThread.RunPending();
  EXPECT_EQ(Stored("SELECT Active FROM Tasks WHERE TaskID = 1"), Value(1));
  At(22, 0, 0);
  Pass();
  EXPECT_EQ(ShutdownsAt(22, 0), 1);
}

// Without a notification server the window alone warns, as it always has.
TEST_F(WarningWindowTest, WithoutANotificationServerTheWindowAloneWarns) {
  const test::PrivateSessionBus bus;
  linux_backend::SessionNotifications notifications;
  DesktopNotifier notifier{notifications, mainThread};
  warning.SetNotifier(&notifier);
  Warn();
  QTest::mouseClick(warning.btnCancel, Qt::LeftButton);
  EXPECT_FALSE(warning.isVisible());
  EXPECT_EQ(Stored("SELECT Active FROM Tasks WHERE TaskID = 1"), Value(0));
  warning.SetNotifier(nullptr);
}

}  // namespace
}  // namespace zorvat
