// The main window and the tray in the real program on a desktop: a tray host on a private
// session bus (the watcher a desktop shell runs), logind on a private system bus, the program's
// clock shifted with libfaketime. The tray is driven as a shell drives it, the windows with real
// keys and clicks.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/task/occurrence.h"
#include "core/settings/ini_file.h"
#include "core/store/history.h"
#include "core/store/sqlite.h"
#include "core/store/task_runner_interface.h"
#include "platform/clock.h"
#include "e2e/tray_program.h"
#include "support/dbus_menu_client.h"
#include "support/delivered_database.h"
#include "support/session_bus.h"
#include "support/small_disk.h"
#include "support/status_notifier.h"
#include "support/task_rows.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kTimeout;

const std::string kCaption = test::kMainCaption;
const std::string kEditorCaption = "برنامه زمان بندي جديد";
const std::string kWarningCaption = "تعويق";
const SolarMoment kStart{"1405/09/21", "09:58"};

// The number of the newest connection to the private session bus, made for the asking: the bus
// names each connection ":1.N" with N counted up, so a difference of one tells that nobody else
// connected in between.
std::uint64_t NewConnectionNumber() {
  const linux_backend::BusPtr bus = test::OpenPrivateSessionBus();
  const char* unique = nullptr;
  if (sd_bus_get_unique_name(bus.get(), &unique) < 0) throw std::runtime_error("no unique name on the session bus");
  const std::string name = unique;
  return std::stoull(name.substr(name.rfind('.') + 1));
}

class MainWindow : public test::TrayDesktopProgram {
 protected:
  // Started at kStart plus `seconds`.
  std::unique_ptr<test::Child> Start(const fs::path& program, int seconds = 30) {
    return StartAt(program, *FromSolarMoment(kStart) + std::chrono::seconds(seconds));
  }

  IniFile Settings() const { return IniFile(dir / "config" / "Zorvat.ini"); }

  // A copy whose settings are `config` and whose window opens on the Schedule page.
  fs::path InstallOnTheSchedulePage(const char* name, const char* config) {
    const fs::path program = Install(name);
    SetConfig(program.parent_path() / "Zorvat.dat", config);
    fs::create_directories(dir / "config");
    test::WriteFile(dir / "config" / "Zorvat.ini", "[Settings]\nActiveTab=1\n");
    return program;
  }

  // Into the list with the mouse, Insert for a new task: the editor's window, none when it did
  // not open.
  std::vector<std::string> NewTaskFromTheList(test::Child& running, const std::string& window) {
    test::RunToEnd({ZORVAT_TEST_XDOTOOL, "mousemove", "--window", window, "300", "250", "click", "1"});
    Keys(window, {"Insert"});
    std::vector<std::string> editor;
    WaitFor(running, [&] { return !(editor = Windows(kEditorCaption)).empty(); });
    return editor;
  }

  // In a new task's editor: "once", then `date` and `time` typed over those proposed. The caret
  // is left in the time.
  void TypeOnceAt(const std::string& editor, const std::string& date, const std::string& time) {
    Keys(editor, {"Tab", "space", "Tab"});
    TypeText(date);
    Keys(editor, {"Tab"});
    TypeText(time);
  }
};

TEST_F(MainWindow, ShownAtStartWithItsCaptionUnlessItStartsMinimized) {
  for (const bool minimized : {false, true}) {
    SCOPED_TRACE(minimized ? "minimized" : "shown");
    const fs::path program = Install(minimized ? "minimized" : "shown");
    SetConfig(program.parent_path() / "Zorvat.dat", std::string("ShowAbout = 0, RunMinimized = ") + (minimized ? "1" : "0"));
    const std::unique_ptr<test::Child> running = Start(program);
    Item();  // the tray icon is there either way, made with the window
    if (minimized) {
      std::this_thread::sleep_for(1500ms);
      EXPECT_TRUE(Windows(kCaption).empty()) << Report();
    } else {
      EXPECT_TRUE(WaitFor(*running, [] { return !Windows(kCaption).empty(); })) << Report();
    }
    running->Signal(SIGTERM);
    EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
    watcher_.Restart();
  }
}

