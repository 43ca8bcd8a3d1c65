#include "core/scheduler/task.h"

#include <algorithm>
#include <limits>

#include "core/scheduler/scheduler.h"

namespace zorvat {
namespace {
constexpr int kModemAttempts = 11;

bool SameRepeat(RepeatRule a, RepeatRule b) {
  a.runCount = b.runCount = 0;
  a.postponedTo = b.postponedTo = std::nullopt;
  return a == b;
}
}  // namespace

bool TaskTypeWarns(std::uint8_t taskType) {
  return (taskType >= ttRestart && taskType <= ttMonitorOff) || taskType == ttModemReboot;
}

TTask::TTask(Scheduler& scheduler, std::int32_t taskId, TaskRule rule, bool paused)
    : FScheduler(scheduler), FTaskID(taskId), FRule(std::move(rule)), FPaused(paused) {
  const std::lock_guard lock(FMutex);
  SetNextRunLocked(FScheduler.GetClock().Now());
}

void TTask::UpdateTask(TaskRule rule) {
  bool ended = false;
  {
    const std::lock_guard lock(FMutex);
    if (FEnded) return;
    // A run counted here may not have reached the row yet: an edit that keeps the rule keeps
    // the count.
    if (SameRepeat(rule.repeat, FRule.repeat)) {
      rule.repeat.runCount = std::max(rule.repeat.runCount, FRule.repeat.runCount);
    }
    FRule = std::move(rule);
    ended = SetNextRunLocked(FScheduler.GetClock().Now());
  }
  if (ended) FScheduler.Ended(shared_from_this());
  FScheduler.PostponeDropped(shared_from_this());
  FScheduler.TaskChanged();
}

std::string TTask::GetDescription() const { return GetDescription(FScheduler.Permissions(TaskType())); }

std::string TTask::GetDescription(const PowerPermissions& permissions) const {
  const TaskRule rule = Rule();
  return DescribeTask(
      TaskDescriptionInput{rule.taskType, rule.schType, rule.dueDate, rule.dueTime, rule.progPath, rule.repeat},
      permissions);
}

void TTask::SetNextRun() {
  bool ended = false;
  {
    const std::lock_guard lock(FMutex);
    if (FEnded) return;
    ended = SetNextRunLocked(FScheduler.GetClock().Now());
  }
  if (ended) FScheduler.Ended(shared_from_this());
  FScheduler.PostponeDropped(shared_from_this());
  FScheduler.TaskChanged();
}

void TTask::Postpone(time_point moment) {
  bool ended = false;
  {
    const std::lock_guard lock(FMutex);
    if (FEnded) return;
    FRule.repeat.postponedTo = std::chrono::floor<std::chrono::seconds>(moment).time_since_epoch().count();
    ended = SetNextRunLocked(FScheduler.GetClock().Now());
  }
  if (ended) FScheduler.Ended(shared_from_this());
  FScheduler.PostponeDropped(shared_from_this());
  FScheduler.TaskChanged();
}

bool TTask::PostponedRunLocked(time_point from) {
  if (!FRule.repeat.postponedTo) return false;
  // An occurrence begins with its minute, as the warning's minute and the task list count:
  // a moment within one is the next.
  const time_point moment =
      std::chrono::ceil<std::chrono::minutes>(time_point{std::chrono::seconds(*FRule.repeat.postponedTo)});
  if (moment <= from) {
    // Run already, or gone by while the program or the machine was not running: a missed run
    // like any other, and the rule takes over again.
    FRule.repeat.postponedTo.reset();
    FPostponeDropped = true;
    return false;
  }
  const SolarMoment local = ToSolarMoment(moment);
  FRunDate = local.date;
  FRunTime = local.clock;
  FRunMoment = moment;
  return true;
}

bool TTask::SetNextRunLocked(time_point now) {
  FRunTime = FRule.dueTime;
  FRunDate = FRule.dueDate;
  FRunMoment.reset();
  FWarned = false;
  FNoOccurrence = false;
  const time_point from = FPerformed ? std::max(now, *FPerformed) : now;
  if (PostponedRunLocked(from)) return false;
  const NextOccurrence next =
      NextRunDate(FRule.dueDate, FRule.dueTime, FRule.schType, FRule.repeat, FScheduler.HolidayCalendar(), from);
  if (next.ended) {
    FEnded = true;
    FEndReached = true;
    return true;
  }
  if (!next.date) {
    if (FRule.schType == stOnce) {
      FEnded = true;
      FMissed = true;  // unless the caller has just acted
      return true;
    }
    FNoOccurrence = true;
    return false;
  }
  FRunDate = *next.date;
  FRunMoment = FromSolarMoment({FRunDate, FRunTime});
  FNoOccurrence = !FRunMoment.has_value();
  return false;
}

std::string TTask::PeekNextRunDate() const {
  const TaskRule rule = Rule();
  if (rule.schType == stOnce) return rule.dueDate;
  const NextOccurrence next = NextRunDate(rule.dueDate, rule.dueTime, rule.schType, rule.repeat, FScheduler.HolidayCalendar(),
                                   FScheduler.GetClock().Now());
  return next.date ? *next.date : rule.dueDate;
}

std::optional<std::int64_t> TTask::SecondsToRun() const {
  std::optional<time_point> moment;
  {
    const std::lock_guard lock(FMutex);
    moment = FRunMoment;
  }
  if (!moment) return std::nullopt;
  const auto difference = *moment - FScheduler.GetClock().Now();
  return std::chrono::duration_cast<std::chrono::seconds>(difference < difference.zero() ? -difference : difference)
      .count();
}

void TTask::Pause() {
  {
    const std::lock_guard lock(FMutex);
    FPaused = true;
  }
  FScheduler.TaskChanged();
}

void TTask::Resume() {
  {
    const std::lock_guard lock(FMutex);
    FPaused = false;
  }
  FScheduler.TaskChanged();
}

void TTask::Terminate() {
  {
    const std::lock_guard lock(FMutex);
    FEnded = true;
  }
  FScheduler.TaskChanged();
}

std::uint8_t TTask::TaskType() const {
  const std::lock_guard lock(FMutex);
  return FRule.taskType;
}

bool TTask::Paused() const {
  const std::lock_guard lock(FMutex);
  return FPaused;
}

bool TTask::Ended() const {
  const std::lock_guard lock(FMutex);
  return FEnded;
}

bool TTask::Missed() const {
  const std::lock_guard lock(FMutex);
  return FMissed;
}

bool TTask::EndReached() const {
  const std::lock_guard lock(FMutex);
  return FEndReached;
}

std::int32_t TTask::RunCount() const {
  const std::lock_guard lock(FMutex);
  return FRule.repeat.runCount;
}

SolarMoment TTask::NextRun() const {
  const std::lock_guard lock(FMutex);
  return {FRunDate, FRunTime};
}

std::optional<TTask::time_point> TTask::PendingWake() const {
  const std::lock_guard lock(FMutex);
  if (FRule.taskType != ttPowerOn || FPaused || FEnded) return std::nullopt;
  return FRunMoment;
}

TaskRule TTask::Rule() const {
  const std::lock_guard lock(FMutex);
  return FRule;
}

bool TTask::TakePostponeDropped() {
  const std::lock_guard lock(FMutex);
  return std::exchange(FPostponeDropped, false);
}

bool TTask::PerformAction() {
  const TaskRule rule = Rule();
  const SchedulerServices& services = FScheduler.Services();
  switch (rule.taskType) {
    case ttPowerOn:
      return true;  // the wake timer has done the work
    case ttModemReboot:
      // A modem that is still starting up refuses the first tries. The program's end stops them.
      for (int attempt = 0; attempt < kModemAttempts; ++attempt) {
        const std::stop_token stop = FScheduler.StopToken();
        if (stop.stop_requested() || !services.rebootModem) return false;
        if (services.rebootModem(stop)) return true;
      }
      return false;
    default:
      return rule.taskType >= ttRestart && rule.taskType <= ttRunProgram && services.systemAction &&
             services.systemAction(rule);
  }
}

TTask::Step TTask::Pass(time_point now, int snoozeSeconds, bool recompute) {
  using std::chrono::minutes;
  const std::lock_guard lock(FMutex);
  if (FEnded) return Step::None;
  bool moved = false;
  if (recompute && !FBusy && !FWaiting) {
    const std::optional<time_point> before = FRunMoment;
    const bool warned = FWarned;
    if (SetNextRunLocked(now)) return Step::Ended;
    // The same occurrence found again keeps its warning: it is not shown twice.
    if (FRunMoment == before) FWarned = warned;
    moved = true;
  }
  const Step idle = moved ? Step::Moved : Step::None;
  if (FBusy || FWaiting || FPaused || FNoOccurrence || !FRunMoment) return idle;
  const time_point occurrence = *FRunMoment;
  if (!FWarned && TaskTypeWarns(FRule.taskType) && WarningDue(occurrence, now, snoozeSeconds)) {
    FWaiting = true;
    return Step::Warn;
  }
  if (now >= occurrence && now < occurrence + minutes(1)) {
    FBusy = true;
    FActing = occurrence;
    return Step::Act;
  }
  // A minute that went by unseen (asleep, or the program closed): not caught up, but the
  // runner moves on at once instead of waiting for a date that never comes again.
  if (now >= occurrence + minutes(1)) return SetNextRunLocked(now) ? Step::Ended : Step::Moved;
  return idle;
}

bool TTask::ActionDone(bool failed) {
  const std::lock_guard lock(FMutex);
  FBusy = false;
  // Done or failed, this occurrence has had its turn: it is not tried again, even should the
  // clock be set back before it.
  FPerformed = FActing;
  // Whatever its result, the action ran: the run counts towards the rule's end.
  if (FRule.repeat.runCount < std::numeric_limits<std::int32_t>::max()) ++FRule.repeat.runCount;
  // A postponement is for one run, this one, whatever its result.
  if (FRule.repeat.postponedTo) {
    FRule.repeat.postponedTo.reset();
    FPostponeDropped = true;
  }
  if (FEnded) return false;
  if (failed && FRule.schType == stOnce) {
    // The row of a one-time task stays after a failure; the user sees it and decides.
    FNoOccurrence = true;
    return false;
  }
  const bool ended = SetNextRunLocked(FScheduler.GetClock().Now());
  if (ended) FMissed = false;
  return ended;
}

void TTask::WarningTaken(bool shown) {
  {
    const std::lock_guard lock(FMutex);
    if (shown) {
      FWarned = true;
      return;
    }
    FWaiting = false;
  }
  FScheduler.Reschedule();
}

void TTask::WarningClosed() {
  {
    const std::lock_guard lock(FMutex);
    FWaiting = false;
  }
  FScheduler.Reschedule();
}

std::optional<TTask::time_point> TTask::NextEvent(time_point now, int snoozeSeconds) const {
  using std::chrono::seconds;
  const std::lock_guard lock(FMutex);
  // What ends a pause, an action or a warning on screen wakes the scheduler itself.
  if (FEnded || FPaused || FBusy || FWaiting || FNoOccurrence || !FRunMoment) return std::nullopt;
  const time_point occurrence = *FRunMoment;
  std::optional<time_point> next;
  const auto consider = [&](time_point moment) {
    if (moment > now && (!next || moment < *next)) next = moment;
  };
  if (!FWarned && TaskTypeWarns(FRule.taskType) && snoozeSeconds > 0) {
    // Due, yet the window was showing another task's warning: tried again each second while
    // its warning time lasts.
    if (WarningDue(occurrence, now, snoozeSeconds)) {
      consider(std::chrono::floor<seconds>(now) + seconds(1));
    } else {
      consider(occurrence - seconds(snoozeSeconds));
    }
  }
  consider(occurrence);
  // Should the pass of its minute fail, the runner moves on at the minute's end rather than
  // waiting for a date that never comes again.
  consider(occurrence + std::chrono::minutes(1));
  return next;
}

}  // namespace zorvat
