#include "core/scheduler/task.h"

#include <algorithm>
#include <limits>

#include "core/scheduler/scheduler.h"
#include "core/system/system_texts.h"

namespace zorvat {
namespace {
constexpr int kModemAttempts = 11;
// Where warnings are off (SnoozeSeconds 0), a caught-up run still warns this long ahead.
constexpr int kCatchUpLeadSeconds = 60;
// How many occurrences one span of a look back steps through at most.
constexpr int kMostPassed = 1000;

bool SameRepeat(RepeatRule a, RepeatRule b) {
  a.runCount = b.runCount = 0;
  a.postponedTo = b.postponedTo = std::nullopt;
  a.ruleSince = b.ruleSince = std::nullopt;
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
  bool mayWake = false;
  {
    const std::lock_guard lock(FMutex);
    if (FEnded) return;
    mayWake = FRule.taskType == ttPowerOn || rule.taskType == ttPowerOn;
    // A run counted here may not have reached the row yet: an edit that keeps the rule keeps
    // the count.
    if (SameRepeat(rule.repeat, FRule.repeat)) {
      rule.repeat.runCount = std::max(rule.repeat.runCount, FRule.repeat.runCount);
    }
    FRule = std::move(rule);
    const bool onScreen = FWaiting && FWarned;
    const time_point now = FScheduler.GetClock().Now();
    ended = SetNextRunLocked(now);
    // Edited from its own warning for a moment the countdown still covers: that warning goes
    // on, and no second one comes.
    if (onScreen && FRunMoment && *FRunMoment - now <= std::chrono::seconds(FScheduler.SnoozeSeconds())) {
      FWarned = true;
    }
  }
  if (ended) FScheduler.Ended(shared_from_this());
  FScheduler.PostponeDropped(shared_from_this());
  FScheduler.TaskChanged(mayWake);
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
  FScheduler.TaskChanged(WakesTheMachine());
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
  FScheduler.TaskChanged(WakesTheMachine());
}

TTask::time_point TTask::PostponedMoment(std::chrono::minutes delay) const {
  const time_point now = FScheduler.GetClock().Now();
  const std::lock_guard lock(FMutex);
  const time_point due = FRunMoment ? std::max(*FRunMoment, now) : now;
  return std::chrono::ceil<std::chrono::minutes>(due + delay);
}

std::optional<TTask::time_point> TTask::PostponedMomentLocked() const {
  if (!FRule.repeat.postponedTo) return std::nullopt;
  // An occurrence begins with its minute, as the warning's minute and the task list count:
  // a moment within one is the next.
  return std::chrono::ceil<std::chrono::minutes>(time_point{std::chrono::seconds(*FRule.repeat.postponedTo)});
}

bool TTask::PostponedRunLocked(time_point from) {
  const std::optional<time_point> postponed = PostponedMomentLocked();
  if (!postponed) return false;
  const time_point moment = *postponed;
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
  FCatchUpLead.reset();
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
  const NextOccurrence next = NextRunDate(rule.dueDate, rule.dueTime, rule.schType, rule.repeat,
                                          FScheduler.HolidayCalendar(), FScheduler.GetClock().Now());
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
  FScheduler.TaskChanged(WakesTheMachine());
}

void TTask::Resume() {
  bool ended = false;
  {
    const std::lock_guard lock(FMutex);
    FPaused = false;
    // A repeating task's moment that went by while it was paused is not caught up: the user held
    // it back. A one-time task's is over, as it always was. Resumed before its first pass (the
    // data module makes every runner paused and resumes the active ones), that pass still looks
    // back at what the program missed.
    const time_point now = FScheduler.GetClock().Now();
    if (!FFresh && !FEnded && !FBusy && !FWaiting && FRunMoment && now >= *FRunMoment + std::chrono::minutes(1)) {
      ended = SetNextRunLocked(now);
    }
  }
  if (ended) FScheduler.Ended(shared_from_this());
  FScheduler.TaskChanged(WakesTheMachine());
}

void TTask::Terminate() {
  {
    const std::lock_guard lock(FMutex);
    FEnded = true;
  }
  FScheduler.TaskChanged(WakesTheMachine());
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

bool TTask::WakesTheMachine() const {
  const std::lock_guard lock(FMutex);
  return FRule.taskType == ttPowerOn;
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

ActionResult TTask::PerformAction() {
  const TaskRule rule = Rule();
  const SchedulerServices& services = FScheduler.Services();
  switch (rule.taskType) {
    case ttPowerOn:
      return true;  // the wake timer has done the work
    case ttModemReboot:
      // A modem that is still starting up refuses the first tries. The program's end stops them.
      for (int attempt = 0; attempt < kModemAttempts; ++attempt) {
        const std::stop_token stop = FScheduler.StopToken();
        if (stop.stop_requested() || !services.rebootModem) break;
        if (services.rebootModem(stop)) return true;
      }
      return {false, texts::kModemNoAnswer};
    default:
      if (rule.taskType < ttRestart || rule.taskType > ttRunProgram || !services.systemAction) return false;
      return services.systemAction(rule);
  }
}

TTask::Step TTask::Pass(time_point now, int snoozeSeconds, bool recompute, std::optional<time_point>& missed) {
  using std::chrono::minutes;
  const std::lock_guard lock(FMutex);
  if (FEnded) return Step::None;
  bool moved = false;
  if (std::exchange(FFresh, false) && !FPaused && !FBusy && !FWaiting && !FNoOccurrence) {
    const Step step = std::exchange(FMissedAtStart, false)
                          ? Overdue(Passed{FRunMoment, std::nullopt}, now, true, snoozeSeconds, missed)
                          : LookBack(now, FScheduler.LastRecorded(FTaskID), snoozeSeconds, missed);
    if (step == Step::Ended) return step;
    moved = step == Step::Moved;
  }
  if (recompute && !FBusy && !FWaiting) {
    const std::optional<time_point> before = FRunMoment;
    const bool warned = FWarned;
    if (SetNextRunLocked(now)) return Step::Ended;
    // The same occurrence found again keeps its warning: it is not shown twice.
    if (FRunMoment == before) FWarned = warned;
    moved = true;
  }
  if (FBusy || FWaiting || FPaused || FNoOccurrence || !FRunMoment) return moved ? Step::Moved : Step::None;
  if (now >= *FRunMoment + minutes(1) && !(FCatchUpLead && !FWarned)) {
    // A caught-up run whose minute passed after its warning (the machine slept) is over; a
    // minute of the rule that went by unseen (asleep, the clock set forward) is missed. One
    // whose warning is still to come waits for it.
    if (FCatchUpLead) return SetNextRunLocked(now) ? Step::Ended : Step::Moved;
    // A postponed run is no occurrence of the rule: gone by unseen, it is missed (a one-time
    // task's when it ends), and the rule holds again.
    if (PostponedMomentLocked() == FRunMoment) {
      if (FRule.schType != stOnce) missed = FRunMoment;
      return SetNextRunLocked(now) ? Step::Ended : Step::Moved;
    }
    const Step step =
        Overdue(PassedOccurrences(*FRunMoment - std::chrono::seconds(1), now), now, false, snoozeSeconds, missed);
    if (step != Step::None) return step;
    moved = true;
  }
  const Step idle = moved ? Step::Moved : Step::None;
  const time_point occurrence = *FRunMoment;
  const bool warns = TaskTypeWarns(FRule.taskType) && (snoozeSeconds > 0 || FCatchUpLead);
  if (warns && !FWarned) {
    // A warned action never comes before its warning was on screen.
    if (!FCatchUpLead && !WarningDue(occurrence, now, snoozeSeconds)) return idle;
    // A warning held back (the window busy with another) gives its whole lead once it is
    // shown, and one that would be over at once (its moment come) does too.
    const auto least = std::chrono::seconds(FCatchUpLead ? *FCatchUpLead : 1);
    if (occurrence - now < least) CatchUp(now, snoozeSeconds);
    FWaiting = true;
    return Step::Warn;
  }
  if (now >= occurrence && now < occurrence + minutes(1)) {
    FBusy = true;
    FActing = occurrence;
    return Step::Act;
  }
  return idle;
}

TTask::Step TTask::LookBack(time_point now, std::optional<time_point> lastRecorded, int snoozeSeconds,
                            std::optional<time_point>& missed) {
  using std::chrono::minutes;
  using std::chrono::seconds;
  std::optional<time_point> after = lastRecorded;
  // Without an entry nothing tells whether the program ran at an earlier occurrence: only those
  // it would catch up count. An occurrence exactly as late as the rule allows is still caught up.
  if (!after && FRule.repeat.catchUpMinutes > 0) after = now - minutes(FRule.repeat.catchUpMinutes) - seconds(1);
  if (!after) return Step::None;
  // Nothing before the rule was saved, or the task made active, was this task's to miss.
  if (FRule.repeat.ruleSince) after = std::max(*after, time_point{seconds(*FRule.repeat.ruleSince)});
  // A run put off to a moment still ahead is what comes next; what it was put off from is done.
  if (const std::optional<time_point> postponed = PostponedMomentLocked(); postponed && FRunMoment == postponed) {
    return Step::None;
  }
  const Passed passed = PassedOccurrences(*after, now);
  if (!passed.latest && FRule.schType != stOnce) return Step::None;
  return Overdue(passed, now, true, snoozeSeconds, missed);
}

TTask::Step TTask::Overdue(const Passed& passed, time_point now, bool seenLate, int snoozeSeconds,
                           std::optional<time_point>& missed) {
  using std::chrono::minutes;
  const bool once = FRule.schType == stOnce;
  if (!passed.latest) return SetNextRunLocked(now) ? Step::Ended : Step::Moved;
  const time_point latest = *passed.latest;
  if (!seenLate && now < latest + minutes(1)) {
    if (passed.before && !once) missed = passed.before;
    FRunDate = ToSolarMoment(latest).date;
    FRunTime = FRule.dueTime;
    FRunMoment = latest;
    FWarned = false;
    return Step::None;
  }
  const int catchUp = FRule.repeat.catchUpMinutes;
  // Waking the computer is over once it is awake.
  if (catchUp > 0 && FRule.taskType != ttPowerOn && now - latest <= minutes(catchUp)) {
    CatchUp(now, snoozeSeconds);
    return Step::None;
  }
  // A one-time task is recorded as missed when it ends.
  if (!once) missed = latest;
  return SetNextRunLocked(now) ? Step::Ended : Step::Moved;
}

std::optional<TTask::time_point> TTask::LastOccurrenceIn(time_point after, time_point now) const {
  std::optional<time_point> latest;
  for (int step = 0; step < kMostPassed; ++step) {
    const NextOccurrence next =
        NextRunDate(FRule.dueDate, FRule.dueTime, FRule.schType, FRule.repeat, FScheduler.HolidayCalendar(), after);
    if (!next.date) break;
    const std::optional<time_point> moment = FromSolarMoment({*next.date, FRule.dueTime});
    if (!moment || *moment > now || *moment <= after) break;
    latest = moment;
    after = *moment;
  }
  return latest;
}

std::optional<TTask::time_point> TTask::LatestOccurrence(time_point after, time_point now) const {
  // Looked for in ever wider spans back from now: every rule occurs within a few days or within
  // a year, so a long absence, or a clock set forward by years, takes a few steps, not one for
  // every occurrence since.
  for (auto span = std::chrono::days(2);; span *= 4) {
    const time_point from = now - after <= span ? after : now - span;
    if (const auto latest = LastOccurrenceIn(from, now)) return latest;
    if (from == after) return std::nullopt;
  }
}

TTask::Passed TTask::PassedOccurrences(time_point after, time_point now) const {
  Passed passed;
  passed.latest = LatestOccurrence(after, now);
  // The one before matters only while the latest one's minute is running.
  if (passed.latest && now < *passed.latest + std::chrono::minutes(1)) {
    passed.before = LatestOccurrence(after, *passed.latest - std::chrono::seconds(1));
  }
  return passed;
}

void TTask::CatchUp(time_point now, int snoozeSeconds) {
  using std::chrono::seconds;
  // Nobody saw this run coming while the computer slept or the program was closed: a type that
  // warns always warns first, with time to answer, even where warnings are off, so no computer
  // shuts down the moment it is back.
  const int lead = !TaskTypeWarns(FRule.taskType) ? 0 : snoozeSeconds > 0 ? snoozeSeconds : kCatchUpLeadSeconds;
  const time_point at = std::chrono::floor<seconds>(now) + seconds(lead);
  const SolarMoment solar = ToSolarMoment(at);
  FRunDate = solar.date;
  FRunTime = solar.clock;
  FRunMoment = at;
  FWarned = false;
  FCatchUpLead = lead;
}

void TTask::AtStart() {
  const std::lock_guard lock(FMutex);
  FFresh = true;
  if (!FMissed || FRule.schType != stOnce) return;
  const std::optional<time_point> due = FromSolarMoment({FRule.dueDate, FRule.dueTime});
  if (!due) return;
  // Its first pass decides, once the data module has resumed it or not: active, it is caught up
  // or missed; inactive (cancelled from its warning, say), the user held it back and it stays
  // as it is.
  FEnded = false;
  FMissed = false;
  FRunMoment = due;
  FMissedAtStart = true;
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
    // Held back by another task's warning: this one comes as soon as the window is free, with
    // its whole lead, and the action waits for it.
    if (!FCatchUpLead) {
      const int snooze = FScheduler.SnoozeSeconds();
      FCatchUpLead = snooze > 0 ? snooze : kCatchUpLeadSeconds;
    }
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
  if (!FWarned && TaskTypeWarns(FRule.taskType) && (snoozeSeconds > 0 || FCatchUpLead)) {
    // Due, yet the window was showing another task's warning: tried again each second until
    // it is shown.
    if (FCatchUpLead || WarningDue(occurrence, now, snoozeSeconds)) {
      consider(std::chrono::floor<seconds>(now) + seconds(1));
    } else {
      consider(occurrence - seconds(snoozeSeconds));
    }
    return next;
  }
  consider(occurrence);
  // Should the pass of its minute fail, the runner moves on at the minute's end rather than
  // waiting for a date that never comes again.
  consider(occurrence + std::chrono::minutes(1));
  return next;
}

}  // namespace zorvat
