// The warning window in the real program: before a lock task's minute the window appears, it
// closes by itself at the due second or on Esc, and the program goes on running its tasks. On a
// desktop with a notification server the warning is a notification too, answered there.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "core/task/occurrence.h"
#include "core/store/sqlite.h"
#include "e2e/desktop_program.h"
#include "support/notification_daemon.h"
#include "support/task_rows.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kTimeout;
using time_point = std::chrono::system_clock::time_point;

using test::kFakeTimeLibrary;
const std::string kWarningCaption = "تعويق";
constexpr int kWarningLeadLabel = 5;
// The lock task's minute, and the run-program task's a minute later.
const SolarMoment kLockDue{"1405/09/21", "10:00"};
const SolarMoment kProgramDue{"1405/09/21", "10:01"};

struct WarningCase {
  const char* name;
  bool escape;          // Esc closes the window; otherwise it closes by itself at the due second
  std::size_t locks;    // LockSession calls in the end
  std::int64_t active;  // the lock task's Active in the end: Cancel (Esc) makes it inactive
};

void PrintTo(const WarningCase& c, std::ostream* out) { *out << c.name; }

class WarningDesktop : public test::DesktopProgram {
 protected:
  static std::vector<std::string> ShownWarnings() { return Windows(kWarningCaption); }

  void AddTasks(const fs::path& database, const fs::path& recorder, const fs::path& log,
                int snooze = kWarningLeadLabel) const {
    {
      const Connection connection = Connection::OpenExisting(database.string());
      Statement lead = connection.Prepare("UPDATE Config SET Snooze = ?");
      lead.Bind(1, Value(snooze));
      lead.Step();
    }
    test::InsertTasks(database, {{1, kLockDue.date, kLockDue.clock, Action::Lock, Repeat::Daily, "", ""},
                                 {2, kProgramDue.date, kProgramDue.clock, Action::RunProgram, Repeat::Daily,
                                  recorder.string(), "'" + log.string() + "'"}});
  }

  // Keys to a window of the program, which first gets the focus: there is no window manager.
  static void Keys(const std::string& window, const std::vector<std::string>& keys) {
    test::RunToEnd({ZORVAT_TEST_XDOTOOL, "windowfocus", "--sync", window});
    std::vector<std::string> command{ZORVAT_TEST_XDOTOOL, "key", "--delay", "100"};
    command.insert(command.end(), keys.begin(), keys.end());
    test::RunToEnd(command);
  }
};

class WarningWindow : public WarningDesktop, public testing::WithParamInterface<WarningCase> {};

TEST_P(WarningWindow, ClosingItLeavesTheProgramRunningItsTasks) {
  const WarningCase& c = GetParam();
  ASSERT_TRUE(fs::exists(kFakeTimeLibrary));
  const fs::path program = Install("warning");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const fs::path recorder = program.parent_path() / "record";
  const fs::path log = program.parent_path() / "ran.log";
  WriteRunRecorder(recorder);
  AddTasks(database, recorder, log);
  const fs::path errors = program.string() + ".stderr";
  const auto report = [&] { return test::ReadFile(errors); };

  const time_point lockMinute = *FromSolarMoment(kLockDue);
  SetProgramClock(lockMinute - std::chrono::seconds(kWarningLeadLabel + 3));
  test::Child running(program, ProgramEnvironment(), errors);

  std::vector<std::string> shown;
  ASSERT_TRUE(WaitFor(running, [&] { return !(shown = ShownWarnings()).empty(); })) << report();
  ASSERT_EQ(shown.size(), 1u);
  if (c.escape) {
    Keys(shown.front(), {"Escape"});
  }
  ASSERT_TRUE(WaitFor(running, [&] { return ShownWarnings().empty(); })) << report();
  if (!c.escape) {
    // Not before its last second began.
    EXPECT_GE(std::chrono::system_clock::now(), RealTime(lockMinute) - 1s);
  }
  if (c.locks > 0) {
    EXPECT_TRUE(WaitFor(running, [&] { return logind_.Calls("LockSession").size() >= c.locks; })) << report();
  } else {
    // The lock's minute passes without a lock.
    std::this_thread::sleep_until(RealTime(lockMinute) + 1500ms);
  }
  EXPECT_EQ(running.Exit(0ms), std::nullopt) << "the program ended with the warning window\n" << report();

  // On to just before the next task's minute.
  SetProgramClock(*FromSolarMoment(kProgramDue) - 2s);
  EXPECT_TRUE(WaitFor(running, [&] { return test::ReadFile(log) == "ran\n"; })) << report();
  EXPECT_EQ(running.Exit(0ms), std::nullopt) << report();
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Exit(kTimeout), 0) << report();

  EXPECT_EQ(logind_.Calls("LockSession"), std::vector<std::vector<std::string>>(c.locks, {"auto"}));
  EXPECT_EQ(Connection::OpenExisting(database.string()).QueryValue("SELECT Active FROM Tasks WHERE TaskID = 1"),
            Value(c.active));
}

