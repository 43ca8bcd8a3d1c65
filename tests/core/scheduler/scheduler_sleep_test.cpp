// The scheduler sleeps between the moments at which a pass can change anything. Which moments it
// chooses for each kind of task, stepping from one to the next as its thread does; and, with the
// real thread asleep on a timer of the settable clock, what wakes it early: a runner changed,
// WarningLeadSeconds, a warning answered, the wall clock set, the machine resumed, the time zone
// changed.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/scheduler/scheduler_fixture.h"

namespace zorvat {
namespace {

using namespace std::chrono_literals;
using test::At;
using time_point = std::chrono::system_clock::time_point;

struct WakeRow {
  const char* name;
  const char* zone;
  Action type;
  Repeat sch;
  const char* dueDate;
  const char* dueTime;
  int snooze;
  const char* startDate;
  const char* startClock;
  // The first wake-ups and what their passes did; "nothing" when no moment follows.
  std::vector<std::string> wakes;
};

void PrintTo(const WakeRow& row, std::ostream* out) { *out << row.name; }

// clang-format off
const WakeRow kWakeRows[] = {
    {"Once", "Asia/Tehran", Action::RunProgram, Repeat::Once, "1405/09/21", "10:00", 60, "1405/09/21", "09:00",
     {"1405/09/21 10:00:00 acts", "nothing"}},
    {"DailyWarnedAMinuteAhead", "Asia/Tehran", Action::Lock, Repeat::Daily, "1405/01/01", "10:00", 60, "1405/09/21", "09:00",
     {"1405/09/21 09:59:00 warns", "1405/09/21 10:00:00 acts", "1405/09/22 09:59:00 warns"}},
    {"DailyWithoutAWarning", "Asia/Tehran", Action::Lock, Repeat::Daily, "1405/01/01", "10:00", 0, "1405/09/21", "09:00",
     {"1405/09/21 10:00:00 acts", "1405/09/22 10:00:00 acts"}},
    {"WarnedHalfAMinuteAhead", "Asia/Tehran", Action::Shutdown, Repeat::Daily, "1405/01/01", "10:00", 30, "1405/09/21", "09:00",
     {"1405/09/21 09:59:30 warns", "1405/09/21 10:00:00 acts"}},
    {"WarnedAnHourAndAHalfAhead", "Asia/Tehran", Action::Restart, Repeat::Daily, "1405/01/01", "10:00", 5400, "1405/09/21",
     "08:00", {"1405/09/21 08:30:00 warns", "1405/09/21 10:00:00 acts", "1405/09/22 08:30:00 warns"}},
    {"AProgramIsNeverWarnedOf", "Asia/Tehran", Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00", 60, "1405/09/21",
     "09:00", {"1405/09/21 10:00:00 acts", "1405/09/22 10:00:00 acts"}},
    {"WarnedBeforeMidnight", "Asia/Tehran", Action::Lock, Repeat::Daily, "1405/01/01", "00:00", 60, "1405/09/21", "23:00",
     {"1405/09/21 23:59:00 warns", "1405/09/22 00:00:00 acts", "1405/09/22 23:59:00 warns"}},
    {"MonthlyAcrossMonthEnds", "Asia/Tehran", Action::Standby, Repeat::Monthly, "1405/01/01", "00:00", 60, "1405/06/31", "23:00",
     {"1405/06/31 23:59:00 warns", "1405/07/01 00:00:00 acts", "1405/07/30 23:59:00 warns",
      "1405/08/01 00:00:00 acts"}},
    {"MonthlyOnADayShorterMonthsLackRunsOnTheirLastDay", "Asia/Tehran", Action::RunProgram, Repeat::Monthly, "1405/01/31",
     "10:00", 0, "1405/06/31", "11:00", {"1405/07/30 10:00:00 acts", "1405/08/30 10:00:00 acts"}},
    {"MonthlyOnThe30thRunsOnACommonEsfandsLastDay", "Asia/Tehran", Action::RunProgram, Repeat::Monthly, "1403/01/30", "10:00", 0,
     "1405/11/30", "11:00", {"1405/12/29 10:00:00 acts", "1406/01/30 10:00:00 acts"}},
    {"YearlyOnEsfand30RunsOnACommonYearsLastDay", "Asia/Tehran", Action::RunProgram, Repeat::Yearly, "1403/12/30", "10:00", 0,
     "1405/01/01", "00:00", {"1405/12/29 10:00:00 acts", "1406/12/29 10:00:00 acts"}},
    {"DailyIntoTheNewYear", "Asia/Tehran", Action::Hibernate, Repeat::Daily, "1405/01/01", "00:00", 60, "1405/12/29", "23:00",
     {"1405/12/29 23:59:00 warns", "1406/01/01 00:00:00 acts"}},
    {"YearlyWarnedOnTheLastDayOfEsfand", "Asia/Tehran", Action::Lock, Repeat::Yearly, "1390/01/01", "00:00", 120, "1405/12/29",
     "23:00", {"1405/12/29 23:58:00 warns", "1406/01/01 00:00:00 acts", "1406/12/29 23:58:00 warns"}},
    // Summer time ends on 1405/08/03: 02:30 comes twice, and only the first counts.
    {"AnHourTheClockRepeats", "Europe/Berlin", Action::Lock, Repeat::Daily, "1405/01/01", "02:30", 60, "1405/08/02", "12:00",
     {"1405/08/03 02:29:00 warns", "1405/08/03 02:30:00 acts", "1405/08/04 02:29:00 warns"}},
    // Summer time begins on 1405/01/09: 02:30 never comes, and the task runs at 03:00.
    {"AnHourTheClockSkips", "Europe/Berlin", Action::RunProgram, Repeat::Daily, "1405/01/01", "02:30", 0, "1405/01/08", "12:00",
     {"1405/01/09 03:00:00 acts", "1405/01/10 02:30:00 acts"}},
};
// clang-format on

class SchedulerWakes : public test::SchedulerTest, public testing::WithParamInterface<WakeRow> {};

TEST_P(SchedulerWakes, AtTheMomentsAPassCanChangeSomething) {
  const WakeRow& row = GetParam();
  const test::ScopedEnv zone("TZ", row.zone);
  tzset();
  warningLead_ = row.snooze;
  const time_point start = At(row.startDate, row.startClock);
  clock_.Set(start);
  Add(1, row.type, row.sch, row.dueDate, row.dueTime);
  Run(start, start);
  EXPECT_EQ(Wakes(start, row.wakes.size()), row.wakes);
}

INSTANTIATE_TEST_SUITE_P(Rules, SchedulerWakes, testing::ValuesIn(kWakeRows),
                         [](const testing::TestParamInfo<WakeRow>& param) { return param.param.name; });

using SchedulerSleep = test::SchedulerTest;

// A warning due while the window shows another task's is tried again each second while its time
// lasts; the window's closing wakes the thread, whose pass shows it.
TEST_F(SchedulerSleep, AWarningTheWindowCannotTakeIsTriedEachSecond) {
  warningLead_ = 30;
  clock_.Set(At("1405/09/21", "09:00"));
  Add(1, Action::Lock, Repeat::Daily, "1405/01/01", "10:00");
  Add(2, Action::LogOff, Repeat::Daily, "1405/01/01", "10:00");
  EXPECT_EQ(scheduler_.NextWake(clock_.Now()), At("1405/09/21", "09:59", 30));
  Run(At("1405/09/21", "09:59", 30), At("1405/09/21", "09:59", 30));
  EXPECT_EQ(warning_.shown, std::vector<std::int32_t>{1});
  EXPECT_EQ(scheduler_.NextWake(clock_.Now()), At("1405/09/21", "09:59", 31));
  clock_.Advance(1500ms);
  warning_.Close();
  Run(clock_.Now(), clock_.Now());
  EXPECT_EQ(warning_.shown, (std::vector<std::int32_t>{1, 2}));
  // Task 1 waits for its minute; task 2's warning is open, and its closing will wake the thread.
  EXPECT_EQ(scheduler_.NextWake(clock_.Now()), At("1405/09/21", "10:00"));
}

// The clock set back within a warned occurrence's lead: the runner finds the same occurrence again,
// and the warning already given is not given twice.
TEST_F(SchedulerSleep, AClockSetBackDoesNotWarnTwice) {
  warningLead_ = 60;
  clock_.Set(At("1405/09/21", "09:50"));
  Add(1, Action::Lock, Repeat::Daily, "1405/01/01", "10:00");
  Run(At("1405/09/21", "09:59", 0), At("1405/09/21", "09:59", 0));
  warning_.Close();
  Run(At("1405/09/21", "09:59", 20), At("1405/09/21", "09:59", 20));
  Run(At("1405/09/21", "09:59", 10), At("1405/09/21", "09:59", 10));
  EXPECT_EQ(warning_.shown, std::vector<std::int32_t>{1});
  EXPECT_EQ(scheduler_.NextWake(clock_.Now()), At("1405/09/21", "10:00"));
}

// The real thread, asleep on a timer of the settable clock.
using SchedulerThread = test::SchedulerTest;

TEST_F(SchedulerThread, EveryChangeWakesItToChooseAgain) {
  clock_.Set(At("1405/09/21", "10:30"));
  Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00");
  scheduler_.Start();
  const time_point tomorrow = At("1405/09/22", "10:00");
  EXPECT_EQ(Settle(), tomorrow);
  std::shared_ptr<ScheduledTask> lock;
  const struct {
    const char* change;
    std::function<void()> make;
    time_point sleepsUntil;
  } steps[] = {
      {"created", [&] { lock = Add(2, Action::Lock, Repeat::Once, "1405/09/21", "10:31"); }, At("1405/09/21", "10:31")},
      {"updated",
       [&] {
         lock->UpdateTask(Task{.action = Action::Lock,
                               .repeat = Repeat::Once,
                               .dueDate = "1405/09/21",
                               .dueTime = "10:45",
                               .program = "task2"});
       },
       At("1405/09/21", "10:45")},
      // As the data module tells of a new value.
      {"WarningLeadSeconds",
       [&] {
         warningLead_ = 90;
         scheduler_.Reschedule();
       },
       At("1405/09/21", "10:43", 30)},
      {"paused", [&] { lock->Pause(); }, tomorrow},
      {"resumed", [&] { lock->Resume(); }, At("1405/09/21", "10:43", 30)},
      {"ended", [&] { lock->Terminate(); }, tomorrow},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.change);
    step.make();
    EXPECT_EQ(Settle(), step.sleepsUntil);
  }
}

TEST_F(SchedulerThread, ATaskAddedWhileItSleepsUntilTomorrowRunsInItsMinute) {
  clock_.Set(At("1405/09/21", "10:30", 15));
  Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00");
  scheduler_.Start();
  EXPECT_EQ(Settle(), At("1405/09/22", "10:00"));
  Add(2, Action::RunProgram, Repeat::Once, "1405/09/21", "10:31");
  EXPECT_EQ(Settle(), At("1405/09/21", "10:31"));
  clock_.Advance(45s);
  EXPECT_EQ(Settle(), At("1405/09/22", "10:00"));
  EXPECT_EQ(PerformedAt(2), std::vector{At("1405/09/21", "10:31")});
  EXPECT_EQ(ended_, std::vector<std::int32_t>{2});
}

// The warning's closing, not a timer, brings the action that waited for it.
TEST_F(SchedulerThread, AClosedWarningWakesItForTheAction) {
  warningLead_ = 60;
  clock_.Set(At("1405/09/21", "09:58"));
  Add(1, Action::Shutdown, Repeat::Daily, "1405/01/01", "10:00");
  scheduler_.Start();
  EXPECT_EQ(Settle(), At("1405/09/21", "09:59"));
  clock_.Advance(60s);
  EXPECT_EQ(Settle(), std::nullopt);
  EXPECT_EQ(warning_.shown, std::vector<std::int32_t>{1});
  clock_.Advance(65s);  // nobody answers until 10:00:05
  warning_.Close();
  EXPECT_EQ(Settle(), At("1405/09/22", "09:59"));
  EXPECT_EQ(PerformedAt(1), std::vector{At("1405/09/21", "10:00", 5)});
}

struct ClockMove {
  const char* name;
  bool performedFirst;  // the task first runs at 10:00, and the clock goes on to 10:00:40
  bool set;             // the wall clock set; otherwise time passes (the machine asleep)
  const char* clock;
  int second;
  std::vector<int> performed;  // seconds after 10:00 at which the task ran, in the end
};

void PrintTo(const ClockMove& move, std::ostream* out) { *out << move.name; }

class ClockMoves : public SchedulerThread, public testing::WithParamInterface<ClockMove> {};

// A daily task at 10:00, the thread asleep from 09:00: the task runs in its minute or not at all,
// and never twice in one minute.
TEST_P(ClockMoves, WakeTheThreadAndKeepTheTaskInItsMinute) {
  const ClockMove& move = GetParam();
  clock_.Set(At("1405/09/21", "09:00"));
  Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00");
  scheduler_.Start();
  EXPECT_EQ(Settle(), At("1405/09/21", "10:00"));
  if (move.performedFirst) {
    clock_.Advance(1h);
    EXPECT_EQ(Settle(), At("1405/09/22", "10:00"));
    clock_.Advance(40s);
    EXPECT_EQ(Settle(), At("1405/09/22", "10:00"));
  }
  const time_point to = At("1405/09/21", move.clock, move.second);
  if (move.set) {
    clock_.Set(to);
  } else {
    clock_.Advance(to - clock_.Now());
    scheduler_.Reschedule();  // as the resume notice does
  }
  EXPECT_EQ(Settle(), At("1405/09/22", "10:00"));
  clock_.Advance(60s);
  EXPECT_EQ(Settle(), At("1405/09/22", "10:00"));
  std::vector<time_point> performed;
  for (const int second : move.performed) performed.push_back(At("1405/09/21", "10:00", second));
  EXPECT_EQ(PerformedAt(1), performed);
}

INSTANTIATE_TEST_SUITE_P(WhileAsleep, ClockMoves,
                         testing::Values(ClockMove{"SetForwardIntoItsMinute", false, true, "10:00", 30, {30}},
                                         ClockMove{"SetForwardPastItsMinute", false, true, "10:07", 0, {}},
                                         ClockMove{"MachineAsleepThroughItsMinute", false, false, "12:00", 0, {}},
                                         ClockMove{"SetBackBeforeItsMinuteOnceItRan", true, true, "09:59", 30, {0}},
                                         ClockMove{"SetBackIntoItsMinuteOnceItRan", true, true, "10:00", 20, {0}}),
                         [](const testing::TestParamInfo<ClockMove>& param) { return param.param.name; });

// The zone changed while the thread slept: occurrences are found again from the new zone's local
// date and time, as a fresh start would find them. At 01:00 on 1405/09/22 in Tehran it is still
// 22:30 on 1405/09/21 in Berlin.
TEST_F(SchedulerThread, AChangedTimeZoneMovesLocalOccurrences) {
  clock_.Set(At("1405/09/22", "01:00"));
  Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "23:00");
  scheduler_.Start();
  EXPECT_EQ(Settle(), At("1405/09/22", "23:00"));
  const test::ScopedEnv berlin("TZ", "Europe/Berlin");
  clock_.ChangeZone();
  const std::optional<time_point> next = Settle();
  tzset();
  EXPECT_EQ(next, At("1405/09/21", "23:00"));
  scheduler_.Stop();
}

}  // namespace
}  // namespace zorvat
