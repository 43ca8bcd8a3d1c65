// The runners of the repeat rules on the settable clock: the moments the scheduler wakes for,
// the warning and the wake timer, the runs counted, and the end of a rule that has ended.

#include <gtest/gtest.h>

#include "core/scheduler/scheduler_fixture.h"

namespace zorvat {
namespace {

using namespace std::chrono_literals;
using test::At;
using time_point = std::chrono::system_clock::time_point;

constexpr std::int32_t Bit(SolarWeekday day) { return 1 << day; }

struct RuleWakeRow {
  const char* name;
  const char* zone;
  Action type;
  Repeat sch;
  RepeatRule repeat;
  const char* dueDate;
  const char* dueTime;
  int snooze;
  const char* startDate;
  const char* startClock;
  std::vector<std::string> wakes;  // as SchedulerTest::Wakes tells them
};

void PrintTo(const RuleWakeRow& row, std::ostream* out) { *out << row.name; }

// clang-format off
const RuleWakeRow kRuleWakeRows[] = {
    {"WeeklyWarnedOnItsDaysOnly", "Asia/Tehran", Action::Lock, Repeat::Weekly, {.weekDays = Bit(wdSaturday) | Bit(wdMonday)},
     "1405/01/01", "10:00", 60, "1405/09/20", "09:00",
     {"1405/09/21 09:59:00 warns", "1405/09/21 10:00:00 acts", "1405/09/23 09:59:00 warns", "1405/09/23 10:00:00 acts",
      "1405/09/28 09:59:00 warns"}},
    {"WorkingDaysOverNowruz", "Asia/Tehran", Action::RunProgram, Repeat::Daily, {.workDays = wkSaturdayToWednesday, .skipHolidays = true},
     "1405/01/01", "10:00", 0, "1405/12/27", "09:00", {"1406/01/07 10:00:00 acts", "1406/01/08 10:00:00 acts"}},
    {"LastDayOfACommonEsfand", "Asia/Tehran", Action::RunProgram, Repeat::MonthLastDay, {}, "1405/01/01", "10:00", 0, "1405/11/30",
     "11:00", {"1405/12/29 10:00:00 acts", "1406/01/31 10:00:00 acts"}},
    {"FirstSaturdayWarnedTwoMinutesAhead", "Asia/Tehran", Action::Shutdown, Repeat::MonthNthWeekday,
     {.nthWeek = 1, .nthWeekday = wdSaturday}, "1405/01/01", "10:00", 120, "1405/09/30", "12:00",
     {"1405/10/05 09:58:00 warns", "1405/10/05 10:00:00 acts", "1405/11/03 09:58:00 warns"}},
    {"CycleWarnedOnItsDaysOnly", "Asia/Tehran", Action::Lock, Repeat::Cycle, {.cycleLength = 3, .cycleDays = 0b101},
     "1405/09/20", "10:00", 60, "1405/09/20", "11:00",
     {"1405/09/22 09:59:00 warns", "1405/09/22 10:00:00 acts", "1405/09/23 09:59:00 warns", "1405/09/23 10:00:00 acts",
      "1405/09/25 09:59:00 warns"}},
    {"EndsAfterItsRuns", "Asia/Tehran", Action::RunProgram, Repeat::Weekly, {.weekDays = Bit(wdSaturday), .endTimes = 2},
     "1405/01/01", "10:00", 0, "1405/09/20", "09:00", {"1405/09/21 10:00:00 acts", "1405/09/28 10:00:00 acts", "nothing"}},
    {"EndsAfterItsEndDate", "Asia/Tehran", Action::RunProgram, Repeat::Weekly, {.weekDays = Bit(wdSaturday), .endDate = "1405/09/27"},
     "1405/01/01", "10:00", 0, "1405/09/20", "09:00", {"1405/09/21 10:00:00 acts", "nothing"}},
    // Summer time begins on Sunday 1405/01/09: 02:30 never comes, and the task runs at 03:00.
    {"WeeklyInAnHourTheClockSkips", "Europe/Berlin", Action::RunProgram, Repeat::Weekly, {.weekDays = Bit(wdSunday)}, "1405/01/01",
     "02:30", 0, "1405/01/08", "12:00", {"1405/01/09 03:00:00 acts", "1405/01/16 02:30:00 acts"}},
    // Summer time ends on Sunday 1405/08/03: 02:30 comes twice, and only the first counts.
    {"WeeklyInAnHourTheClockRepeats", "Europe/Berlin", Action::Lock, Repeat::Weekly, {.weekDays = Bit(wdSunday)}, "1405/01/01",
     "02:30", 60, "1405/08/02", "12:00",
     {"1405/08/03 02:29:00 warns", "1405/08/03 02:30:00 acts", "1405/08/10 02:29:00 warns"}},
};
// clang-format on

class RuleWakes : public test::SchedulerTest, public testing::WithParamInterface<RuleWakeRow> {};

TEST_P(RuleWakes, AtTheMomentsAPassCanChangeSomething) {
  const RuleWakeRow& row = GetParam();
  const test::ScopedEnv zone("TZ", row.zone);
  tzset();
  warningLead_ = row.snooze;
  const time_point start = At(row.startDate, row.startClock);
  clock_.Set(start);
  Add(1, row.type, row.sch, row.dueDate, row.dueTime, row.repeat);
  Run(start, start);
  EXPECT_EQ(Wakes(start, row.wakes.size()), row.wakes);
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleWakes, testing::ValuesIn(kRuleWakeRows),
                         [](const testing::TestParamInfo<RuleWakeRow>& param) { return param.param.name; });

using RepeatRunners = test::SchedulerTest;

// Each run counts, done or refused, and is reported before the end it brings; the task then
// ends by its rule, not as missed.
TEST_F(RepeatRunners, RunsAreCountedAndTheLastEndsTheTask) {
  clock_.Set(At("1405/09/20", "09:00"));
  const auto task =
      Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00", RepeatRule{.endTimes = 3, .runCount = 1});
  Run(At("1405/09/20", "10:00"), At("1405/09/20", "10:00"));
  actionTakesPlace_ = false;
  Run(At("1405/09/21", "10:00"), At("1405/09/21", "10:00"));
  EXPECT_EQ(counted_, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 2}, {1, 3}}));
  EXPECT_EQ(failed_, std::vector<std::int32_t>{1});
  EXPECT_EQ(ended_, std::vector<std::int32_t>{1});
  EXPECT_TRUE(task->Ended());
  EXPECT_TRUE(task->EndReached());
  EXPECT_FALSE(task->Missed());
  EXPECT_EQ(task->RunCount(), 3);
}