INSTANTIATE_TEST_SUITE_P(Closes, WarningWindow,
                         testing::Values(WarningCase{"ByItselfAtTheDueSecond", false, 1, 1},
                                         WarningCase{"OnEscape", true, 0, 0}),
                         [](const testing::TestParamInfo<WarningCase>& param) { return param.param.name; });

// Edit in the warning window opens the task editor on the task; the warning waits for it.
class WarningEdit : public WarningDesktop {
 protected:
  const std::string kEditorCaption = "برنامه زمان بندي جديد";
  // Long enough for the keys to reach both windows before the minute, in the sanitizer build.
  static constexpr int kLongWarningLead = 20;

  struct Run {
    fs::path program;
    fs::path database;
    fs::path log;
    fs::path errors;
    std::string warning;  // the warning window
  };

  // The program started before the lock's warning, the warning on screen and the editor opened
  // from it with the keyboard (Continue has the focus; Edit is two tabs on).
  Run OpenEditor(std::unique_ptr<test::Child>& running) {
    Run run;
    run.program = Install("edit");
    run.database = run.program.parent_path() / "Zorvat.dat";
    const fs::path recorder = run.program.parent_path() / "record";
    run.log = run.program.parent_path() / "ran.log";
    WriteRunRecorder(recorder);
    AddTasks(run.database, recorder, run.log, kLongWarningLead);
    run.errors = run.program.string() + ".stderr";
    SetProgramClock(*FromSolarMoment(kLockDue) - std::chrono::seconds(kLongWarningLead + 3));
    running = std::make_unique<test::Child>(run.program, ProgramEnvironment(), run.errors);
    std::vector<std::string> shown;
    EXPECT_TRUE(WaitFor(*running, [&] { return !(shown = ShownWarnings()).empty(); })) << test::ReadFile(run.errors);
    if (shown.empty()) return run;
    run.warning = shown.front();
    Keys(run.warning, {"Tab", "Tab", "Return"});
    EXPECT_TRUE(WaitFor(*running, [&] { return Windows(kEditorCaption).size() == 1; })) << test::ReadFile(run.errors);
    return run;
  }

  // The editor answered with `key` and gone; then on to the lock's last seconds, rather than
  // waiting the lead out.
  bool AnswerEditor(test::Child& running, const Run& run, const std::string& key) {
    const std::vector<std::string> editor = Windows(kEditorCaption);
    if (run.warning.empty() || editor.size() != 1) return false;
    Keys(editor.front(), {key});
    if (!WaitFor(running, [&] { return Windows(kEditorCaption).empty(); })) return false;
    SetProgramClock(*FromSolarMoment(kLockDue) - 3s);
    return true;
  }

  // After the lock's minute: the later task runs, the program ends in order.
  void Finish(test::Child& running, const Run& run) {
    SetProgramClock(*FromSolarMoment(kProgramDue) - 2s);
    EXPECT_TRUE(WaitFor(running, [&] { return test::ReadFile(run.log) == "ran\n"; })) << test::ReadFile(run.errors);
    running.Signal(SIGTERM);
    EXPECT_EQ(running.Exit(kTimeout), 0) << test::ReadFile(run.errors);
  }

  Value Active(const Run& run) const {
    return Connection::OpenExisting(run.database.string()).QueryValue("SELECT Active FROM Tasks WHERE TaskID = 1");
  }
};

