// The real program runs its tasks: "run program" tasks due in the next minute start a small
// recorder inside that minute, once each; the daily row stays and the one-time row goes. The
// program's clock is shifted with libfaketime so the minute begins a few seconds after start.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <sstream>

#include "core/scheduler/occurrence.h"
#include "core/store/sqlite.h"
#include "support/zorvat_process.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kTimeout;

constexpr const char* kFakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

class TasksRun : public test::ZorvatProcess {
 protected:
  // This process's clock reads Tehran's local time too.
  test::ScopedEnv FTz{"TZ", "Asia/Tehran"};
  void SetUp() override {
    ZorvatProcess::SetUp();
    tzset();
  }
  void TearDown() override { tzset(); }

  // The program's environment, its clock (and its children's) showing `start` now.
  std::vector<std::string> ShiftedEnvironment(std::chrono::system_clock::time_point start) const {
    std::vector<std::string> env;
    for (const std::string& entry : Environment()) {
      if (entry.rfind("TZ=", 0) != 0 && entry.rfind("ASAN_OPTIONS=", 0) != 0) env.push_back(entry);
    }
    const auto offset = std::chrono::duration_cast<std::chrono::seconds>(start - std::chrono::system_clock::now());
    env.push_back("TZ=Asia/Tehran");
    env.push_back(std::string("LD_PRELOAD=") + kFakeTimeLibrary);
    env.push_back("FAKETIME=" + std::to_string(offset.count()));
    env.push_back("DONT_FAKE_MONOTONIC=1");
    // The sanitizer runtime would refuse a library loaded before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
    return env;
  }

  static std::vector<std::int64_t> StoredIds(const fs::path& program) {
    const Connection database = Connection::OpenExisting((program.parent_path() / "Zorvat.dat").string());
    Statement rows = database.Prepare("SELECT TaskID FROM Tasks ORDER BY TaskID");
    std::vector<std::int64_t> ids;
    while (rows.Step()) ids.push_back(rows.Column(0).AsInteger());
    return ids;
  }
};

TEST_F(TasksRun, RunProgramTasksRunInTheirMinuteOnce) {
  ASSERT_TRUE(fs::exists(kFakeTimeLibrary));
  const fs::path program = Install("tasks");
  const fs::path recorder = program.parent_path() / "record";
  const fs::path log = program.parent_path() / "ran.log";
  test::WriteFile(recorder, "#!/bin/sh\necho \"$2 $(date +%s)\" >> \"$1\"\n");
  fs::permissions(recorder, fs::perms::owner_all);

  const SolarMoment due{"1405/09/21", "10:00"};
  const auto minute = *FromSolarMoment(due);
  {
    const Connection database = Connection::OpenExisting((program.parent_path() / "Zorvat.dat").string());
    Statement insert = database.Prepare("INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType, ProgPath, ProgParam) "
                                    "VALUES (?, ?, ?, 9, ?, ?, ?)");
    for (const auto& [id, sch, label] : {std::tuple{1, 2, "daily"}, std::tuple{2, 1, "once"}}) {
      insert.Reset();
      insert.Bind(1, Value(id));
      insert.Bind(2, Value(due.date));
      insert.Bind(3, Value(due.clock));
      insert.Bind(4, Value(sch));
      insert.Bind(5, Value(recorder.string()));
      insert.Bind(6, Value("'" + log.string() + "' " + label));
      insert.Step();
    }
  }
  test::Child running(program, ShiftedEnvironment(minute - 4s), program.string() + ".stderr");
  // Both ran once the log has two lines; a few seconds more show that nothing runs twice.
  const auto lines = [&] {
    std::istringstream in(test::ReadFile(log));
    std::vector<std::pair<std::string, long>> entries;
    std::string label;
    long at = 0;
    while (in >> label >> at) entries.emplace_back(label, at);
    return entries;
  };
  for (const auto end = std::chrono::steady_clock::now() + kTimeout;
       lines().size() < 2 && std::chrono::steady_clock::now() < end && !running.Exit(0ms);) {
    std::this_thread::sleep_for(50ms);
  }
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

  EXPECT_EQ(StoredIds(program), std::vector<std::int64_t>{1});
}

// The program tells the user what did not happen: a one-time task whose moment went by while
// it was closed (its row goes, as before, but not silently), and an action the system could not
// perform (its one-time row stays). The boxes wait for nobody; standard error has them too.
TEST_F(TasksRun, MissedAndFailedTasksAreTold) {
  ASSERT_TRUE(fs::exists(kFakeTimeLibrary));
  const fs::path program = Install("told");
  const SolarMoment due{"1405/09/21", "10:00"};
  const auto minute = *FromSolarMoment(due);
  {
    const Connection database = Connection::OpenExisting((program.parent_path() / "Zorvat.dat").string());
    Statement insert = database.Prepare(
        "INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType, ProgPath) VALUES (?, ?, ?, 9, 1, ?)");
    for (const auto& [id, date, path] : {std::tuple{1, "1405/09/20", "no-such-program-missed"},
                                         std::tuple{2, "1405/09/21", "no-such-program-failed"}}) {
      insert.Reset();
      insert.Bind(1, Value(id));
      insert.Bind(2, Value(date));
      insert.Bind(3, Value(due.clock));
      insert.Bind(4, Value(path));
      insert.Step();
    }
  }
  const fs::path errors = program.string() + ".stderr";
  test::Child running(program, ShiftedEnvironment(minute - 3s), errors);
  const std::string failed = "فعاليت مورد نظر انجام نشد";
  for (const auto end = std::chrono::steady_clock::now() + kTimeout;
       test::ReadFile(errors).find(failed) == std::string::npos && std::chrono::steady_clock::now() < end &&
       !running.Exit(0ms);) {
    std::this_thread::sleep_for(50ms);
  }
  running.Signal(SIGTERM);
  const std::optional<int> code = running.Exit(kTimeout);
  const std::string said = test::ReadFile(errors);
  EXPECT_EQ(code, 0) << said;
  const std::size_t missed = said.find("زمان اين برنامه ها");
  ASSERT_NE(missed, std::string::npos) << said;
  EXPECT_NE(said.find("no-such-program-missed", missed), std::string::npos) << said;
  const std::size_t failure = said.find(failed);
  ASSERT_NE(failure, std::string::npos) << said;
  EXPECT_NE(said.find("no-such-program-failed", failure), std::string::npos) << said;
  EXPECT_EQ(StoredIds(program), std::vector<std::int64_t>{2});
}

}  // namespace
}  // namespace zorvat