// A minute gone by unseen is no run; a task whose end date passed meanwhile ends at the start.
TEST_F(RepeatRunners, MissedOccurrencesDoNotCountAndAPassedEndEndsAtOnce) {
  clock_.Set(At("1405/09/20", "09:00"));
  const auto weekly = Add(1, Action::RunProgram, Repeat::Weekly, "1405/01/01", "10:00",
                          RepeatRule{.weekDays = Bit(wdSaturday), .endTimes = 2});
  Run(At("1405/09/21", "10:01", 10), At("1405/09/21", "10:01", 10));
  EXPECT_TRUE(counted_.empty());
  EXPECT_EQ(weekly->NextRun(), (SolarMoment{"1405/09/28", "10:00"}));

  const auto over =
      Add(2, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00", RepeatRule{.endDate = "1405/09/01"});
  main_.RunPending();
  EXPECT_TRUE(over->Ended());
  EXPECT_TRUE(over->EndReached());
  EXPECT_FALSE(over->Missed());
  EXPECT_EQ(ended_, std::vector<std::int32_t>{2});
  // A rule that can never occur idles instead: its row stays.
  const auto never = Add(3, Action::RunProgram, Repeat::Weekly, "1405/01/01", "10:00", RepeatRule{});
  main_.RunPending();
  EXPECT_FALSE(never->Ended());
  EXPECT_EQ(ended_, std::vector<std::int32_t>{2});
}

// The wake timer follows a weekly power-on task to its next day, and is cleared once its rule ends.
TEST_F(RepeatRunners, TheWakeTimerFollowsTheRuleToItsEnd) {
  clock_.Set(At("1405/09/21", "11:00"));
  Add(1, Action::PowerOn, Repeat::Weekly, "1405/01/01", "10:00",
      RepeatRule{.weekDays = Bit(wdMonday) | Bit(wdThursday), .endTimes = 2});
  ASSERT_FALSE(armed_.empty());
  EXPECT_EQ(armed_.back(), At("1405/09/23", "10:00"));
  Run(At("1405/09/23", "10:00"), At("1405/09/23", "10:00"));
  EXPECT_EQ(armed_.back(), At("1405/09/26", "10:00"));
  Run(At("1405/09/26", "10:00"), At("1405/09/26", "10:00"));
  EXPECT_EQ(armed_.back(), std::nullopt);
  EXPECT_EQ(ended_, std::vector<std::int32_t>{1});
}

// The wake timer follows a power-on cycle over its days off and a holiday, which moves a run
// onto the next day's, one run there; it is cleared once the cycle's runs are done.
TEST_F(RepeatRunners, TheWakeTimerFollowsACycleToItsEnd) {
  ASSERT_TRUE(holidays_->Read("1405/09/24 ours\n").empty());
  clock_.Set(At("1405/09/21", "11:00"));
  // Two days on, two off, from 1405/09/20: the 24th's run is the 25th's.
  const auto task = Add(1, Action::PowerOn, Repeat::Cycle, "1405/09/20", "10:00",
                        RepeatRule{.endTimes = 2, .skipHolidays = true, .cycleLength = 4, .cycleDays = 0b11});
  ASSERT_FALSE(armed_.empty());
  EXPECT_EQ(armed_.back(), At("1405/09/25", "10:00"));
  Run(At("1405/09/25", "10:00"), At("1405/09/25", "10:00"));
  EXPECT_EQ(armed_.back(), At("1405/09/28", "10:00"));
  Run(At("1405/09/28", "10:00"), At("1405/09/28", "10:00"));
  EXPECT_EQ(armed_.back(), std::nullopt);
  EXPECT_EQ(counted_, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1}, {1, 2}}));
  EXPECT_EQ(ended_, std::vector<std::int32_t>{1});
  EXPECT_TRUE(task->EndReached());
}