TEST_F(MainWindow, TheTrayAsADesktopShellSeesIt) {
  const fs::path program = Install("tray");
  SetConfig(program.parent_path() / "Zorvat.dat", "ShowAbout = 0, RunMinimized = 1, Snooze = 60");
  const std::unique_ptr<test::Child> running = Start(program);
  test::StatusNotifierItemClient item = Item();
  EXPECT_EQ(item.ToolTip().title, "Zorvat");
  EXPECT_FALSE(item.IconPixmaps().empty());

  // A left click shows the window, a second hides it.
  item.Activate(0, 0);
  EXPECT_TRUE(WaitFor(*running, [] { return !Windows(kCaption).empty(); })) << Report();
  item.Activate(0, 0);
  EXPECT_TRUE(WaitFor(*running, [] { return Windows(kCaption).empty(); })) << Report();

  test::DbusMenuClient menu(item.Address().busName, item.Menu());
  const test::MenuItem root = menu.Layout();
  EXPECT_EQ(root.Labels(), (std::vector<std::string>{"تنظیمات", "زمان بندی جدید", "لیست زمان بندیها", "تاريخچه",
                                                     "تقويم", "اجرای عملیات", "-", "درباره ...", "خروج"}));
  EXPECT_EQ(menu.TextDirection(), "rtl");
  const test::MenuItem* actions = root.Find({"اجرای عملیات"});
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->Labels(), (std::vector<std::string>{"خاموش", "راه اندازی مجدد", "قفل", "انتظار", "هایبرنیت",
                                                         "خروج کاربر", "مانیتور خاموش", "ريبوت مودم"}));

  // The lock acts at once, without the warning window.
  menu.ClickPath({"اجرای عملیات", "قفل"});
  EXPECT_TRUE(WaitFor(*running, [&] { return logind_.Calls("LockSession").size() == 1; })) << Report();
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(Windows(kWarningCaption).empty());

  // The desktop shell restarted: the icon comes back.
  watcher_.Restart();
  test::StatusNotifierItemClient again = Item();
  // The list item shows the window on the Schedule page; the exit item ends the program, which
  // remembers that page.
  test::DbusMenuClient(again.Address().busName, again.Menu()).ClickPath({"لیست زمان بندیها"});
  EXPECT_TRUE(WaitFor(*running, [] { return !Windows(kCaption).empty(); })) << Report();
  test::DbusMenuClient(again.Address().busName, again.Menu()).ClickPath({"خروج"});
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
  EXPECT_EQ(Settings().ReadInteger("Settings", "ActiveTab", -1), 1);
  EXPECT_EQ(logind_.Calls("LockSession").size(), 1u);
}

