// The real program runs its tasks: "run program" tasks due in the next minute start a small
// recorder inside that minute, once each; the daily row stays and the one-time row goes. The
// minute begins a few seconds after start: the program's clock is shifted with libfaketime, or
// the real clock runs in a zone whose offset from UTC carries seconds, so the program sleeps on
// the kernel's clock until the minute.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <sstream>

#include "core/task/occurrence.h"
#include "core/store/schema_upgrade.h"
#include "core/store/sqlite.h"
#include "support/old_database.h"
#include "support/task_rows.h"
#include "support/zorvat_process.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kTimeout;

using test::kFakeTimeLibrary;

// The clock the program reads: its own shifted by libfaketime, or the machine's.
struct ClockCase {
  const char* name;
  bool faked;
};

void PrintTo(const ClockCase& c, std::ostream* out) { *out << c.name; }

// Tehran's offset and as many seconds more as make a local minute begin `lead` from now.
std::string ZoneWhoseMinuteBeginsIn(std::chrono::seconds lead) {
  const std::time_t minute = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + lead);
  const long offset = 3 * 3600 + 30 * 60;
  const long extra = (60 - (minute + offset) % 60) % 60;
  return "<+0330>-3:30:" + std::string(extra < 10 ? "0" : "") + std::to_string(extra);
}

class TasksRun : public test::ZorvatProcess, public testing::WithParamInterface<ClockCase> {
 protected:
  // This process's clock reads the program's local time too.
  test::ScopedEnv tz_{"TZ", GetParam().faked ? "Asia/Tehran" : ZoneWhoseMinuteBeginsIn(6s).c_str()};
  void SetUp() override {
    ZorvatProcess::SetUp();
    tzset();
  }
  void TearDown() override { tzset(); }

  // The program's environment, its clock (and its children's) showing `start` now.
  std::vector<std::string> ShiftedEnvironment(std::chrono::system_clock::time_point start) const {
    const auto offset = std::chrono::duration_cast<std::chrono::seconds>(start - std::chrono::system_clock::now());
    return FakedTimeEnvironment({"FAKETIME=" + std::to_string(offset.count())});
  }
};

TEST_P(TasksRun, RunProgramTasksRunInTheirMinuteOnce) {
  ASSERT_TRUE(fs::exists(kFakeTimeLibrary));
  const fs::path program = Install("tasks");
  const fs::path recorder = program.parent_path() / "record";
  const fs::path log = program.parent_path() / "ran.log";
  test::WriteFile(recorder, "#!/bin/sh\necho \"$2 $(date +%s)\" >> \"$1\"\n");
  fs::permissions(recorder, fs::perms::owner_all);

  // The zone's next minute is a few seconds off: the one under way half a minute from now.
  const auto minute = GetParam().faked ? *FromSolarMoment({"1405/09/21", "10:00"})
                                       : *FromSolarMoment(ToSolarMoment(std::chrono::system_clock::now() + 30s));
  const SolarMoment due = ToSolarMoment(minute);
  test::InsertTasks(
      program.parent_path() / "Zorvat.dat",
      {{1, due.date, due.clock, Action::RunProgram, Repeat::Daily, recorder.string(), "'" + log.string() + "' daily"},
       {2, due.date, due.clock, Action::RunProgram, Repeat::Once, recorder.string(), "'" + log.string() + "' once"}});
  // Started early enough that even a sanitizer build on a busy machine has opened its tasks
  // before their minute (a task found past its minute is missed, not run).
  test::Child running(program, GetParam().faked ? ShiftedEnvironment(minute - 12s) : Environment(),
                      program.string() + ".stderr");
  // Both ran once the log has two lines; a few seconds more show that nothing runs twice.
  const auto lines = [&] {
    std::istringstream in(test::ReadFile(log));
    std::vector<std::pair<std::string, long>> entries;
    std::string label;
    long at = 0;
    while (in >> label >> at) entries.emplace_back(label, at);
    return entries;
  };
  WaitFor(running, [&] { return lines().size() >= 2; });
  std::this_thread::sleep_for(3s);
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Exit(kTimeout), 0) << test::ReadFile(program.string() + ".stderr");

  auto entries = lines();
  std::sort(entries.begin(), entries.end());
  ASSERT_EQ(entries.size(), 2u) << test::ReadFile(log) << test::ReadFile(program.string() + ".stderr");
  const long first = std::chrono::system_clock::to_time_t(minute);
  for (const auto& [label, at] : entries) {
    EXPECT_GE(at, first) << label;
    EXPECT_LT(at, first + 60) << label;
  }
  EXPECT_EQ(entries[0].first, "daily");
  EXPECT_EQ(entries[1].first, "once");

  EXPECT_EQ(test::StoredTaskIds(program.parent_path() / "Zorvat.dat"), std::vector<std::int64_t>{1});
}