// Saved unchanged with Enter, the task is active again and its moment as near as before: the
// countdown goes on, the window closes at the due second and the lock comes.
TEST_F(WarningEdit, SavedTheActionComesAtItsSecond) {
  std::unique_ptr<test::Child> running;
  const Run run = OpenEditor(running);
  ASSERT_TRUE(AnswerEditor(*running, run, "Return"));
  EXPECT_EQ(ShownWarnings(), std::vector{run.warning});
  ASSERT_TRUE(WaitFor(*running, [] { return ShownWarnings().empty(); })) << test::ReadFile(run.errors);
  EXPECT_GE(std::chrono::system_clock::now(), RealTime(*FromSolarMoment(kLockDue)) - 1s);
  EXPECT_TRUE(WaitFor(*running, [&] { return logind_.Calls("LockSession").size() == 1; }))
      << test::ReadFile(run.errors);
  Finish(*running, run);
  EXPECT_EQ(logind_.Calls("LockSession").size(), 1u);
  EXPECT_EQ(Active(run), Value(1));
}

// Cancelled with Esc, the task stays inactive: the countdown stands still, the minute passes
// without a lock, and the warning waits for the user, who closes it.
TEST_F(WarningEdit, CancelledTheTaskStaysInactiveAndTheWarningWaits) {
  std::unique_ptr<test::Child> running;
  const Run run = OpenEditor(running);
  ASSERT_TRUE(AnswerEditor(*running, run, "Escape"));
  std::this_thread::sleep_until(RealTime(*FromSolarMoment(kLockDue)) + 1500ms);
  EXPECT_EQ(ShownWarnings(), std::vector{run.warning});
  EXPECT_TRUE(logind_.Calls("LockSession").empty());
  Keys(run.warning, {"Escape"});
  EXPECT_TRUE(WaitFor(*running, [] { return ShownWarnings().empty(); })) << test::ReadFile(run.errors);
  Finish(*running, run);
  EXPECT_TRUE(logind_.Calls("LockSession").empty());
  EXPECT_EQ(Active(run), Value(0));
}

// Later, ten minutes, chosen with the keyboard in the warning window (Later is three tabs on from
// Continue; Down picks the first item of its menu): the lock's minute passes without a lock, the
// history says so, and at the new moment the warning comes again and the lock with it.
TEST_F(WarningEdit, LaterMovesTheActionTenMinutesOn) {
  ASSERT_TRUE(fs::exists(kFakeTimeLibrary));
  const fs::path program = Install("later");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const fs::path recorder = program.parent_path() / "record";
  const fs::path log = program.parent_path() / "ran.log";
  WriteRunRecorder(recorder);
  AddTasks(database, recorder, log, kLongWarningLead);
  const fs::path errors = program.string() + ".stderr";
  const auto report = [&] { return test::ReadFile(errors); };
  const auto stored = [&](const std::string& sql) { return Connection::OpenExisting(database.string()).QueryValue(sql); };

  const time_point lockMinute = *FromSolarMoment(kLockDue);
  const time_point later = lockMinute + 10min;
  SetProgramClock(lockMinute - std::chrono::seconds(kLongWarningLead + 3));
  test::Child running(program, ProgramEnvironment(), errors);
  std::vector<std::string> shown;
  ASSERT_TRUE(WaitFor(running, [&] { return (shown = ShownWarnings()).size() == 1; })) << report();
  Keys(shown.front(), {"Tab", "Tab", "Tab", "space", "Down", "Return"});
  ASSERT_TRUE(WaitFor(running, [&] { return ShownWarnings().empty(); })) << report();
  EXPECT_EQ(stored("SELECT PostponedTo FROM Tasks WHERE TaskID = 1"),
            Value(std::chrono::duration_cast<std::chrono::seconds>(later.time_since_epoch()).count()));
  EXPECT_EQ(stored("SELECT Result || ' ' || Reason FROM History WHERE TaskID = 1"), Value("postponed 1405/09/21 10:10"));
  // On to the lock's last seconds rather than waiting the lead out, and past its minute.
  SetProgramClock(lockMinute - 2s);
  std::this_thread::sleep_until(RealTime(lockMinute) + 1500ms);
  EXPECT_TRUE(logind_.Calls("LockSession").empty());
  EXPECT_TRUE(ShownWarnings().empty());

  SetProgramClock(later - std::chrono::seconds(kLongWarningLead + 3));
  ASSERT_TRUE(WaitFor(running, [&] { return ShownWarnings().size() == 1; })) << report();
  SetProgramClock(later - 2s);
  ASSERT_TRUE(WaitFor(running, [&] { return ShownWarnings().empty(); })) << report();
  EXPECT_GE(std::chrono::system_clock::now(), RealTime(later) - 1s);
  EXPECT_TRUE(WaitFor(running, [&] { return logind_.Calls("LockSession").size() == 1; })) << report();
  // Done with, the postponement leaves the row; the rule holds again.
  EXPECT_TRUE(WaitFor(running, [&] { return stored("SELECT PostponedTo FROM Tasks WHERE TaskID = 1").IsNull(); }))
      << report();
  EXPECT_EQ(running.Exit(0ms), std::nullopt) << report();
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Exit(kTimeout), 0) << report();
  EXPECT_EQ(logind_.Calls("LockSession").size(), 1u);
  EXPECT_EQ(stored("SELECT Active FROM Tasks WHERE TaskID = 1"), Value(1));
}

