// Runners made by the scheduler for the data module, on a real database file: a one-time task
// that fires or lies in the past takes its row with it, nothing else does.

#include "core/scheduler/scheduled_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "core/store/sqlite.h"
#include "fakes/queued_main_thread.h"
#include "support/delivered_database.h"
#include "support/old_database.h"
#include "support/task_rows.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using std::chrono::seconds;
using time_point = std::chrono::system_clock::time_point;

// The optional from FromSolarMoment is dereferenced, so callers must pass a valid date and clock.
time_point At(const char* date, const char* clock, int second = 0) {
  return *FromSolarMoment({date, clock}) + seconds(second);
}

class ScheduledRunnerTest : public testing::Test {
 protected:
  // tzset makes the TZ that tz_ has already set take effect. Each test then gets its own copy of
  // the delivered database at path_.
  ScheduledRunnerTest() {
    tzset();
    test::CopyDeliveredDatabase(path_);
  }
  ~ScheduledRunnerTest() override { tzset(); }

  // The module shares the fixture's manual clock and runner factory, and fails the test on any
  // exception it reports. module_ keeps the newest module so that taskEnded can reach its dataset.
  std::unique_ptr<DataModule> Start() {
    auto module = std::make_unique<DataModule>(
        DataModuleServices{clock_, factory_, path_.string(), {}, [](const std::exception& e) { FAIL() << e.what(); }});
    module_ = module.get();
    return module;
  }

  // Deletion runs on whichever thread calls taskEnded. A false result or an exception puts the
  // task in deferred_, so a test can retry with DeleteTaskRow later. The exception's text is kept
  // in deleteErrors_.
  SchedulerServices Services() {
    SchedulerServices services;
    // Actions due in the same second run on workers side by side.
    services.systemAction = [this](const Task& task) {
      // The mutex guards ran_, because workers append to it at the same time.
      const std::lock_guard lock(ranMutex_);
      ran_.push_back(task.program);
      return true;
    };
    services.taskEnded = [this](const std::shared_ptr<ScheduledTask>& task) {
      try {
        if (!DeleteTaskRow(*module_, *task)) deferred_.push_back(task);
      } catch (const std::exception& e) {
        deleteErrors_.push_back(e.what());
        deferred_.push_back(task);
      }
    };
    return services;
  }

  // Appends and posts a row through the module's dataset, as the user's editing would, so the
  // module makes or refuses the runner. A posting error reaches the caller.
  void AddTask(Action taskType, Repeat schType, const char* date, const char* time, const char* path,
               bool active = true) {
    Dataset& tasks = module_->TaskTable();
    tasks.Append();
    tasks.SetFieldValue("TaskType", CodeOf(taskType));
    tasks.SetFieldValue("SchType", CodeOf(schType));
    tasks.SetFieldValue("DueDate", date);
    tasks.SetFieldValue("DueTime", time);
    tasks.SetFieldValue("ProgPath", path);
    tasks.SetFieldValue("Active", active);
    tasks.Post();
  }

  // Steps one second at a time with both ends included, so 09:59:58 to 10:00:02 makes five passes.
  // Each step sets the clock, runs a pass, waits for the worker actions, and then runs the work
  // queued to the UI thread. That way a fired task's row deletion happens within the same step.
  void Run(time_point from, time_point to) {
    for (time_point now = from; now <= to; now += seconds(1)) {
      clock_.Set(now);
      scheduler_.RunPass(now);
      scheduler_.WaitForActions();
      main_.RunPending();
    }
  }

  // Uses a connection of its own, so the result is what the file holds on disk, not what the
  // dataset has cached.
  std::vector<std::string> StoredPaths() const {
    std::vector<std::string> paths;
    const Connection connection = Connection::OpenExisting(path_.string());
    Statement select = connection.Prepare("SELECT ProgPath FROM Tasks ORDER BY TaskID");
    while (select.Step()) paths.push_back(select.Column(0).AsString());
    return paths;
  }

