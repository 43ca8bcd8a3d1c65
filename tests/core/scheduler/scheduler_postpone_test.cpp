// A run put off from its warning: the runner warns and acts once at the new moment, then follows
// its rule again; the moment travels in the rule, so it outlives a restart.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/scheduler/scheduler_fixture.h"

namespace zorvat {
namespace {

using namespace std::chrono_literals;
using test::At;
using time_point = std::chrono::system_clock::time_point;

std::int64_t Seconds(time_point moment) {
  return std::chrono::floor<std::chrono::seconds>(moment).time_since_epoch().count();
}

using PostponedRunners = test::SchedulerTest;

// Warned at 09:59 for 10:00 and put off by ten minutes 20 seconds later: nothing at 10:00, the
// warning and the action in the minute after 10:09:20, and the next day by the rule.
TEST_F(PostponedRunners, ADailyTaskRunsOnceAtTheNewMomentThenByItsRule) {
  warningLead_ = 60;
  clock_.Set(At("1405/09/21", "09:00"));
  const auto task = Add(1, Action::Lock, Repeat::Daily, "1405/01/01", "10:00");
  Run(At("1405/09/21", "09:59"), At("1405/09/21", "09:59", 20));
  ASSERT_EQ(warning_.shown, std::vector<std::int32_t>{1});
  task->Postpone(At("1405/09/21", "10:09", 20));
  warning_.Close();
  EXPECT_EQ(task->NextRun(), (SolarMoment{"1405/09/21", "10:10"}));
  EXPECT_TRUE(postponeEnded_.empty());

  EXPECT_EQ(Wakes(At("1405/09/21", "09:59", 20), 4),
            (std::vector<std::string>{"1405/09/21 10:09:00 warns", "1405/09/21 10:10:00 acts",
                                      "1405/09/22 09:59:00 warns", "1405/09/22 10:00:00 acts"}));
  EXPECT_EQ(PerformedAt(1), (std::vector{At("1405/09/21", "10:10"), At("1405/09/22", "10:00")}));
  EXPECT_EQ(postponeEnded_, std::vector<std::int32_t>{1});
  EXPECT_EQ(counted_.size(), 2u);
}

// Put off from its warning, whatever the warning's lead, the run lands ten minutes after its own
// moment: it warns again before it, acts once then, and the moment it was put off from never
// runs. Warnings off, there is no window; the runner is put off directly.
TEST_F(PostponedRunners, ARunPutOffLandsAfterItsOwnMomentWhateverTheLead) {
  struct Case {
    int lead;
    std::vector<std::string> wakes;  // from the answer on
  };
  const Case cases[] = {
      {0, {"1405/09/21 10:10:00 acts", "1405/09/22 10:00:00 acts"}},
      {60, {"1405/09/21 10:09:00 warns", "1405/09/21 10:10:00 acts", "1405/09/22 09:59:00 warns"}},
      {600, {"1405/09/21 10:00:00 warns", "1405/09/21 10:10:00 acts", "1405/09/22 09:50:00 warns"}},
      {3600, {"1405/09/21 09:10:00 warns", "1405/09/21 10:10:00 acts", "1405/09/22 09:00:00 warns"}},
  };
  std::int32_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lead);
    warningLead_ = c.lead;
    performed_.clear();
    clock_.Set(At("1405/09/21", "08:00"));
    const auto task = Add(++id, Action::Shutdown, Repeat::Daily, "1405/01/01", "10:00");
    const time_point answered =
        c.lead > 0 ? At("1405/09/21", "10:00") - std::chrono::seconds(c.lead) + 5s : At("1405/09/21", "09:00");
    if (c.lead > 0) {
      Run(answered - 5s, answered);
      ASSERT_EQ(warning_.shown.back(), id);
    } else {
      clock_.Set(answered);
    }
    const time_point moment = task->PostponedMoment(10min);
    EXPECT_EQ(moment, At("1405/09/21", "10:10"));
    task->Postpone(moment);
    if (c.lead > 0) warning_.Close();
    EXPECT_EQ(Wakes(answered, c.wakes.size()), c.wakes);
    EXPECT_EQ(PerformedAt(id).front(), At("1405/09/21", "10:10"));
    task->Terminate();
  }
}

// A one-time task put off runs at the new moment and then ends as having run.
TEST_F(PostponedRunners, AOneTimeTaskRunsAtTheNewMomentAndEnds) {
  warningLead_ = 30;
  clock_.Set(At("1405/09/21", "09:00"));
  const auto task = Add(1, Action::Shutdown, Repeat::Once, "1405/09/21", "10:00");
  Run(At("1405/09/21", "09:59", 30), At("1405/09/21", "09:59", 30));
  task->Postpone(At("1405/09/21", "10:30"));
  warning_.Close();
  EXPECT_EQ(Wakes(At("1405/09/21", "09:59", 30), 3),
            (std::vector<std::string>{"1405/09/21 10:29:30 warns", "1405/09/21 10:30:00 acts", "nothing"}));
  EXPECT_EQ(ended_, std::vector<std::int32_t>{1});
  EXPECT_FALSE(task->Missed());
  EXPECT_EQ(postponeEnded_, std::vector<std::int32_t>{1});
}