// A desktop whose session bus has a notification server: the warning is one notification,
// and its Cancel does what the window's does.
class NotifiedWarning : public WarningDesktop {
 protected:
  static constexpr int kLongWarningLead = 20;  // time for the answer before the minute, sanitized too

  std::vector<std::string> NotifiedEnvironment() const {
    std::vector<std::string> env = ProgramEnvironment();
    std::erase_if(env, [](const std::string& entry) { return entry.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + session_.Address());
    return env;
  }

  test::PrivateSessionBus session_;
  test::NotificationDaemon daemon_;
};

TEST_F(NotifiedWarning, CancelInTheNotificationCancelsTheLockAndClosesTheWindow) {
  ASSERT_TRUE(fs::exists(kFakeTimeLibrary));
  const fs::path program = Install("notified");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const fs::path recorder = program.parent_path() / "record";
  const fs::path log = program.parent_path() / "ran.log";
  WriteRunRecorder(recorder);
  AddTasks(database, recorder, log, kLongWarningLead);
  const fs::path errors = program.string() + ".stderr";
  const auto report = [&] { return test::ReadFile(errors); };

  const time_point lockMinute = *FromSolarMoment(kLockDue);
  SetProgramClock(lockMinute - std::chrono::seconds(kLongWarningLead + 3));
  test::Child running(program, NotifiedEnvironment(), errors);

  ASSERT_TRUE(WaitFor(running, [&] { return ShownWarnings().size() == 1 && daemon_.Sent().size() == 1; })) << report();
  const test::SentNotification sent = daemon_.Sent().front();
  EXPECT_EQ(sent.summary, kWarningCaption);
  EXPECT_NE(sent.body.find(ToPersianDigits(kLockDue.date + " ساعت " + kLockDue.clock)), std::string::npos) << sent.body;
  EXPECT_EQ(sent.hints.at("urgency"), "2");
  EXPECT_EQ(sent.actions,
            (std::vector<std::string>{"continue", "ادامه", "cancel", "لغو", "later-10", "۱۰ دقيقه ديگر", "later-30",
                                      "۳۰ دقيقه ديگر", "later-60", "يك ساعت ديگر", "show", "نمايش", "default",
                                      "نمايش"}));

  daemon_.Choose(1, "cancel");
  ASSERT_TRUE(WaitFor(running, [&] { return ShownWarnings().empty(); })) << report();
  EXPECT_TRUE(WaitFor(running, [&] { return daemon_.Closed() == std::vector<std::uint32_t>{1}; })) << report();
  // The lock's minute passes without a lock (its last seconds reached rather than waited for),
  // and the program goes on.
  SetProgramClock(lockMinute - 2s);
  std::this_thread::sleep_until(RealTime(lockMinute) + 1500ms);
  EXPECT_EQ(running.Exit(0ms), std::nullopt) << "the program ended with the warning window\n" << report();
  EXPECT_TRUE(logind_.Calls("LockSession").empty());

  SetProgramClock(*FromSolarMoment(kProgramDue) - 2s);
  EXPECT_TRUE(WaitFor(running, [&] { return test::ReadFile(log) == "ran\n"; })) << report();
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Exit(kTimeout), 0) << report();
  EXPECT_EQ(daemon_.Sent().size(), 1u);
  EXPECT_EQ(Connection::OpenExisting(database.string()).QueryValue("SELECT Active FROM Tasks WHERE TaskID = 1"),
            Value(0));
}

}  // namespace
}  // namespace zorvat