// Started with the session before the panel: the window stays reachable, and the icon comes
// once the panel's tray host does, with its menu.
TEST_F(MainWindow, TheTrayIconAppearsWhenATrayHostComesAfterTheProgram) {
  watcher_.Stop();
  const fs::path program = Install("late-tray");
  SetConfig(program.parent_path() / "Zorvat.dat", "ShowAbout = 0, RunMinimized = 1");
  const std::unique_ptr<test::Child> running = Start(program);
  EXPECT_TRUE(WaitFor(*running, [] { return !Windows(kCaption).empty(); })) << "no tray: the window is shown\n"
                                                                             << Report();
  const std::uint64_t before = NewConnectionNumber();
  std::this_thread::sleep_for(3s);
  // Waiting for a host, the program asks the bus nothing: the bus tells it when one comes.
  EXPECT_EQ(NewConnectionNumber(), before + 1) << "the program connected to the bus while it waited\n" << Report();
  watcher_.Start();
  test::StatusNotifierItemClient item = Item();
  EXPECT_FALSE(item.IconPixmaps().empty());
  test::DbusMenuClient(item.Address().busName, item.Menu()).ClickPath({"خروج"});
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

TEST_F(MainWindow, TheEndOfTheSessionEndsTheProgramInOrder) {
  enum class End { Term, Interrupt, Shutdown };
  for (const End end : {End::Term, End::Interrupt, End::Shutdown}) {
    SCOPED_TRACE(static_cast<int>(end));
    const fs::path program = Install("end" + std::to_string(static_cast<int>(end)));
    SetConfig(program.parent_path() / "Zorvat.dat", "ShowAbout = 0");
    fs::create_directories(dir / "config");
    test::WriteFile(dir / "config" / "Zorvat.ini", "[Settings]\nActiveTab=2\n");
    const std::unique_ptr<test::Child> running = Start(program);
    ASSERT_TRUE(WaitFor(*running, [] { return !Windows(kCaption).empty(); })) << Report();
    // A shutdown waits for the program: it holds a delay lock until it has ended.
    ASSERT_TRUE(WaitFor(*running, [&] {
      for (const test::Inhibitor& inhibitor : logind_.Inhibitors()) {
        if (inhibitor.what == "shutdown" && inhibitor.mode == "delay") return true;
      }
      return false;
    })) << Report();
    if (end == End::Term) running->Signal(SIGTERM);
    if (end == End::Interrupt) running->Signal(SIGINT);
    if (end == End::Shutdown) logind_.EmitPrepareForShutdown(true);
    EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
    EXPECT_EQ(Settings().ReadInteger("Settings", "ActiveTab", -1), 2);
    EXPECT_FALSE(Settings().ReadString("Personal", "Name", "").empty());
    fs::remove(dir / "config" / "Zorvat.ini");
    watcher_.Restart();
  }
}

TEST_F(MainWindow, ATaskMadeInTheEditorRunsOnceInItsMinute) {
  const fs::path program = InstallOnTheSchedulePage("editor", "ShowAbout = 0");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const fs::path recorder = program.parent_path() / "record";
  const fs::path log = program.parent_path() / "ran.log";
  WriteRunRecorder(recorder);
  // A new task is due in the next minute: 09:59.
  const std::unique_ptr<test::Child> running = Start(program, 30);
  std::vector<std::string> window;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(window = Windows(kCaption)).empty(); })) << Report();

  const std::vector<std::string> editor = NewTaskFromTheList(*running, window.front());
  ASSERT_FALSE(editor.empty()) << Report();
  // Once; the date and time as proposed; "run a program", the last but one of the second column.
  Keys(editor.front(), {"Tab", "space", "Tab", "Tab", "Tab", "space", "Down", "Down", "Down", "Down", "Left", "Up", "Tab"});
  test::RunToEnd({ZORVAT_TEST_XDOTOOL, "type", "--delay", "20", recorder.string()});
  Keys(editor.front(), {"Tab", "Tab"});
  test::RunToEnd({ZORVAT_TEST_XDOTOOL, "type", "--delay", "20", "'" + log.string() + "'"});
  Keys(editor.front(), {"Return"});
  ASSERT_TRUE(WaitFor(*running, [] { return Windows(kEditorCaption).empty(); })) << Report();

  const auto stored = [&] {
    const Connection connection = Connection::OpenExisting(database.string());
    return connection.QueryValue("SELECT DueDate || ' ' || DueTime || ' ' || TaskType || ' ' || SchType || ' ' || "
                                 "ProgPath FROM Tasks");
  };
  EXPECT_EQ(stored(), Value(kStart.date + " 09:59 9 1 " + recorder.string()));

  SetProgramClock(*FromSolarMoment({kStart.date, "09:59"}));
  EXPECT_TRUE(WaitFor(*running, [&] { return test::ReadFile(log) == "ran\n"; })) << Report();
  SetProgramClock(*FromSolarMoment({kStart.date, "10:00"}) + 30s);
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(test::ReadFile(log), "ran\n");
  EXPECT_TRUE(WaitFor(*running, [&] { return stored().IsNull(); })) << "the one-time task's row stayed";
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

