#include "core/scheduler/scheduled_task.h"

#include <algorithm>
#include <limits>

#include "core/scheduler/scheduler.h"
#include "core/system/system_texts.h"

namespace zorvat {
namespace {
constexpr int kModemAttempts = 11;
// Where warnings are off (WarningLeadSeconds 0), a caught-up run still warns this long ahead.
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

ScheduledTask::ScheduledTask(Scheduler& scheduler, Task task, bool paused)
    : scheduler_(scheduler), taskID_(task.id), task_(std::move(task)), paused_(paused) {
  const std::lock_guard lock(mutex_);
  SetNextRunLocked(scheduler_.GetClock().Now());
}

void ScheduledTask::UpdateTask(Task task) {
  bool ended = false;
  bool mayWake = false;
  {
    const std::lock_guard lock(mutex_);
    if (ended_) return;
    mayWake = task_.action == Action::PowerOn || task.action == Action::PowerOn;
    // A run counted here may not have reached the row yet: an edit that keeps the rule keeps
    // the count.
    if (SameRepeat(task.rule, task_.rule)) {
      task.rule.runCount = std::max(task.rule.runCount, task_.rule.runCount);
    }
    task.id = taskID_;
    task_ = std::move(task);
    const bool onScreen = waiting_ && warned_;
    const time_point now = scheduler_.GetClock().Now();
    ended = SetNextRunLocked(now);
    // Edited from its own warning for a moment the countdown still covers: that warning goes
    // on, and no second one comes.
    if (onScreen && runMoment_ && *runMoment_ - now <= std::chrono::seconds(scheduler_.WarningLeadSeconds())) {
      warned_ = true;
    }
  }
  if (ended) scheduler_.Ended(shared_from_this());
  scheduler_.PostponeDropped(shared_from_this());
  scheduler_.TaskChanged(mayWake);
}

std::string ScheduledTask::GetDescription() const { return GetDescription(scheduler_.Permissions(TaskAction())); }

std::string ScheduledTask::GetDescription(const PowerPermissions& permissions) const {
  return DescribeTask(Snapshot(), permissions);
}

void ScheduledTask::SetNextRun() {
  bool ended = false;
  {
    const std::lock_guard lock(mutex_);
    if (ended_) return;
    ended = SetNextRunLocked(scheduler_.GetClock().Now());
  }
  if (ended) scheduler_.Ended(shared_from_this());
  scheduler_.PostponeDropped(shared_from_this());
  scheduler_.TaskChanged(WakesTheMachine());
}

void ScheduledTask::Postpone(time_point moment) {
  bool ended = false;
  {
    const std::lock_guard lock(mutex_);
    if (ended_) return;
    task_.rule.postponedTo = std::chrono::floor<std::chrono::seconds>(moment).time_since_epoch().count();
    ended = SetNextRunLocked(scheduler_.GetClock().Now());
  }
  if (ended) scheduler_.Ended(shared_from_this());
  scheduler_.PostponeDropped(shared_from_this());
  scheduler_.TaskChanged(WakesTheMachine());
}

ScheduledTask::time_point ScheduledTask::PostponedMoment(std::chrono::minutes delay) const {
  const time_point now = scheduler_.GetClock().Now();
  const std::lock_guard lock(mutex_);
  const time_point due = runMoment_ ? std::max(*runMoment_, now) : now;
  return std::chrono::ceil<std::chrono::minutes>(due + delay);
}

std::optional<ScheduledTask::time_point> ScheduledTask::PostponedMomentLocked() const {
  if (!task_.rule.postponedTo) return std::nullopt;
  // An occurrence begins with its minute, as the warning's minute and the task list count:
  // a moment within one is the next.
  return std::chrono::ceil<std::chrono::minutes>(time_point{std::chrono::seconds(*task_.rule.postponedTo)});
}

bool ScheduledTask::PostponedRunLocked(time_point from) {
  const std::optional<time_point> postponed = PostponedMomentLocked();
  if (!postponed) return false;
  const time_point moment = *postponed;
  if (moment <= from) {
    // Run already, or gone by while the program or the machine was not running: a missed run
    // like any other, and the rule takes over again.
    task_.rule.postponedTo.reset();
    postponeDropped_ = true;
    return false;
  }
  const SolarMoment local = ToSolarMoment(moment);
  runDate_ = local.date;
  runTime_ = local.clock;
  runMoment_ = moment;
  return true;
}

bool ScheduledTask::SetNextRunLocked(time_point now) {
  runTime_ = task_.dueTime;
  runDate_ = task_.dueDate;
  runMoment_.reset();
  warned_ = false;
  noOccurrence_ = false;
  catchUpLead_.reset();
  const time_point from = performed_ ? std::max(now, *performed_) : now;
  if (PostponedRunLocked(from)) return false;
  const NextOccurrence next =
      NextRunDate(task_.dueDate, task_.dueTime, task_.repeat, task_.rule, scheduler_.HolidayCalendar(), from);
  if (next.ended) {
    ended_ = true;
    endReached_ = true;
    return true;
  }
  if (!next.date) {
    if (task_.repeat == Repeat::Once) {
      ended_ = true;
      missed_ = true;  // unless the caller has just acted
      return true;
    }
    noOccurrence_ = true;
    return false;
  }
  runDate_ = *next.date;
  runMoment_ = FromSolarMoment({runDate_, runTime_});
  noOccurrence_ = !runMoment_.has_value();
  return false;
}

std::string ScheduledTask::PeekNextRunDate() const {
  const Task task = Snapshot();
  if (task.repeat == Repeat::Once) return task.dueDate;
  const NextOccurrence next = NextRunDate(task.dueDate, task.dueTime, task.repeat, task.rule,
                                          scheduler_.HolidayCalendar(), scheduler_.GetClock().Now());
  return next.date ? *next.date : task.dueDate;
}

std::optional<std::int64_t> ScheduledTask::SecondsToRun() const {
  std::optional<time_point> moment;
  {
    const std::lock_guard lock(mutex_);
    moment = runMoment_;
  }
  if (!moment) return std::nullopt;
  const auto difference = *moment - scheduler_.GetClock().Now();
  return std::chrono::duration_cast<std::chrono::seconds>(difference < difference.zero() ? -difference : difference)
      .count();
}

void ScheduledTask::Pause() {
  {
    const std::lock_guard lock(mutex_);
    paused_ = true;
  }
  scheduler_.TaskChanged(WakesTheMachine());
}

void ScheduledTask::Resume() {
  bool ended = false;
  {
    const std::lock_guard lock(mutex_);
    paused_ = false;
    // A repeating task's moment that went by while it was paused is not caught up: the user held
    // it back. A one-time task's is over, as it always was. Resumed before its first pass (the
    // data module makes every runner paused and resumes the active ones), that pass still looks
    // back at what the program missed.
    const time_point now = scheduler_.GetClock().Now();
    if (!fresh_ && !ended_ && !busy_ && !waiting_ && runMoment_ && now >= *runMoment_ + std::chrono::minutes(1)) {
      ended = SetNextRunLocked(now);
    }
  }
  if (ended) scheduler_.Ended(shared_from_this());
  scheduler_.TaskChanged(WakesTheMachine());
}

void ScheduledTask::Terminate() {
  {
    const std::lock_guard lock(mutex_);
    ended_ = true;
  }
  scheduler_.TaskChanged(WakesTheMachine());
}

Action ScheduledTask::TaskAction() const {
  const std::lock_guard lock(mutex_);
  return task_.action;
}

bool ScheduledTask::Paused() const {
  const std::lock_guard lock(mutex_);
  return paused_;
}

bool ScheduledTask::Ended() const {
  const std::lock_guard lock(mutex_);
  return ended_;
}

bool ScheduledTask::Missed() const {
  const std::lock_guard lock(mutex_);
  return missed_;
}

bool ScheduledTask::EndReached() const {
  const std::lock_guard lock(mutex_);
  return endReached_;
}

std::int32_t ScheduledTask::RunCount() const {
  const std::lock_guard lock(mutex_);
  return task_.rule.runCount;
}

SolarMoment ScheduledTask::NextRun() const {
  const std::lock_guard lock(mutex_);
  return {runDate_, runTime_};
}

bool ScheduledTask::WakesTheMachine() const {
  const std::lock_guard lock(mutex_);
  return task_.action == Action::PowerOn;
}

std::optional<ScheduledTask::time_point> ScheduledTask::PendingWake() const {
  const std::lock_guard lock(mutex_);
  if (task_.action != Action::PowerOn || paused_ || ended_) return std::nullopt;
  return runMoment_;
}

Task ScheduledTask::Snapshot() const {
  const std::lock_guard lock(mutex_);
  return task_;
}

bool ScheduledTask::TakePostponeDropped() {
  const std::lock_guard lock(mutex_);
  return std::exchange(postponeDropped_, false);
}

ActionResult ScheduledTask::PerformAction() {
  const Task task = Snapshot();
  const SchedulerServices& services = scheduler_.Services();
  switch (task.action) {
    case Action::PowerOn:
      return true;  // the wake timer has done the work
    case Action::ModemReboot:
      // A modem that is still starting up refuses the first tries. The program's end stops them.
      for (int attempt = 0; attempt < kModemAttempts; ++attempt) {
        const std::stop_token stop = scheduler_.StopToken();
        if (stop.stop_requested() || !services.rebootModem) break;
        if (services.rebootModem(stop)) return true;
      }
      return {false, texts::kModemNoAnswer};
    default:
      if (task.action < Action::Restart || task.action > Action::RunProgram || !services.systemAction) return false;
      return services.systemAction(task);
  }
}

ScheduledTask::Step ScheduledTask::Pass(time_point now, int warningLeadSeconds, bool recompute,
                                        std::optional<time_point>& missed) {
  using std::chrono::minutes;
  const std::lock_guard lock(mutex_);
  if (ended_) return Step::None;
  bool moved = false;
  if (std::exchange(fresh_, false) && !paused_ && !busy_ && !waiting_ && !noOccurrence_) {
    const Step step = std::exchange(missedAtStart_, false)
                          ? Overdue(Passed{runMoment_, std::nullopt}, now, true, warningLeadSeconds, missed)
                          : LookBack(now, scheduler_.LastRecorded(taskID_), warningLeadSeconds, missed);
    if (step == Step::Ended) return step;
    moved = step == Step::Moved;
  }
  if (recompute && !busy_ && !waiting_) {
    const std::optional<time_point> before = runMoment_;
    const bool warned = warned_;
    if (SetNextRunLocked(now)) return Step::Ended;
    // The same occurrence found again keeps its warning: it is not shown twice.
    if (runMoment_ == before) warned_ = warned;
    moved = true;
  }
  if (busy_ || waiting_ || paused_ || noOccurrence_ || !runMoment_) return moved ? Step::Moved : Step::None;
  if (now >= *runMoment_ + minutes(1) && !(catchUpLead_ && !warned_)) {
    // A caught-up run whose minute passed after its warning (the machine slept) is over; a
    // minute of the rule that went by unseen (asleep, the clock set forward) is missed. One
    // whose warning is still to come waits for it.
    if (catchUpLead_) return SetNextRunLocked(now) ? Step::Ended : Step::Moved;
    // A postponed run is no occurrence of the rule: gone by unseen, it is missed (a one-time
    // task's when it ends), and the rule holds again.
    if (PostponedMomentLocked() == runMoment_) {
      if (task_.repeat != Repeat::Once) missed = runMoment_;
      return SetNextRunLocked(now) ? Step::Ended : Step::Moved;
    }
    const Step step =
        Overdue(PassedOccurrences(*runMoment_ - std::chrono::seconds(1), now), now, false, warningLeadSeconds, missed);
    if (step != Step::None) return step;
    moved = true;
  }
  const Step idle = moved ? Step::Moved : Step::None;
  const time_point occurrence = *runMoment_;
  const bool warns = ActionWarns(task_.action) && (warningLeadSeconds > 0 || catchUpLead_);
  if (warns && !warned_) {
    // A warned action never comes before its warning was on screen.
    if (!catchUpLead_ && !WarningDue(occurrence, now, warningLeadSeconds)) return idle;
    // A warning held back (the window busy with another) gives its whole lead once it is
    // shown, and one that would be over at once (its moment come) does too.
    const auto least = std::chrono::seconds(catchUpLead_ ? *catchUpLead_ : 1);
    if (occurrence - now < least) CatchUp(now, warningLeadSeconds);
    waiting_ = true;
    return Step::Warn;
  }
  if (now >= occurrence && now < occurrence + minutes(1)) {
    busy_ = true;
    acting_ = occurrence;
    return Step::Act;
  }
  return idle;
}

ScheduledTask::Step ScheduledTask::LookBack(time_point now, std::optional<time_point> lastRecorded,
                                            int warningLeadSeconds, std::optional<time_point>& missed) {
  using std::chrono::minutes;
  using std::chrono::seconds;
  std::optional<time_point> after = lastRecorded;
  // Without an entry nothing tells whether the program ran at an earlier occurrence: only those
  // it would catch up count. An occurrence exactly as late as the rule allows is still caught up.
  if (!after && task_.rule.catchUpMinutes > 0) after = now - minutes(task_.rule.catchUpMinutes) - seconds(1);
  if (!after) return Step::None;
  // Nothing before the rule was saved, or the task made active, was this task's to miss.
  if (task_.rule.ruleSince) after = std::max(*after, time_point{seconds(*task_.rule.ruleSince)});
  // A run put off to a moment still ahead is what comes next; what it was put off from is done.
  if (const std::optional<time_point> postponed = PostponedMomentLocked(); postponed && runMoment_ == postponed) {
    return Step::None;
  }
  const Passed passed = PassedOccurrences(*after, now);
  if (!passed.latest && task_.repeat != Repeat::Once) return Step::None;
  return Overdue(passed, now, true, warningLeadSeconds, missed);
}

ScheduledTask::Step ScheduledTask::Overdue(const Passed& passed, time_point now, bool seenLate, int warningLeadSeconds,
                                           std::optional<time_point>& missed) {
  using std::chrono::minutes;
  const bool once = task_.repeat == Repeat::Once;
  if (!passed.latest) return SetNextRunLocked(now) ? Step::Ended : Step::Moved;
  const time_point latest = *passed.latest;
  if (!seenLate && now < latest + minutes(1)) {
    if (passed.before && !once) missed = passed.before;
    runDate_ = ToSolarMoment(latest).date;
    runTime_ = task_.dueTime;
    runMoment_ = latest;
    warned_ = false;
    return Step::None;
  }
  const int catchUp = task_.rule.catchUpMinutes;
  // Waking the computer is over once it is awake.
  if (catchUp > 0 && task_.action != Action::PowerOn && now - latest <= minutes(catchUp)) {
    CatchUp(now, warningLeadSeconds);
    return Step::None;
  }
  // A one-time task is recorded as missed when it ends.
  if (!once) missed = latest;
  return SetNextRunLocked(now) ? Step::Ended : Step::Moved;
}

std::optional<ScheduledTask::time_point> ScheduledTask::LastOccurrenceIn(time_point after, time_point now) const {
  std::optional<time_point> latest;
  for (int step = 0; step < kMostPassed; ++step) {
    const NextOccurrence next =
        NextRunDate(task_.dueDate, task_.dueTime, task_.repeat, task_.rule, scheduler_.HolidayCalendar(), after);
    if (!next.date) break;
    const std::optional<time_point> moment = FromSolarMoment({*next.date, task_.dueTime});
    if (!moment || *moment > now || *moment <= after) break;
    latest = moment;
    after = *moment;
  }
  return latest;
}

std::optional<ScheduledTask::time_point> ScheduledTask::LatestOccurrence(time_point after, time_point now) const {
  // Looked for in ever wider spans back from now: every rule occurs within a few days or within
  // a year, so a long absence, or a clock set forward by years, takes a few steps, not one for
  // every occurrence since.
  for (auto span = std::chrono::days(2);; span *= 4) {
    const time_point from = now - after <= span ? after : now - span;
    if (const auto latest = LastOccurrenceIn(from, now)) return latest;
    if (from == after) return std::nullopt;
  }
}

ScheduledTask::Passed ScheduledTask::PassedOccurrences(time_point after, time_point now) const {
  Passed passed;
  passed.latest = LatestOccurrence(after, now);
  // The one before matters only while the latest one's minute is running.
  if (passed.latest && now < *passed.latest + std::chrono::minutes(1)) {
    passed.before = LatestOccurrence(after, *passed.latest - std::chrono::seconds(1));
  }
  return passed;
}

void ScheduledTask::CatchUp(time_point now, int warningLeadSeconds) {
  using std::chrono::seconds;
  // Nobody saw this run coming while the computer slept or the program was closed: a type that
  // warns always warns first, with time to answer, even where warnings are off, so no computer
  // shuts down the moment it is back.
  const int lead = !ActionWarns(task_.action) ? 0 : warningLeadSeconds > 0 ? warningLeadSeconds : kCatchUpLeadSeconds;
  const time_point at = std::chrono::floor<seconds>(now) + seconds(lead);
  const SolarMoment solar = ToSolarMoment(at);
  runDate_ = solar.date;
  runTime_ = solar.clock;
  runMoment_ = at;
  warned_ = false;
  catchUpLead_ = lead;
}

void ScheduledTask::AtStart() {
  const std::lock_guard lock(mutex_);
  fresh_ = true;
  if (!missed_ || task_.repeat != Repeat::Once) return;
  const std::optional<time_point> due = FromSolarMoment({task_.dueDate, task_.dueTime});
  if (!due) return;
  // Its first pass decides, once the data module has resumed it or not: active, it is caught up
  // or missed; inactive (cancelled from its warning, say), the user held it back and it stays
  // as it is.
  ended_ = false;
  missed_ = false;
  runMoment_ = due;
  missedAtStart_ = true;
}

bool ScheduledTask::ActionDone(bool failed) {
  const std::lock_guard lock(mutex_);
  busy_ = false;
  // Done or failed, this occurrence has had its turn: it is not tried again, even should the
  // clock be set back before it.
  performed_ = acting_;
  // Whatever its result, the action ran: the run counts towards the rule's end.
  if (task_.rule.runCount < std::numeric_limits<std::int32_t>::max()) ++task_.rule.runCount;
  // A postponement is for one run, this one, whatever its result.
  if (task_.rule.postponedTo) {
    task_.rule.postponedTo.reset();
    postponeDropped_ = true;
  }
  if (ended_) return false;
  if (failed && task_.repeat == Repeat::Once) {
    // The row of a one-time task stays after a failure; the user sees it and decides.
    noOccurrence_ = true;
    return false;
  }
  const bool ended = SetNextRunLocked(scheduler_.GetClock().Now());
  if (ended) missed_ = false;
  return ended;
}

void ScheduledTask::WarningTaken(bool shown) {
  {
    const std::lock_guard lock(mutex_);
    if (shown) {
      warned_ = true;
      return;
    }
    waiting_ = false;
    // Held back by another task's warning: this one comes as soon as the window is free, with
    // its whole lead, and the action waits for it.
    if (!catchUpLead_) {
      const int lead = scheduler_.WarningLeadSeconds();
      catchUpLead_ = lead > 0 ? lead : kCatchUpLeadSeconds;
    }
  }
  scheduler_.Reschedule();
}

void ScheduledTask::WarningClosed() {
  {
    const std::lock_guard lock(mutex_);
    waiting_ = false;
  }
  scheduler_.Reschedule();
}

std::optional<ScheduledTask::time_point> ScheduledTask::NextEvent(time_point now, int warningLeadSeconds) const {
  using std::chrono::seconds;
  const std::lock_guard lock(mutex_);
  // What ends a pause, an action or a warning on screen wakes the scheduler itself.
  if (ended_ || paused_ || busy_ || waiting_ || noOccurrence_ || !runMoment_) return std::nullopt;
  const time_point occurrence = *runMoment_;
  std::optional<time_point> next;
  const auto consider = [&](time_point moment) {
    if (moment > now && (!next || moment < *next)) next = moment;
  };
  if (!warned_ && ActionWarns(task_.action) && (warningLeadSeconds > 0 || catchUpLead_)) {
    // Due, yet the window was showing another task's warning: tried again each second until
    // it is shown.
    if (catchUpLead_ || WarningDue(occurrence, now, warningLeadSeconds)) {
      consider(std::chrono::floor<seconds>(now) + seconds(1));
    } else {
      consider(occurrence - seconds(warningLeadSeconds));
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