// Refused or failed, the postponed run has had its turn: the postponement ends all the same.
// A one-time task keeps its row, as after any failure.
TEST_F(PostponedRunners, AFailedRunEndsThePostponement) {
  clock_.Set(At("1405/09/21", "09:00"));
  const auto daily = Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00");
  const auto once = Add(2, Action::RunProgram, Repeat::Once, "1405/09/21", "10:00");
  daily->Postpone(At("1405/09/21", "11:00"));
  once->Postpone(At("1405/09/21", "11:00"));
  actionTakesPlace_ = false;
  Run(At("1405/09/21", "10:00"), At("1405/09/21", "10:00"));
  EXPECT_TRUE(performed_.empty());
  Run(At("1405/09/21", "11:00"), At("1405/09/21", "11:00"));
  // Each action on a worker of its own: their reports come in either order.
  std::sort(failed_.begin(), failed_.end());
  std::sort(postponeEnded_.begin(), postponeEnded_.end());
  EXPECT_EQ(failed_, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(postponeEnded_, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(daily->NextRun(), (SolarMoment{"1405/09/22", "10:00"}));
  EXPECT_FALSE(once->Ended());
}

// The moment as the row keeps it, read at a start: still ahead, it is the next occurrence; gone
// by, it is a missed run (not caught up here) and the task follows its rule, or a one-time task
// ends as missed.
struct StartRow {
  const char* name;
  Repeat sch;
  const char* dueDate;
  const char* postponedClock;  // on 1405/09/21
  std::vector<std::string> wakes;
  bool postponeEnded;
  bool missed;
};

void PrintTo(const StartRow& row, std::ostream* out) { *out << row.name; }

const StartRow kStartRows[] = {
    {"DailyAhead",
     Repeat::Daily,
     "1405/01/01",
     "10:20",
     {"1405/09/21 10:20:00 acts", "1405/09/22 10:00:00 acts"},
     false,
     false},
    {"DailyGoneBy", Repeat::Daily, "1405/01/01", "10:05", {"1405/09/22 10:00:00 acts"}, true, false},
    {"OnceAhead", Repeat::Once, "1405/09/21", "10:20", {"1405/09/21 10:20:00 acts", "nothing"}, false, false},
    {"OnceGoneBy", Repeat::Once, "1405/09/21", "10:05", {"nothing"}, true, true},
};

class PostponedAtStart : public test::SchedulerTest, public testing::WithParamInterface<StartRow> {};

TEST_P(PostponedAtStart, IsTheNextRunOnlyWhileAhead) {
  const StartRow& row = GetParam();
  const time_point start = At("1405/09/21", "10:10");
  clock_.Set(start);
  const auto task = Add(1, Action::RunProgram, row.sch, row.dueDate, "10:00",
                        RepeatRule{.postponedTo = Seconds(At("1405/09/21", row.postponedClock))});
  Run(start, start);  // the first pass, as the scheduler's thread makes it at once
  EXPECT_EQ(postponeEnded_, row.postponeEnded ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{});
  EXPECT_EQ(task->Missed(), row.missed);
  EXPECT_EQ(Wakes(start, row.wakes.size()), row.wakes);
}

INSTANTIATE_TEST_SUITE_P(Rows, PostponedAtStart, testing::ValuesIn(kStartRows),
                         [](const testing::TestParamInfo<StartRow>& param) { return param.param.name; });

// The wake timer is armed for a power-on task's postponed moment, and for its rule after it.
TEST_F(PostponedRunners, TheWakeTimerFollowsThePostponedMoment) {
  clock_.Set(At("1405/09/21", "09:00"));
  Add(1, Action::PowerOn, Repeat::Daily, "1405/01/01", "10:00",
      RepeatRule{.postponedTo = Seconds(At("1405/09/21", "10:30"))});
  ASSERT_FALSE(armed_.empty());
  EXPECT_EQ(armed_.back(), At("1405/09/21", "10:30"));
  Run(At("1405/09/21", "10:30"), At("1405/09/21", "10:30"));
  EXPECT_EQ(armed_.back(), At("1405/09/22", "10:00"));
}

// An edit of the same rule (the row read before the postponement ended) neither brings an
// acted-on moment back nor loses a run counted; the moment of a new rule's row stands.
TEST_F(PostponedRunners, AnEditWithAStaleMomentDoesNotRunItAgain) {
  clock_.Set(At("1405/09/21", "09:00"));
  const RepeatRule postponed{.endTimes = 5, .postponedTo = Seconds(At("1405/09/21", "10:30"))};
  const auto task = Add(1, Action::RunProgram, Repeat::Daily, "1405/01/01", "10:00", postponed);
  Run(At("1405/09/21", "10:30"), At("1405/09/21", "10:30"));
  main_.RunPending();
  postponeEnded_.clear();
  clock_.Set(At("1405/09/21", "10:20"));  // set back before the moment it has run at
  task->UpdateTask(Task{.action = Action::RunProgram,
                        .repeat = Repeat::Daily,
                        .dueDate = "1405/01/01",
                        .dueTime = "10:00",
                        .program = "task1",
                        .rule = postponed});
  main_.RunPending();
  EXPECT_EQ(task->NextRun(), (SolarMoment{"1405/09/22", "10:00"}));
  EXPECT_EQ(task->RunCount(), 1);
  EXPECT_EQ(postponeEnded_, std::vector<std::int32_t>{1});
  EXPECT_EQ(PerformedAt(1), std::vector{At("1405/09/21", "10:30")});
}

}  // namespace
}  // namespace zorvat