  // Members are built in this order. scheduler_ needs clock_, main_, warningLead_ and the
  // callbacks, which capture this. factory_ comes after scheduler_, because it is built from it.
  test::ScopedEnv tz_{"TZ", "Asia/Tehran"};
  test::TempDir dir_;
  std::filesystem::path path_ = dir_ / "Zorvat.dat";
  ManualClock clock_{At("1405/09/21", "09:58")};
  QueuedMainThread main_;
  std::atomic<int> warningLead_{0};
  std::mutex ranMutex_;
  std::vector<std::string> ran_;
  std::vector<std::shared_ptr<ScheduledTask>> deferred_;
  std::vector<std::string> deleteErrors_;
  DataModule* module_ = nullptr;
  Scheduler scheduler_{clock_, main_, warningLead_, Services()};
  ScheduledTaskFactory factory_{scheduler_};
};

TEST_F(ScheduledRunnerTest, AOneTimeTaskTakesItsRowWhenItHasFired) {
  const auto module = Start();
  AddTask(Action::RunProgram, Repeat::Once, "1405/09/21", "10:00", "once");
  AddTask(Action::RunProgram, Repeat::Daily, "1405/09/21", "10:00", "daily");
  AddTask(Action::RunProgram, Repeat::Once, "1405/09/21", "10:00", "inactive", false);
  // The window spans 10:00:00. The inactive one-time task neither runs nor loses its row.
  Run(At("1405/09/21", "09:59", 58), At("1405/09/21", "10:00", 2));
  std::sort(ran_.begin(), ran_.end());
  EXPECT_EQ(ran_, (std::vector<std::string>{"daily", "once"}));
  EXPECT_EQ(StoredPaths(), (std::vector<std::string>{"daily", "inactive"}));
  EXPECT_EQ(module->TaskList().size(), 2u);
  EXPECT_EQ(module->TaskTable().RecordCount(), 2u);
}

TEST_F(ScheduledRunnerTest, AOneTimeTaskInThePastGoesWhenLoadedAndIsRefusedWhenSaved) {
  {
    const auto module = Start();
    AddTask(Action::RunProgram, Repeat::Once, "1405/09/21", "10:00", "stored");
  }
  // Restarting later than the stored 10:00 makes that one-time task a past one when the file is
  // loaded.
  clock_.Set(At("1405/09/21", "11:00"));
  const auto module = Start();
  // One saved with its moment gone is refused where it is entered, and gets no runner.
  EXPECT_THROW(AddTask(Action::Shutdown, Repeat::Once, "1405/09/21", "10:30", "saved late"), PastMomentError);
  // Cancel drops the refused append, so the dataset leaves its insert state before the pass.
  module->TaskTable().Cancel();
  // The one loaded goes at the first pass, as the scheduler's thread makes it at once.
  Run(At("1405/09/21", "11:00"), At("1405/09/21", "11:00"));
  EXPECT_TRUE(StoredPaths().empty());
  EXPECT_TRUE(module->TaskList().empty());
  EXPECT_TRUE(ran_.empty());
}

TEST_F(ScheduledRunnerTest, TheRowWaitsWhileTheUserChangesATask) {
  const auto module = Start();
  AddTask(Action::RunProgram, Repeat::Daily, "1405/09/21", "12:00", "daily");
  AddTask(Action::RunProgram, Repeat::Once, "1405/09/21", "10:00", "once");
  Dataset& tasks = module->TaskTable();
  ASSERT_TRUE(tasks.Locate("ProgPath", Value("daily")));
  // The dataset stays in edit mode on the daily row while the one-time task fires. Its deletion is
  // deferred and the user's unsaved change is kept.
  tasks.Edit();
  tasks.SetFieldValue("DueTime", "13:00");
  Run(At("1405/09/21", "10:00", 0), At("1405/09/21", "10:00", 0));
  ASSERT_EQ(deferred_.size(), 1u);
  EXPECT_EQ(tasks.State(), DatasetState::Edit);
  EXPECT_EQ(tasks.FieldByName("DueTime").AsString(), "13:00");
  tasks.Post();
  // Once the edit is posted, the deferred deletion succeeds and only the one-time row goes.
  EXPECT_TRUE(DeleteTaskRow(*module, *deferred_.front()));
  EXPECT_EQ(StoredPaths(), std::vector<std::string>{"daily"});
}

