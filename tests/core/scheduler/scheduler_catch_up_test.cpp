// A run missed while the machine slept or the program was closed: skipped and recorded by
// default, caught up once (its warning first) when no later than the task's rule allows. And what
// the runners tell the history of every run: performed, failed with the reason, missed.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/scheduler/scheduler_fixture.h"

namespace zorvat {
namespace {

using namespace std::chrono_literals;
using test::At;
using test::Local;
using time_point = std::chrono::system_clock::time_point;

RepeatRule CatchingUp(int minutes) {
  RepeatRule repeat;
  repeat.catchUpMinutes = minutes;
  return repeat;
}

class CatchUpTest : public test::SchedulerTest {
 protected:
  // Passes each second from `from` to `to`, every warning answered with Continue at once.
  void RunContinuing(time_point from, time_point to) {
    Run(from, to, [this](time_point) {
      if (warning_.IsWarningShown()) warning_.Close();
    });
  }

  // "missed 1405/09/21 10:00:00" for each entry of `id`, in the order recorded; performed and
  // failed entries carry their reason instead of a moment (theirs is now).
  std::vector<std::string> Recorded(std::int32_t id) const {
    std::vector<std::string> entries;
    for (const HistoryEntry& entry : recorded_) {
      if (entry.taskId != id) continue;
      std::string text(HistoryResultCode(entry.result));
      if (entry.moment) text += " " + Local(*entry.moment);
      if (!entry.reason.empty()) text += " (" + entry.reason + ")";
      entries.push_back(text);
    }
    return entries;
  }