// The disk holding the user's database fills while the program runs: OK in the editor tells so
// and leaves the editor open with what was typed; with room again, OK saves it.
TEST_F(MainWindow, AFullDiskKeepsTheEditorOpenWithWhatWasTypedUntilThereIsRoom) {
  test::SmallDisk disk(dir / "data");
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a small file system needs root";
  const fs::path program = InstallInPrefix(dir / "prefix");
  const fs::path database = disk.Path() / "zorvat" / "Zorvat.dat";
  fs::create_directories(database.parent_path());
  test::CopyDeliveredDatabase(database);
  fs::permissions(database, fs::perms::owner_read | fs::perms::owner_write);
  SetConfig(database, "ShowAbout = 0");
  fs::create_directories(dir / "config");
  test::WriteFile(dir / "config" / "Zorvat.ini", "[Settings]\nActiveTab=1\n");
  const std::unique_ptr<test::Child> running = Start(program);
  std::vector<std::string> window;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(window = Windows(kCaption)).empty(); })) << Report();
  const std::vector<std::string> editor = NewTaskFromTheList(*running, window.front());
  ASSERT_FALSE(editor.empty()) << Report();
  disk.Fill();

  // Once, on a date and at a time typed; "lock", the fourth type; OK.
  TypeOnceAt(editor.front(), "1406/01/15", "23:45");
  Keys(editor.front(), {"Tab", "space", "Down", "Down", "Down", "Return"});
  std::vector<std::string> error;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(error = Windows("خطا")).empty(); })) << Report();
  EXPECT_FALSE(Windows(kEditorCaption).empty());
  const auto stored = [&] {
    const Connection connection = Connection::OpenExisting(database.string());
    return connection.QueryValue("SELECT DueDate || ' ' || DueTime || ' ' || TaskType || ' ' || SchType FROM Tasks");
  };
  EXPECT_TRUE(stored().IsNull());

  disk.Free();
  Keys(error.front(), {"Return"});
  ASSERT_TRUE(WaitFor(*running, [] { return Windows("خطا").empty(); })) << Report();
  Keys(editor.front(), {"Return"});
  ASSERT_TRUE(WaitFor(*running, [] { return Windows(kEditorCaption).empty(); })) << Report();
  EXPECT_EQ(stored(), Value("1406/01/15 23:45 4 1"));
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

TEST_F(MainWindow, ATaskTypedWithPersianAndArabicDigitsIsStoredInLatinOnesAndRuns) {
  const fs::path program = InstallOnTheSchedulePage("digits", "ShowAbout = 0, Snooze = 0");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  // The date from a Persian keyboard, the time from an Arabic one.
  const std::string date = "۱۴۰۶/۰۱/۱۵";
  const std::string time = "٢٣:٤٥";
  MapKeysFor(date + time);
  const std::unique_ptr<test::Child> running = Start(program);
  std::vector<std::string> window;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(window = Windows(kCaption)).empty(); })) << Report();

  const std::vector<std::string> editor = NewTaskFromTheList(*running, window.front());
  ASSERT_FALSE(editor.empty()) << Report();
  // Once; the date and the time typed over those proposed; "lock", the fourth type.
  TypeOnceAt(editor.front(), date, time);
  Keys(editor.front(), {"Tab", "space", "Down", "Down", "Down", "Return"});
  ASSERT_TRUE(WaitFor(*running, [] { return Windows(kEditorCaption).empty(); })) << Report();

  const Connection connection = Connection::OpenExisting(database.string());
  EXPECT_EQ(connection.QueryValue("SELECT DueDate || ' ' || DueTime || ' ' || TaskType || ' ' || SchType FROM Tasks"),
            Value("1406/01/15 23:45 4 1"));
  SetProgramClock(*FromSolarMoment({"1406/01/15", "23:45"}));
  EXPECT_TRUE(WaitFor(*running, [&] { return logind_.Calls("LockSession").size() == 1; })) << Report();
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