TEST_F(ScheduledRunnerTest, ARowSavedAgainAfterItsRunnerEndedStays) {
  const auto module = Start();
  AddTask(Action::RunProgram, Repeat::Once, "1405/09/21", "10:00", "once");
  Dataset& tasks = module->TaskTable();
  // With one row in the table, the edit is on the one-time task, which is moved to tomorrow but
  // not yet posted.
  tasks.Edit();
  tasks.SetFieldValue("DueDate", "1405/09/22");
  Run(At("1405/09/21", "10:00", 0), At("1405/09/21", "10:00", 0));
  ASSERT_EQ(deferred_.size(), 1u);
  // The user saves the task for tomorrow: it gets a runner of its own and keeps its row.
  tasks.Post();
  // The retry reports success, yet the row stays: posting gave the row a new runner, and the ended
  // one no longer owns it.
  EXPECT_TRUE(DeleteTaskRow(*module, *deferred_.front()));
  EXPECT_EQ(StoredPaths(), std::vector<std::string>{"once"});
  ASSERT_NE(module->FindTask(1), nullptr);
  Run(At("1405/09/22", "10:00", 0), At("1405/09/22", "10:00", 0));
  // The task has run twice: once from its first runner and once from the runner made by the post.
  EXPECT_EQ(ran_, (std::vector<std::string>{"once", "once"}));
  EXPECT_TRUE(StoredPaths().empty());
}

TEST_F(ScheduledRunnerTest, AnEndedTasksNumberIsNotTheNextTasks) {
  const auto module = Start();
  AddTask(Action::RunProgram, Repeat::Once, "1405/09/21", "10:00", "old");
  // The pass fires the task, but the UI thread's queue is not run yet, so the end notice waits.
  clock_.Set(At("1405/09/21", "10:00"));
  scheduler_.RunPass(At("1405/09/21", "10:00"));
  scheduler_.WaitForActions();
  // Before the UI thread hears of the end, the user deletes the row and adds a task: it gets a
  // number of its own, which the end of the old one does not touch.
  module->TaskTable().Delete();
  // The new task gets number 2, not the freed 1. The waiting end notice then touches nothing of
  // it.
  AddTask(Action::RunProgram, Repeat::Daily, "1405/09/21", "12:00", "new");
  main_.RunPending();
  EXPECT_EQ(StoredPaths(), std::vector<std::string>{"new"});
  EXPECT_EQ(module->FindTask(1), nullptr);
  ASSERT_NE(module->FindTask(2), nullptr);
}

// A row that cannot be deleted keeps its runner in the list, so the two never part: the
// deletion can be tried again, and the row is never left without the runner it belongs to.
TEST_F(ScheduledRunnerTest, ARowThatCannotBeDeletedKeepsItsRunner) {
  const auto module = Start();
  AddTask(Action::RunProgram, Repeat::Once, "1405/09/21", "10:00", "once");
  // The trigger aborts every delete on Tasks with the message "refused", so the deletion throws
  // inside taskEnded.
  const char* const refuse = "CREATE TRIGGER refuse BEFORE DELETE ON Tasks BEGIN SELECT RAISE(ABORT, 'refused'); END";
  Connection(Connection::OpenExisting(path_.string())).Execute(refuse);
  Run(At("1405/09/21", "10:00", 0), At("1405/09/21", "10:00", 0));
  ASSERT_EQ(deleteErrors_.size(), 1u);
  EXPECT_NE(deleteErrors_[0].find("refused"), std::string::npos) << deleteErrors_[0];
  EXPECT_EQ(StoredPaths(), std::vector<std::string>{"once"});
  ASSERT_EQ(module->TaskList().size(), 1u);

  // After the trigger is dropped, the deferred task from the failed try deletes the row and the
  // runner together.
  Connection(Connection::OpenExisting(path_.string())).Execute("DROP TRIGGER refuse");
  EXPECT_TRUE(DeleteTaskRow(*module, *deferred_.front()));
  EXPECT_TRUE(StoredPaths().empty());
  EXPECT_TRUE(module->TaskList().empty());
}