// A database of the first schema, as an earlier version of the program left it, is upgraded
// at start; its task runs in its minute as it always did.
TEST_P(TasksRun, AnOlderDatabasesTaskRunsAfterTheUpgrade) {
  const fs::path program = Install("older");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const fs::path recorder = program.parent_path() / "record";
  const fs::path log = program.parent_path() / "ran.log";
  test::WriteFile(recorder, "#!/bin/sh\necho \"$2 $(date +%s)\" >> \"$1\"\n");
  fs::permissions(recorder, fs::perms::owner_all);
  fs::remove(database);
  test::MakeVersion0Database(database);
  const auto minute = GetParam().faked ? *FromSolarMoment({"1405/09/21", "10:00"})
                                       : *FromSolarMoment(ToSolarMoment(std::chrono::system_clock::now() + 30s));
  const SolarMoment due = ToSolarMoment(minute);
  test::InsertTasks(database, {{3, due.date, due.clock, Action::RunProgram, Repeat::Daily, recorder.string(),
                                "'" + log.string() + "' daily"}});

  test::Child running(program, GetParam().faked ? ShiftedEnvironment(minute - 12s) : Environment(),
                      program.string() + ".stderr");
  WaitFor(running, [&] { return !test::ReadFile(log).empty(); });
  std::this_thread::sleep_for(2s);
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Exit(kTimeout), 0) << test::ReadFile(program.string() + ".stderr");

  std::istringstream in(test::ReadFile(log));
  std::string label;
  long at = 0;
  ASSERT_TRUE(in >> label >> at) << test::ReadFile(program.string() + ".stderr");
  EXPECT_EQ(label, "daily");
  EXPECT_GE(at, std::chrono::system_clock::to_time_t(minute));
  EXPECT_LT(at, std::chrono::system_clock::to_time_t(minute) + 60);
  EXPECT_FALSE(in >> label) << "ran more than once";
  const Connection stored = Connection::OpenExisting(database.string());
  EXPECT_EQ(stored.QueryValue("PRAGMA user_version"), Value(kSchemaVersion));
  EXPECT_EQ(stored.QueryValue("SELECT TaskID || ' ' || SchType || ' ' || RepeatEvery FROM Tasks"), Value("3 2 1"));
}

// Tasks whose rows hold a postponed moment, as a run put off before the program last ended left
// them: each runs once in that minute, though its own minute has gone by; the daily row stays
// without the moment and the one-time row goes.
class PostponedRun : public test::ZorvatProcess {
 protected:
  test::ScopedEnv tz_{"TZ", "Asia/Tehran"};
  void SetUp() override {
    ZorvatProcess::SetUp();
    tzset();
  }
  void TearDown() override { tzset(); }
};

TEST_F(PostponedRun, AStoredPostponementRunsAtItsMinuteAfterAStart) {
  ASSERT_TRUE(fs::exists(kFakeTimeLibrary));
  const fs::path program = Install("postponed");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const fs::path recorder = program.parent_path() / "record";
  const fs::path log = program.parent_path() / "ran.log";
  test::WriteFile(recorder, "#!/bin/sh\necho \"$2 $(date +%s)\" >> \"$1\"\n");
  fs::permissions(recorder, fs::perms::owner_all);
  const auto minute = *FromSolarMoment({"1405/09/21", "10:00"});
  const std::string logged = "'" + log.string() + "'";
  test::InsertTasks(
      database, {{1, "1405/09/21", "09:50", Action::RunProgram, Repeat::Daily, recorder.string(), logged + " daily"},
                 {2, "1405/09/21", "09:50", Action::RunProgram, Repeat::Once, recorder.string(), logged + " once"}});
  {
    const Connection connection = Connection::OpenExisting(database.string());
    Statement postpone = connection.Prepare("UPDATE Tasks SET PostponedTo = ?");
    postpone.Bind(1, Value(std::chrono::duration_cast<std::chrono::seconds>(minute.time_since_epoch()).count()));
    postpone.Step();
  }
  const auto offset = std::chrono::duration_cast<std::chrono::seconds>(minute - 12s - std::chrono::system_clock::now());
  test::Child running(program, FakedTimeEnvironment({"FAKETIME=" + std::to_string(offset.count())}),
                      program.string() + ".stderr");
  const auto report = [&] { return test::ReadFile(program.string() + ".stderr"); };
  const auto lines = [&] {
    std::istringstream in(test::ReadFile(log));
    std::vector<std::pair<std::string, long>> entries;
    std::string label;
    long at = 0;
    while (in >> label >> at) entries.emplace_back(label, at);
    return entries;
  };
  WaitFor(running, [&] { return lines().size() >= 2; });
  const auto cleared = [&] {
    return Connection::OpenExisting(database.string())
        .QueryValue("SELECT count(*) FROM Tasks WHERE PostponedTo IS NOT NULL");
  };
  EXPECT_TRUE(WaitFor(running, [&] { return cleared() == Value(0); })) << report();
  std::this_thread::sleep_for(2s);
  running.Signal(SIGTERM);
  EXPECT_EQ(running.Exit(kTimeout), 0) << report();

  auto entries = lines();
  std::sort(entries.begin(), entries.end());
  ASSERT_EQ(entries.size(), 2u) << test::ReadFile(log) << report();
  const long first = std::chrono::system_clock::to_time_t(minute);
  for (const auto& [label, at] : entries) {
    EXPECT_GE(at, first) << label;
    EXPECT_LT(at, first + 60) << label;
  }
  EXPECT_EQ(entries[0].first, "daily");
  EXPECT_EQ(entries[1].first, "once");
  EXPECT_EQ(test::StoredTaskIds(database), std::vector<std::int64_t>{1});
  EXPECT_EQ(cleared(), Value(0));
}

INSTANTIATE_TEST_SUITE_P(Clocks, TasksRun, testing::Values(ClockCase{"Faked", true}, ClockCase{"Real", false}),
                         [](const testing::TestParamInfo<ClockCase>& param) { return param.param.name; });

}  // namespace
}  // namespace zorvat
