// The warning window in the real program, on an X server of the test's own: before a lock
// task's minute the window appears, it closes by itself at the due second or on Esc, and the
// program goes on running its tasks. logind is python-dbusmock's on a private system bus. The
// program's clock is shifted with libfaketime through a file the test rewrites, so the next
// task's minute comes without waiting for it.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>

#include "core/scheduler/occurrence.h"
#include "core/store/sqlite.h"
#include "support/child_process.h"
#include "support/private_bus.h"
#include "support/zorvat_process.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kTimeout;
using time_point = std::chrono::system_clock::time_point;

constexpr const char* kFakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
const std::string kWarningCaption = "تعويق";
constexpr int kSnooze = 5;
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

class WarningWindow : public test::ZorvatProcess, public testing::WithParamInterface<WarningCase> {
 protected:
  void SetUp() override {
    ZorvatProcess::SetUp();
    tzset();
  }
  void TearDown() override { tzset(); }

  // The program's clock, and its children's, reads `now` from this moment on (within libfaketime's
  // one-second cache).
  void SetProgramClock(time_point now) {
    FOffset = std::chrono::duration_cast<std::chrono::seconds>(now - std::chrono::system_clock::now());
    const auto seconds = FOffset.count();
    test::WriteFile(dir / "faketime", (seconds >= 0 ? "+" : "") + std::to_string(seconds) + "s\n");
  }
  // When the program's clock reads `moment`.
  time_point RealTime(time_point moment) const { return moment - FOffset; }

  std::vector<std::string> ProgramEnvironment() const {
    std::vector<std::string> env;
    for (const std::string& entry : Environment()) {
      if (entry.rfind("TZ=", 0) != 0 && entry.rfind("ASAN_OPTIONS=", 0) != 0 &&
          entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) {
        env.push_back(entry);
      }
    }
    env.push_back("TZ=Asia/Tehran");
    env.push_back("DISPLAY=" + FX.Display());
    env.push_back("QT_QPA_PLATFORM=xcb");
    // Never the desktop's session bus of whoever runs the tests.
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-session-bus").string());
    env.push_back(std::string("LD_PRELOAD=") + kFakeTimeLibrary);
    env.push_back("FAKETIME_TIMESTAMP_FILE=" + (dir / "faketime").string());
    env.push_back("FAKETIME_CACHE_DURATION=1");
    env.push_back("DONT_FAKE_MONOTONIC=1");
    // The sanitizer runtime would refuse a library loaded before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
    return env;
  }

  // The warning windows on the screen now.
  std::vector<std::string> ShownWarnings() const {
    std::istringstream ids(
        test::OutputOf({ZORVAT_TEST_XDOTOOL, "search", "--onlyvisible", "--name", "^" + kWarningCaption + "$"}));
    std::vector<std::string> found;
    for (std::string id; ids >> id;) found.push_back(id);
    return found;
  }

  // True once `done` holds; false when `running` ends or the time-out passes first.
  static bool WaitFor(test::Child& running, const std::function<bool()>& done) {
    for (const auto end = std::chrono::steady_clock::now() + kTimeout; std::chrono::steady_clock::now() < end;) {
      if (done()) return true;
      if (running.Exit(0ms)) return false;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  void AddTasks(const fs::path& database, const fs::path& recorder, const fs::path& log) const {
    const Connection connection = Connection::OpenExisting(database.string());
    Statement snooze = connection.Prepare("UPDATE Config SET Snooze = ?");
    snooze.Bind(1, Value(kSnooze));
    snooze.Step();
    Statement insert = connection.Prepare(
        "INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType, ProgPath, ProgParam, Active) "
        "VALUES (?, ?, ?, ?, 2, ?, ?, 1)");
    const auto add = [&](int id, const SolarMoment& due, int type, const std::string& path, const std::string& param) {
      insert.Reset();
      insert.Bind(1, Value(id));
      insert.Bind(2, Value(due.date));
      insert.Bind(3, Value(due.clock));
      insert.Bind(4, Value(type));
      insert.Bind(5, Value(path));
      insert.Bind(6, Value(param));
      insert.Step();
    };
    add(1, kLockDue, ttLock, "", "");
    add(2, kProgramDue, ttRunProgram, recorder.string(), "'" + log.string() + "'");
  }

  // This process's clock reads Tehran's local time too.
  test::ScopedEnv FTz{"TZ", "Asia/Tehran"};
  test::XServer FX;
  test::ScopedEnv FDisplay{"DISPLAY", FX.Display().c_str()};
  test::PrivateSystemBus FBus;
  test::LogindMock FLogind;
  std::chrono::seconds FOffset{0};
};

TEST_P(WarningWindow, ClosingItLeavesTheProgramRunningItsTasks) {
  const WarningCase& c = GetParam();
  ASSERT_TRUE(fs::exists(kFakeTimeLibrary));
  const fs::path program = Install("warning");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const fs::path recorder = program.parent_path() / "record";
  const fs::path log = program.parent_path() / "ran.log";
  test::WriteFile(recorder, "#!/bin/sh\necho ran >> \"$1\"\n");
  fs::permissions(recorder, fs::perms::owner_all);
  AddTasks(database, recorder, log);
  const fs::path errors = program.string() + ".stderr";
  const auto report = [&] { return test::ReadFile(errors); };

  const time_point lockMinute = *FromSolarMoment(kLockDue);
  SetProgramClock(lockMinute - std::chrono::seconds(kSnooze + 3));
  test::Child running(program, ProgramEnvironment(), errors);

  std::vector<std::string> shown;
  ASSERT_TRUE(WaitFor(running, [&] { return !(shown = ShownWarnings()).empty(); })) << report();
  ASSERT_EQ(shown.size(), 1u);
  if (c.escape) {
    // There is no window manager: the window gets the focus directly.
    test::RunToEnd({ZORVAT_TEST_XDOTOOL, "windowfocus", "--sync", shown.front()});
    test::RunToEnd({ZORVAT_TEST_XDOTOOL, "key", "Escape"});
  }
  ASSERT_TRUE(WaitFor(running, [&] { return ShownWarnings().empty(); })) << report();
  if (!c.escape) {
    // Not before its last second began.
    EXPECT_GE(std::chrono::system_clock::now(), RealTime(lockMinute) - 1s);
  }
  if (c.locks > 0) {
    EXPECT_TRUE(WaitFor(running, [&] { return FLogind.Calls("LockSession").size() >= c.locks; })) << report();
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

  EXPECT_EQ(FLogind.Calls("LockSession"), std::vector<std::vector<std::string>>(c.locks, {"auto"}));
  EXPECT_EQ(Connection::OpenExisting(database.string()).QueryValue("SELECT Active FROM Tasks WHERE TaskID = 1"),
            Value(c.active));
}

INSTANTIATE_TEST_SUITE_P(Closes, WarningWindow,
                         testing::Values(WarningCase{"ByItselfAtTheDueSecond", false, 1, 1},
                                         WarningCase{"OnEscape", true, 0, 0}),
                         [](const testing::TestParamInfo<WarningCase>& param) { return param.param.name; });

}  // namespace
}  // namespace zorvat