  std::vector<std::string> PerformedTimes(std::int32_t id) const {
    std::vector<std::string> times;
    for (const time_point at : PerformedAt(id)) times.push_back(Local(at));
    return times;
  }
};

struct ResumeRow {
  const char* name;
  Action type;
  int snooze;
  int catchUp;
  const char* asleepOn;  // the day it fell asleep, at 09:00; the task is daily at 10:00
  const char* wokeAt;    // on 1405/09/21
  bool warned;
  std::vector<std::string> performed;
  std::vector<std::string> recorded;
};

void PrintTo(const ResumeRow& row, std::ostream* out) { *out << row.name; }

// clang-format off
const ResumeRow kResumeRows[] = {
    {"SkippedByDefault", Action::Lock, 60, 0, "1405/09/21", "10:05", false, {}, {"missed 1405/09/21 10:00:00"}},
    {"WithinItsMinutesWarnsThenRuns", Action::Lock, 60, 10, "1405/09/21", "10:05", true,
     {"1405/09/21 10:06:00"}, {"performed"}},
    {"WarnsEvenWithWarningsOff", Action::Shutdown, 0, 10, "1405/09/21", "10:05", true,
     {"1405/09/21 10:06:00"}, {"performed"}},
    {"ExactlyAsLateAsAllowed", Action::Lock, 30, 10, "1405/09/21", "10:10", true, {"1405/09/21 10:10:30"}, {"performed"}},
    {"LaterThanAllowedIsSkipped", Action::Lock, 60, 10, "1405/09/21", "10:11", false, {}, {"missed 1405/09/21 10:00:00"}},
    {"SeveralMissedRunOnce", Action::Lock, 0, 10, "1405/09/18", "10:05", true, {"1405/09/21 10:06:00"}, {"performed"}},
    {"SeveralMissedOneEntryForTheLatest", Action::Lock, 0, 0, "1405/09/18", "10:05", false, {},
     {"missed 1405/09/21 10:00:00"}},
    // The clock set forward by years: the latest occurrence is found without stepping through them all.
    {"YearsMissedOneEntryForTheLatest", Action::Lock, 0, 10, "1399/01/01", "10:30", false, {},
     {"missed 1405/09/21 10:00:00"}},
    {"AProgramRunsAtOnce", Action::RunProgram, 60, 10, "1405/09/21", "10:05", false, {"1405/09/21 10:05:00"},
     {"performed"}},
    {"WakingIsNeverCaughtUp", Action::PowerOn, 60, 10, "1405/09/21", "10:05", false, {}, {"missed 1405/09/21 10:00:00"}},
};
// clang-format on

class CatchUpAfterResume : public CatchUpTest, public testing::WithParamInterface<ResumeRow> {};

TEST_P(CatchUpAfterResume, OnceWithItsWarningWhenNoLaterThanItsRuleAllows) {
  const ResumeRow& row = GetParam();
  warningLead_ = row.snooze;
  clock_.Set(At(row.asleepOn, "09:00"));
  Add(1, row.type, Repeat::Daily, "1405/01/01", "10:00", CatchingUp(row.catchUp));
  Run(At(row.asleepOn, "09:00"), At(row.asleepOn, "09:00"));
  const time_point woke = At("1405/09/21", row.wokeAt);
  RunContinuing(woke, woke + 3min);

  EXPECT_EQ(!warning_.shown.empty(), row.warned);
  EXPECT_EQ(PerformedTimes(1), row.performed);
  EXPECT_EQ(Recorded(1), row.recorded);
  // Then it follows its rule: tomorrow's run is as usual.
  const time_point tomorrow = At("1405/09/22", "10:00");
  RunContinuing(tomorrow - 2min, tomorrow + 1s);
  EXPECT_EQ(PerformedTimes(1).size(), row.performed.size() + (row.type == Action::PowerOn ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(Rows, CatchUpAfterResume, testing::ValuesIn(kResumeRows),
                         [](const testing::TestParamInfo<ResumeRow>& row) { return row.param.name; });

TEST_F(CatchUpTest, ACaughtUpRunNeverActsBeforeItsWarningIsShown) {
  warningLead_ = 0;
  clock_.Set(At("1405/09/21", "09:00"));
  Add(1, Action::Shutdown, Repeat::Daily, "1405/01/01", "10:00", CatchingUp(10));
  Run(At("1405/09/21", "09:00"), At("1405/09/21", "09:00"));
  // The window is busy with something else past the caught-up run's moment.
  warning_.ShowWarning(
      scheduler_.CreateTask(
          Task{.id = 2, .action = Action::Lock, .repeat = Repeat::Once, .dueDate = "1405/09/21", .dueTime = "11:00"},
          true),
      "", [] {});
  Run(At("1405/09/21", "10:05"), At("1405/09/21", "10:08"));
  EXPECT_TRUE(performed_.empty());
  warning_.Close();
  RunContinuing(At("1405/09/21", "10:08", 1), At("1405/09/21", "10:12"));
  EXPECT_EQ(warning_.shown, (std::vector<std::int32_t>{2, 1}));
  // Shown late, its warning still gives its whole lead.
  EXPECT_EQ(PerformedTimes(1), std::vector<std::string>{"1405/09/21 10:09:01"});
}

TEST_F(CatchUpTest, ThePassAfterTheMachineResumesCatchesUp) {
  warningLead_ = 60;
  clock_.Set(At("1405/09/21", "09:00"));
  Add(1, Action::Lock, Repeat::Daily, "1405/01/01", "10:00", CatchingUp(10));
  scheduler_.Start();
  EXPECT_EQ(Settle(), At("1405/09/21", "09:59"));
  clock_.Set(At("1405/09/21", "10:04"));  // asleep from here to there
  scheduler_.Reschedule();
  EXPECT_EQ(Settle(), std::nullopt);  // until its warning is answered
  EXPECT_EQ(warning_.shown, std::vector<std::int32_t>{1});
  warning_.Close();
  EXPECT_EQ(Settle(), At("1405/09/21", "10:05"));
}

struct StartRow {
  const char* name;
  Repeat sch;
  const char* dueDate;
  int catchUp;
  std::optional<const char*> lastRecorded;  // the task's latest history entry, on 1405/09/21
  const char* startAt;                      // on 1405/09/21; due at 10:00
  std::vector<std::string> performed;
  std::vector<std::string> recorded;
  bool ended;
};

void PrintTo(const StartRow& row, std::ostream* out) { *out << row.name; }

// clang-format off
const StartRow kStartRows[] = {
    {"NothingKnownSkippedAsEver", Repeat::Daily, "1405/01/01", 0, std::nullopt, "10:05", {}, {}, false},
    {"MissedSinceItsLastEntry", Repeat::Daily, "1405/01/01", 0, "09:30", "10:05", {}, {"missed 1405/09/21 10:00:00"}, false},
    {"PerformedBeforeTheStartIsNotRunAgain", Repeat::Daily, "1405/01/01", 10, "10:00", "10:05", {}, {}, false},
    {"WithinItsMinutes", Repeat::Daily, "1405/01/01", 10, std::nullopt, "10:05", {"1405/09/21 10:06:00"}, {"performed"},
     false},
    {"StartedInItsMinute", Repeat::Daily, "1405/01/01", 10, std::nullopt, "10:00", {"1405/09/21 10:01:00"}, {"performed"},
     false},
    {"LaterThanItsMinutes", Repeat::Daily, "1405/01/01", 10, "09:00", "10:30", {}, {"missed 1405/09/21 10:00:00"}, false},
    {"OneTimeWithinItsMinutes", Repeat::Once, "1405/09/21", 10, std::nullopt, "10:05", {"1405/09/21 10:06:00"},
     {"performed"}, true},
    {"OneTimeLaterThanItsMinutes", Repeat::Once, "1405/09/21", 10, std::nullopt, "10:11", {},
     {"missed 1405/09/21 10:00:00"}, true},
    {"OneTimeSkippedByDefault", Repeat::Once, "1405/09/21", 0, std::nullopt, "10:05", {}, {"missed 1405/09/21 10:00:00"},
     true},
};
// clang-format on

class CatchUpAfterStart : public CatchUpTest, public testing::WithParamInterface<StartRow> {};

TEST_P(CatchUpAfterStart, TheFirstPassLooksBack) {
  const StartRow& row = GetParam();
  warningLead_ = 60;
  const time_point start = At("1405/09/21", row.startAt);
  clock_.Set(start);
  if (row.lastRecorded) scheduler_.SetLastRecorded({{1, At("1405/09/21", *row.lastRecorded)}});
  Add(1, Action::Lock, row.sch, row.dueDate, "10:00", CatchingUp(row.catchUp));
  RunContinuing(start, start + 3min);

  EXPECT_EQ(PerformedTimes(1), row.performed);
  EXPECT_EQ(Recorded(1), row.recorded);
  EXPECT_EQ(!ended_.empty(), row.ended);
}

INSTANTIATE_TEST_SUITE_P(Rows, CatchUpAfterStart, testing::ValuesIn(kStartRows),
                         [](const testing::TestParamInfo<StartRow>& row) { return row.param.name; });

// A run before the rule was saved, or before the task was made active, was never this task's to
// miss: the look back after a start stops there, with or without an entry in the history.
struct SinceRow {
  const char* name;
  const char* ruleSince;  // on 1405/09/21; the task is daily at 10:00, the start at 10:05
  std::optional<const char*> lastRecorded;
  int catchUp;
  std::vector<std::string> performed;
  std::vector<std::string> recorded;
};

void PrintTo(const SinceRow& row, std::ostream* out) { *out << row.name; }

const SinceRow kSinceRows[] = {
    {"SavedAfterTheRunNotCaughtUp", "10:02", std::nullopt, 60, {}, {}},
    {"SavedAfterTheRunNotMissed", "10:02", "09:00", 0, {}, {}},
    {"SavedBeforeTheRunCaughtUp", "09:50", std::nullopt, 60, {"1405/09/21 10:06:00"}, {"performed"}},
    {"SavedBeforeTheRunMissed", "09:50", "09:00", 0, {}, {"missed 1405/09/21 10:00:00"}},
};

class CatchUpSince : public CatchUpTest, public testing::WithParamInterface<SinceRow> {};

TEST_P(CatchUpSince, TheLookBackStopsWhereTheRuleWasSaved) {
  const SinceRow& row = GetParam();
  warningLead_ = 60;
  const time_point start = At("1405/09/21", "10:05");
  clock_.Set(start);
  RepeatRule repeat = CatchingUp(row.catchUp);
  repeat.ruleSince =
      std::chrono::floor<std::chrono::seconds>(At("1405/09/21", row.ruleSince)).time_since_epoch().count();
  if (row.lastRecorded) scheduler_.SetLastRecorded({{1, At("1405/09/21", *row.lastRecorded)}});
  Add(1, Action::Lock, Repeat::Daily, "1405/01/01", "10:00", repeat);
  RunContinuing(start, start + 2min);
  EXPECT_EQ(PerformedTimes(1), row.performed);
  EXPECT_EQ(Recorded(1), row.recorded);
}

INSTANTIATE_TEST_SUITE_P(Rows, CatchUpSince, testing::ValuesIn(kSinceRows),
                         [](const testing::TestParamInfo<SinceRow>& row) { return row.param.name; });

// A run put off to a moment still ahead wins over the look back: what it was put off from is
// not caught up as well.
TEST_F(CatchUpTest, APendingPostponementWinsOverTheLookBack) {
  warningLead_ = 60;
  const time_point start = At("1405/09/21", "10:30");
  clock_.Set(start);
  scheduler_.SetLastRecorded({{1, At("1405/09/21", "09:59", 10)}});  // the warning answered "later"
  RepeatRule repeat = CatchingUp(60);
  repeat.postponedTo = std::chrono::floor<std::chrono::seconds>(At("1405/09/21", "10:45")).time_since_epoch().count();
  Add(1, Action::Lock, Repeat::Daily, "1405/01/01", "10:00", repeat);
  RunContinuing(start, At("1405/09/21", "10:46"));
  EXPECT_EQ(PerformedTimes(1), std::vector<std::string>{"1405/09/21 10:45:00"});
  EXPECT_EQ(Recorded(1), std::vector<std::string>{"performed"});
}

// A one-time task left inactive (its warning cancelled) whose moment passed while the program was
// closed: the user held it back, so nothing is missed and its row stays; active, it is missed.
TEST_F(CatchUpTest, AnInactiveOneTimeTaskIsNotMissedAtStart) {
  const time_point start = At("1405/09/21", "10:05");
  clock_.Set(start);
  const auto inactive = Add(1, Action::Shutdown, Repeat::Once, "1405/09/21", "10:00", CatchingUp(10), true);
  Add(2, Action::Shutdown, Repeat::Once, "1405/09/21", "10:00");
  RunContinuing(start, start + 2min);
  EXPECT_TRUE(Recorded(1).empty());
  EXPECT_FALSE(inactive->Ended());
  EXPECT_EQ(ended_, std::vector<std::int32_t>{2});
  EXPECT_EQ(Recorded(2), std::vector<std::string>{"missed 1405/09/21 10:00:00"});
  EXPECT_TRUE(performed_.empty());
}

TEST_F(CatchUpTest, ATaskAddedWhileRunningDoesNotLookBack) {
  Run(At("1405/09/21", "09:00"), At("1405/09/21", "09:00"));
  clock_.Set(At("1405/09/21", "10:05"));
  Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00", CatchingUp(10));
  Run(At("1405/09/21", "10:05"), At("1405/09/21", "10:06"));
  EXPECT_TRUE(performed_.empty());
  EXPECT_TRUE(recorded_.empty());
}

TEST_F(CatchUpTest, ARunMissedWhilePausedIsNeitherCaughtUpNorRecorded) {
  clock_.Set(At("1405/09/21", "09:59"));
  auto task = Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00", CatchingUp(10));
  Run(At("1405/09/21", "09:59"), At("1405/09/21", "09:59"));
  task->Pause();
  Run(At("1405/09/21", "10:00"), At("1405/09/21", "10:02"));
  task->Resume();
  Run(At("1405/09/21", "10:03"), At("1405/09/21", "10:04"));
  EXPECT_TRUE(performed_.empty());
  EXPECT_TRUE(recorded_.empty());
}

TEST_F(CatchUpTest, AOneTimeTaskResumedAfterItsMomentEndsAsMissed) {
  clock_.Set(At("1405/09/21", "09:59"));
  auto task = Add(1, Action::RunProgram, Repeat::Once, "1405/09/21", "10:00", CatchingUp(10));
  Run(At("1405/09/21", "09:59"), At("1405/09/21", "09:59"));
  task->Pause();
  Run(At("1405/09/21", "10:00"), At("1405/09/21", "10:02"));
  task->Resume();
  main_.RunPending();
  EXPECT_TRUE(performed_.empty());
  EXPECT_EQ(ended_, std::vector<std::int32_t>{1});
  EXPECT_EQ(Recorded(1), std::vector<std::string>{"missed 1405/09/21 10:00:00"});
}

TEST_F(CatchUpTest, EachRunIsRecordedWithWhatBecameOfIt) {
  struct Case {
    const char* name;
    bool takesPlace;
    bool throws;
    std::vector<std::string> recorded;
  };
  const Case cases[] = {
      {"performed", true, false, {"performed"}},
      {"refused", false, false, {"failed (refused by the system)"}},
      {"raised", false, true, {"failed (no such program)"}},
  };
  std::int32_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    actionTakesPlace_ = c.takesPlace;
    actionThrows_ = c.throws;
    ++id;
    const std::string clock = "10:0" + std::to_string(id);
    Add(id, Action::RunProgram, Repeat::Once, "1405/09/21", clock.c_str());
    Run(At("1405/09/21", clock.c_str()), At("1405/09/21", clock.c_str()));
    EXPECT_EQ(Recorded(id), c.recorded);
    recorded_.clear();
  }
}

TEST_F(CatchUpTest, AMissedOccurrenceIsDescribedAsItsTask) {
  clock_.Set(At("1405/09/21", "09:00"));
  const auto task = Add(1, Action::Lock, Repeat::Daily, "1405/01/01", "10:00");
  Run(At("1405/09/21", "09:00"), At("1405/09/21", "09:00"));
  Run(At("1405/09/21", "10:30"), At("1405/09/21", "10:30"));
  ASSERT_EQ(recorded_.size(), 1u);
  EXPECT_EQ(recorded_[0].taskType, CodeOf(Action::Lock));
  EXPECT_FALSE(recorded_[0].description.empty());
  EXPECT_EQ(recorded_[0].description, task->GetDescription(PowerPermissions{}));
}

TEST_F(CatchUpTest, TheModemThatNeverAnswersIsAFailureWithAReason) {
  modemAnswersAt_ = 100;
  Add(1, Action::ModemReboot, Repeat::Once, "1405/09/21", "10:00");
  Run(At("1405/09/21", "10:00"), At("1405/09/21", "10:00"));
  ASSERT_EQ(recorded_.size(), 1u);
  EXPECT_EQ(recorded_[0].result, HistoryResult::Failed);
  EXPECT_FALSE(recorded_[0].reason.empty());
}

}  // namespace
}  // namespace zorvat