// An edit that keeps the rule keeps the runs counted since the row was read; a new rule starts
// from the count it brings.
TEST_F(RepeatRunners, AnEditKeepsTheCountOnlyOfTheSameRule) {
  clock_.Set(At("1405/09/20", "09:00"));
  const RepeatRule rule{.weekDays = Bit(wdSaturday), .endTimes = 5};
  const auto task = Add(1, Action::RunProgram, Repeat::Weekly, "1405/01/01", "10:00", rule);
  Run(At("1405/09/21", "10:00"), At("1405/09/21", "10:00"));
  task->UpdateTask(Task{.action = Action::RunProgram,
                        .repeat = Repeat::Weekly,
                        .dueDate = "1405/01/01",
                        .dueTime = "11:00",
                        .program = "task1",
                        .rule = rule});
  EXPECT_EQ(task->RunCount(), 1);
  RepeatRule changed = rule;
  changed.weekDays = Bit(wdSunday);
  task->UpdateTask(Task{.action = Action::RunProgram,
                        .repeat = Repeat::Weekly,
                        .dueDate = "1405/01/01",
                        .dueTime = "11:00",
                        .program = "task1",
                        .rule = changed});
  EXPECT_EQ(task->RunCount(), 0);
  EXPECT_EQ(task->NextRun(), (SolarMoment{"1405/09/22", "11:00"}));
}

// The warning describes the rule as the task list does.
TEST_F(RepeatRunners, TheWarningSaysTheRule) {
  warningLead_ = 60;
  clock_.Set(At("1405/09/20", "09:00"));
  Add(1, Action::Lock, Repeat::MonthLastDay, "1405/01/01", "10:00", RepeatRule{});
  Run(At("1405/09/30", "09:59"), At("1405/09/30", "09:59"));
  ASSERT_EQ(warning_.descriptions.size(), 1u);
  EXPECT_EQ(warning_.descriptions[0], " قفل كردن سيستم  آخرين روز هر ماه  در ساعت 10:00");
}

using RepeatThread = test::SchedulerTest;

// Idle, the thread sleeps until the next moment of each rule, the official holidays of the
// scheduler's file skipped.
TEST_F(RepeatThread, SleepsUntilTheNextMomentOfTheRule) {
  ASSERT_TRUE(holidays_->Read("1405/09/22 ours\n").empty());
  clock_.Set(At("1405/09/20", "12:00"));
  Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00", RepeatRule{.skipHolidays = true});
  scheduler_.Start();
  // Friday noon: Saturday 10:00 first.
  EXPECT_EQ(Settle(), At("1405/09/21", "10:00"));
  clock_.Set(At("1405/09/21", "10:00", 1));
  // Sunday is a holiday of the file: Monday next.
  EXPECT_EQ(Settle(), At("1405/09/23", "10:00"));
  EXPECT_EQ(PerformedAt(1), std::vector{At("1405/09/21", "10:00", 1)});
  Add(2, Action::RunProgram, Repeat::MonthNthWeekday, "1405/01/01", "09:00",
      RepeatRule{.nthWeek = 4, .nthWeekday = wdMonday});
  // The fourth Monday of Azar is that Monday too, an hour earlier.
  EXPECT_EQ(Settle(), At("1405/09/23", "09:00"));
}

}  // namespace
}  // namespace zorvat