// Up and Down step the part of the date or the time under the caret, from the keyboard alone:
// two days on, a minute back.
TEST_F(MainWindow, UpAndDownStepTheDayAndTheMinuteTheCaretIsOn) {
  const fs::path program = InstallOnTheSchedulePage("stepping", "ShowAbout = 0, Snooze = 0");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const std::unique_ptr<test::Child> running = Start(program);
  std::vector<std::string> window;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(window = Windows(kCaption)).empty(); })) << Report();

  const std::vector<std::string> editor = NewTaskFromTheList(*running, window.front());
  ASSERT_FALSE(editor.empty()) << Report();
  // Once; a date and a time typed; back on the date, its day (the caret at the end) two up; on
  // the time, its minutes one down; then "lock", the fourth type.
  TypeOnceAt(editor.front(), "1406/12/28", "00:00");
  Keys(editor.front(), {"shift+Tab", "End", "Up", "Up", "Tab", "End", "Down"});
  Keys(editor.front(), {"Tab", "space", "Down", "Down", "Down", "Return"});
  ASSERT_TRUE(WaitFor(*running, [] { return Windows(kEditorCaption).empty(); })) << Report();

  // 1406 is no leap year: two days after Esfand 28 is the first of the next year. A minute
  // before midnight is 23:59 of the same day.
  const Connection connection = Connection::OpenExisting(database.string());
  EXPECT_EQ(connection.QueryValue("SELECT DueDate || ' ' || DueTime || ' ' || TaskType || ' ' || SchType FROM Tasks"),
            Value("1407/01/01 23:59 4 1"));
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

TEST_F(MainWindow, AWeeklyTaskMadeInTheEditorRunsInItsMinuteOnItsWeekdayAndNotTheDayBefore) {
  const fs::path program = InstallOnTheSchedulePage("weekly", "ShowAbout = 0, Snooze = 0");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  // kStart is a Saturday; the task is for Mondays at 10:30.
  const SolarMoment sunday{"1405/09/22", "10:30"};
  const SolarMoment monday{"1405/09/23", "10:30"};
  const std::unique_ptr<test::Child> running = Start(program);
  std::vector<std::string> window;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(window = Windows(kCaption)).empty(); })) << Report();

  const std::vector<std::string> editor = NewTaskFromTheList(*running, window.front());
  ASSERT_FALSE(editor.empty()) << Report();
  // Once for now, the time typed over the one proposed, and "lock", the fourth type.
  Keys(editor.front(), {"Tab", "space", "Tab", "Tab", "ctrl+a"});
  TypeText("10:30");
  Keys(editor.front(), {"Tab", "space", "Down", "Down", "Down"});
  // Back to the repeat: weekly, the item under "once", comes with the task's own day, Saturday,
  // checked; that box is cleared and Monday's, two boxes further, checked.
  Keys(editor.front(), {"shift+Tab", "shift+Tab", "shift+Tab", "Down", "Tab", "Tab", "space", "Tab", "Tab", "space",
                        "Return"});
  ASSERT_TRUE(WaitFor(*running, [] { return Windows(kEditorCaption).empty(); })) << Report();

  const auto stored = [&] {
    const Connection connection = Connection::OpenExisting(database.string());
    return connection.QueryValue("SELECT DueDate || ' ' || DueTime || ' ' || TaskType || ' ' || SchType || ' ' || "
                                 "WeekDays || ' ' || RepeatEvery FROM Tasks");
  };
  ASSERT_EQ(stored(), Value(kStart.date + " 10:30 4 5 4 1")) << Report();

  // Its minute on the day before goes by without the lock.
  SetProgramClock(*FromSolarMoment(sunday));
  std::this_thread::sleep_for(3s);
  SetProgramClock(*FromSolarMoment(sunday) + 40s);
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(logind_.Calls("LockSession").empty()) << Report();
  // On Monday, in its minute, it locks once, and stays for the next Monday.
  SetProgramClock(*FromSolarMoment(monday));
  EXPECT_TRUE(WaitFor(*running, [&] { return logind_.Calls("LockSession").size() == 1; })) << Report();
  SetProgramClock(*FromSolarMoment(monday) + 90s);
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(logind_.Calls("LockSession").size(), 1u);
  EXPECT_EQ(stored(), Value(kStart.date + " 10:30 4 5 4 1"));
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

}  // namespace
}  // namespace zorvat