// A file of the first schema is upgraded at start, and its tasks keep the moments they had.
TEST_F(ScheduledRunnerTest, AnOlderFilesTasksKeepTheirMoments) {
  struct Case {
    test::TaskRow row;
    SolarMoment next;
  };
  const Case cases[] = {
      {{1, "1405/09/25", "08:00", Action::RunProgram, Repeat::Once, "once", ""}, {"1405/09/25", "08:00"}},
      {{2, "1400/01/01", "10:00", Action::RunProgram, Repeat::Daily, "daily later today", ""}, {"1405/09/21", "10:00"}},
      {{3, "1400/01/01", "09:00", Action::RunProgram, Repeat::Daily, "daily gone today", ""}, {"1405/09/22", "09:00"}},
      {{4, "1404/02/15", "07:30", Action::RunProgram, Repeat::Monthly, "monthly gone", ""}, {"1405/10/15", "07:30"}},
      {{5, "1404/02/25", "07:30", Action::RunProgram, Repeat::Monthly, "monthly to come", ""}, {"1405/09/25", "07:30"}},
      {{6, "1390/12/01", "06:00", Action::RunProgram, Repeat::Yearly, "yearly to come", ""}, {"1405/12/01", "06:00"}},
      {{7, "1390/03/01", "06:00", Action::RunProgram, Repeat::Yearly, "yearly gone", ""}, {"1406/03/01", "06:00"}},
  };
  // Replaces the delivered file with one of the first schema holding these rows, so Start has to
  // upgrade it. The clock stands at 09:58 on 1405/09/21. The daily 09:00 has gone, so it moves to
  // the 22nd. The monthly 15th has gone, so it moves to 1405/10/15. The yearly 03/01 has gone, so
  // it moves to 1406.
  std::filesystem::remove(path_);
  test::MakeVersion0Database(path_);
  std::vector<test::TaskRow> rows;
  for (const Case& c : cases) rows.push_back(c.row);
  test::InsertTasks(path_, rows);

  const auto module = Start();
  ASSERT_EQ(module->TaskList().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.progPath);
    const auto* runner = dynamic_cast<const ScheduledTaskRunner*>(module->FindTask(c.row.id));
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(runner->Scheduled()->NextRun(), c.next);
  }
  // Only the daily task at 10:00 falls in this window. The others lie on later days.
  Run(At("1405/09/21", "09:59", 58), At("1405/09/21", "10:00", 2));
  EXPECT_EQ(ran_, std::vector<std::string>{"daily later today"});
}

TEST_F(ScheduledRunnerTest, TheNextRunMovesOnAfterEachRunAndAPausedTaskHasNone) {
  // The last day of Azar: the next runs lie in Dey.
  clock_.Set(At("1405/09/30", "23:00"));
  const auto module = Start();
  AddTask(Action::RunProgram, Repeat::Daily, "1405/09/01", "23:30", "daily");
  AddTask(Action::RunProgram, Repeat::Monthly, "1405/01/30", "07:00", "monthly");
  AddTask(Action::RunProgram, Repeat::Daily, "1405/09/01", "08:00", "inactive", false);
  AddTask(Action::RunProgram, Repeat::Once, "1405/09/30", "23:30", "once");
  const auto next = [&](std::int32_t taskId) { return module->FindTask(taskId)->NextRun(); };
  EXPECT_EQ(next(1), At("1405/09/30", "23:30"));
  // The monthly task's day 30 at 07:00 has passed today, so its next run is 1405/10/30.
  EXPECT_EQ(next(2), At("1405/10/30", "07:00"));
  EXPECT_EQ(next(3), std::nullopt);
  EXPECT_EQ(next(4), At("1405/09/30", "23:30"));

  // The window covers 23:30. The daily task moves to the next day, and the one-time task runs and
  // ends.
  Run(At("1405/09/30", "23:29", 58), At("1405/09/30", "23:30", 2));
  EXPECT_EQ(next(1), At("1405/10/01", "23:30"));
  EXPECT_EQ(module->FindTask(4), nullptr);  // ran its one time, and its row went

  // Pause clears the next run and Resume brings back the same one.
  module->FindTask(1)->Pause();
  EXPECT_EQ(next(1), std::nullopt);
  module->FindTask(1)->Resume();
  EXPECT_EQ(next(1), At("1405/10/01", "23:30"));
}

TEST_F(ScheduledRunnerTest, AtExitEveryRowStays) {
  {
    const auto module = Start();
    AddTask(Action::RunProgram, Repeat::Once, "1405/09/21", "10:00", "once");
    clock_.Set(At("1405/09/21", "10:00"));
    scheduler_.RunPass(At("1405/09/21", "10:00"));
    // The pass fires the task and the scheduler is stopped. The module is destroyed before the
    // queued end notice runs at RunPending, and the row is still on disk afterwards.
    scheduler_.Stop();
  }
  main_.RunPending();
  EXPECT_EQ(StoredPaths(), std::vector<std::string>{"once"});
}

}  // namespace
}  // namespace zorvat