namespace zorvat {
namespace {

TEST_F(MainWindow, TheTraysAboutItemShowsTheAboutWindowUntilTheUserClosesIt) {
  const fs::path program = Install("about");
  test::ZorvatProcess::InstallHelp(program);
  SetConfig(program.parent_path() / "Zorvat.dat", "ShowAbout = 0, RunMinimized = 1");
  const std::unique_ptr<test::Child> running = Start(program);
  test::StatusNotifierItemClient item = Item();
  test::DbusMenuClient(item.Address().busName, item.Menu()).ClickPath({"درباره ..."});
  std::vector<std::string> about;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(about = Windows(test::kAboutCaption)).empty(); })) << Report();
  // Its help button's topic, from the keyboard: F1 opens the general topic over it.
  Keys(about.front(), {"F1"});
  std::vector<std::string> help;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(help = Windows("راهنمای زروات")).empty(); })) << Report();
  Keys(help.front(), {"Escape"});
  EXPECT_TRUE(WaitFor(*running, [] { return Windows("راهنمای زروات").empty(); })) << Report();
  Keys(about.front(), {"Escape"});
  EXPECT_TRUE(WaitFor(*running, [] { return Windows(test::kAboutCaption).empty(); })) << Report();
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

// A program run and a lock the system refuses, both in their minute: the history window from
// the tray shows them with their results beside what was recorded before, and saves them.
TEST_F(MainWindow, TheTraysHistoryItemShowsARunPerformedAndAFailedOneAndSavesThem) {
  const fs::path program = Install("history");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const fs::path recorder = program.parent_path() / "record";
  const fs::path log = program.parent_path() / "ran.log";
  WriteRunRecorder(recorder);
  SetConfig(database, "ShowAbout = 0, RunMinimized = 1, Snooze = 0");
  const SolarMoment due{kStart.date, "09:59"};
  test::InsertTasks(database, {{1, due.date, due.clock, Action::RunProgram, Repeat::Once, recorder.string(),
                                "'" + log.string() + "'"},
                               {2, due.date, due.clock, Action::Lock, Repeat::Daily, "", ""}});
  logind_.SetError("LockSession", "s", "org.freedesktop.login1.NoSuchSession", "No session for the test");
  const auto start = *FromSolarMoment(kStart);
  {
    const Connection connection = Connection::OpenExisting(database.string());
    ManualClock clock{start};
    History(connection, clock)
        .Record({2, "قفل كردن سيستم", CodeOf(Action::Lock), HistoryResult::Cancelled, "", start - 24h});
  }
  const auto stored = [&] {
    const Connection connection = Connection::OpenExisting(database.string());
    // The starting program holds the file for a moment while it changes its journal.
    connection.Execute("PRAGMA busy_timeout = 2000");
    ManualClock clock{start};
    return History(connection, clock).Read();
  };
  // Time enough to start on a loaded machine: a one-time task whose minute has begun before the
  // program is up is missed, not run.
  const std::unique_ptr<test::Child> running = StartAt(program, *FromSolarMoment(due) - 12s);
  ASSERT_TRUE(WaitFor(*running, [&] { return stored().size() == 3; })) << Report();
  // The refused lock's box, captioned with the program's title, answered first: keys meant for
  // the history window must not reach it.
  std::vector<std::string> failed;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(failed = Windows("Zorvat")).empty(); })) << Report();
  Keys(failed.front(), {"Return"});
  ASSERT_TRUE(WaitFor(*running, [] { return Windows("Zorvat").empty(); })) << Report();

  test::StatusNotifierItemClient item = Item();
  test::DbusMenuClient(item.Address().busName, item.Menu()).ClickPath({"تاريخچه"});
  std::vector<std::string> window;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(window = Windows("تاريخچه")).empty(); })) << Report();
  // From the task filter past the result filter and the list to "save", then the file's name.
  Keys(window.front(), {"Tab", "Tab", "Tab", "space"});
  std::vector<std::string> save;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(save = Windows("ذخيره تاريخچه")).empty(); })) << Report();
  const fs::path saved = dir / "saved-history.csv";
  Keys(save.front(), {"ctrl+a"});
  TypeText(saved.string());
  Keys(save.front(), {"Return"});
  ASSERT_TRUE(WaitFor(*running, [&] { return fs::exists(saved); })) << Report();

  // Every row, newest first, as the table holds them: the two runs with their results.
  const std::vector<HistoryRecord> rows = stored();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.back().result, HistoryResult::Cancelled);
  std::vector<std::pair<std::int32_t, HistoryResult>> runs{{rows[0].taskId, rows[0].result},
                                                          {rows[1].taskId, rows[1].result}};
  std::sort(runs.begin(), runs.end());
  EXPECT_EQ(runs, (std::vector<std::pair<std::int32_t, HistoryResult>>{{1, HistoryResult::Performed},
                                                                      {2, HistoryResult::Failed}}));
  const std::string csv = test::ReadFile(saved);
  EXPECT_EQ(csv, HistoryCsv(rows));
  for (const HistoryResult result : {HistoryResult::Performed, HistoryResult::Failed}) {
    EXPECT_NE(csv.find(HistoryResultCaption(result)), std::string::npos) << HistoryResultCaption(result);
  }
  EXPECT_NE(csv.find("No session for the test"), std::string::npos) << csv;
  EXPECT_EQ(test::ReadFile(log), "ran\n");

  Keys(window.front(), {"Escape"});
  EXPECT_TRUE(WaitFor(*running, [] { return Windows("تاريخچه").empty(); })) << Report();
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

// A weekly task on Wednesdays and Thursdays that skips holidays: in the calendar window from the
// tray, Tasua and Ashura (1405/04/03 and 04, a Wednesday and a Thursday) have no run, and the
// Friday after them has the one they moved to; Enter on it edits the task.
TEST_F(MainWindow, TheTraysCalendarShowsAWeeklyRunMovedOffTheHolidays) {
  // A copy as it is delivered: the holidays file beside the program.
  const fs::path program = Install("calendar");
  fs::copy_file(fs::path(GetExeDir()) / "holidays.txt", program.parent_path() / "holidays.txt");
  SetConfig(program.parent_path() / "Zorvat.dat", "ShowAbout = 0, RunMinimized = 1, Snooze = 0");
  // A Wednesday, noon.
  const std::unique_ptr<test::Child> running = StartAt(program, *FromSolarMoment({"1405/03/20", "12:00"}));
  test::StatusNotifierItemClient item = Item();
  ASSERT_EQ(RunCommand(program, "add shutdown --date 1405/03/20 --time 22:00 --weekly wed,thu --skip-holidays"), 0)
      << Said(program);
  test::DbusMenuClient(item.Address().busName, item.Menu()).ClickPath({"تقويم"});
  std::vector<std::string> window;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(window = Windows("تقويم")).empty(); })) << Report();
  // The month has the keys: a month on to 04/20, two weeks back, then day by day to the right
  // (the day before) to 04/05, 04/04 and 04/03.
  Keys(window.front(), {"Next", "Up", "Up", "Right", "Right", "Right"});
  const fs::path shot = fs::path(ZORVAT_TEST_SCREENS) / "x11-calendar.png";
  test::RunToEnd({"import", "-window", window.front(), shot.string()});
  // Into the day's runs and Enter: the editor opens only on a day with a run.
  const auto editsARun = [&] {
    Keys(window.front(), {"Tab", "Return"});
    const bool edits = WaitFor(
        *running, [] { return !Windows(kEditorCaption).empty(); }, 3s);
    if (edits) Keys(Windows(kEditorCaption).front(), {"Escape"});
    EXPECT_TRUE(WaitFor(*running, [] { return Windows(kEditorCaption).empty(); })) << Report();
    Keys(window.front(), {"shift+Tab"});
    return edits;
  };
  EXPECT_FALSE(editsARun()) << "1405/04/03";
  Keys(window.front(), {"Left"});
  EXPECT_FALSE(editsARun()) << "1405/04/04";
  Keys(window.front(), {"Left"});
  EXPECT_TRUE(editsARun()) << "1405/04/05";
  Keys(window.front(), {"Escape"});
  EXPECT_TRUE(WaitFor(*running, [] { return Windows("تقويم").empty(); })) << Report();
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

}  // namespace
}  // namespace zorvat
