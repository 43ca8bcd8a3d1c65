#pragma once
// The runner of one task: its rule, its next occurrence and its state. The passes that bring
// it to life run on the scheduler's thread (scheduler.h); the UI thread updates, pauses,
// resumes and stops it. One lock per runner makes every field safe between the two.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/scheduler/task_description.h"
#include "core/store/task_runner_interface.h"
#include "core/system/action_result.h"
#include "core/task/occurrence.h"
#include "core/task/task.h"

namespace zorvat {

class Scheduler;

class ScheduledTask : public std::enable_shared_from_this<ScheduledTask> {
 public:
  using time_point = std::chrono::system_clock::time_point;

  // Computes the first occurrence at once; created by the scheduler, which runs its passes.
  ScheduledTask(Scheduler& scheduler, Task task, bool paused);
  ScheduledTask(const ScheduledTask&) = delete;
  ScheduledTask& operator=(const ScheduledTask&) = delete;

  // The task as edited; its number stays the runner's.
  void UpdateTask(Task task);
  std::string GetDescription() const;
  // The description with permissions already known, so nothing asks the system.
  std::string GetDescription(const PowerPermissions& permissions) const;
  // Recomputes the next occurrence from now and clears the warned flag. A one-time task whose
  // moment has come ends.
  void SetNextRun();
  // The date SetNextRun would compute, without changing anything; a one-time task's own date.
  std::string PeekNextRunDate() const;
  // Whole seconds between now and the next occurrence, as an absolute value; nullopt when the
  // occurrence names no moment.
  std::optional<std::int64_t> SecondsToRun() const;
  // The occurrence at hand comes at `moment` instead: the task warns and acts once then, and
  // follows its rule after that. The rule keeps it (rule.postponedTo), so NextRun() and the
  // wake timer show it; a one-time task ends after it. A moment within a minute means the start
  // of the next. Nothing for a moment already gone.
  void Postpone(time_point moment);
  // Where a run put off by `delay` lands: the occurrence at hand (now, when it is already due)
  // plus the delay, at the start of a minute. Never before the occurrence, so a warning's lead
  // cannot bring it early, and the occurrence itself is not run again.
  time_point PostponedMoment(std::chrono::minutes delay) const;

  void Pause();
  void Resume();
  void Terminate();

  std::int32_t TaskID() const { return taskID_; }
  Action TaskAction() const;
  bool Paused() const;
  bool Ended() const;
  // A one-time task that ended without acting: its moment passed while the program was
  // closed or the machine slept, or it was saved for a moment already gone.
  bool Missed() const;
  // A repeating task that ended because its rule has: its end date passed, or its runs all
  // performed. Never together with Missed().
  bool EndReached() const;
  // The runs performed so far, counting from the rule's runCount.
  std::int32_t RunCount() const;
  SolarMoment NextRun() const;
  // The next occurrence of an active power-on task, for the wake timer.
  std::optional<time_point> PendingWake() const;
  // Whether the task is a power-on task, the only kind whose changes can move the wake moment.
  bool WakesTheMachine() const;

 private:
  friend class Scheduler;

  // What one pass asks of the scheduler.
  enum class Step { None, Warn, Act, Moved, Ended };
  // One pass at `now`, on the scheduler's thread. With `recompute` (the wall clock set back,
  // the time zone changed) the occurrence is computed again from `now` first. `missed`: an
  // occurrence that went by unseen and was skipped, for the history.
  Step Pass(time_point now, int warningLeadSeconds, bool recompute, std::optional<time_point>& missed);
  // The first moment after `now` at which a pass could do something: its warning's first
  // second, its occurrence's minute, that minute's end. Nothing while it is paused, acting,
  // waiting for its warning window or without an occurrence.
  std::optional<time_point> NextEvent(time_point now, int warningLeadSeconds) const;
  // Runs the action on a worker; done, or why the system refused it or it failed. Throws what
  // the action throws.
  ActionResult PerformAction();
  // After the action, or after it failed: the run counts, and the runner moves on (a one-time
  // task that failed keeps its row and idles). Returns whether it ended.
  bool ActionDone(bool failed);
  // The warning window took the warning (true) or was busy with another (false). A busy window
  // and the window's closing wake the scheduler.
  void WarningTaken(bool shown);
  void WarningClosed();
  Task Snapshot() const;
  // Whether the runner has let its postponed moment go (run it, or seen it pass) since the
  // last call: the row's PostponedTo is then out of date.
  bool TakePostponeDropped();
  // Created before the scheduler's first pass: that pass looks back for what the program, not
  // running, missed. A one-time task missed no longer ago than its rule catches up stays.
  void AtStart();
  // The first pass after a start: the occurrences since the task's last entry in the history
  // (`lastRecorded`), or within its catch-up time, were missed.
  Step LookBack(time_point now, std::optional<time_point> lastRecorded, int warningLeadSeconds,
                std::optional<time_point>& missed);
  // The latest occurrence after `after` that has begun by `now`, and, while its minute is
  // running, the one before it.
  struct Passed {
    std::optional<time_point> latest;
    std::optional<time_point> before;
  };
  Passed PassedOccurrences(time_point after, time_point now) const;
  std::optional<time_point> LatestOccurrence(time_point after, time_point now) const;
  // The same, stepping through every occurrence from `after`.
  std::optional<time_point> LastOccurrenceIn(time_point after, time_point now) const;
  // The occurrences `passed` went by unseen: the latest runs now when the rule catches it up,
  // else it is skipped (`missed`) and the runner moves on. One whose minute is still running
  // runs as usual, unless `seenLate` (the program was not running when it began). None: the
  // pass goes on with the pending moment.
  Step Overdue(const Passed& passed, time_point now, bool seenLate, int warningLeadSeconds,
               std::optional<time_point>& missed);
  // The latest missed run runs once now, its warning first where its type warns.
  void CatchUp(time_point now, int warningLeadSeconds);

  // The moment of a pending postponed run, at the start of its minute; none.
  std::optional<time_point> PostponedMomentLocked() const;
  // The postponed moment made the next occurrence, when it lies after `from`; one that does
  // not is dropped.
  bool PostponedRunLocked(time_point from);
  // Returns true when a one-time task ended. Never an occurrence already performed, even when
  // the clock has been set back before it.
  bool SetNextRunLocked(time_point now);

  Scheduler& scheduler_;
  const std::int32_t taskID_;
  mutable std::mutex mutex_;
  Task task_;
  std::string runDate_;
  std::string runTime_;
  std::optional<time_point> runMoment_;  // runDate_ runTime_ as a moment
  std::optional<time_point> acting_;     // the occurrence whose action is running
  std::optional<time_point> performed_;  // the last occurrence acted on
  bool warned_ = false;
  bool paused_ = false;
  bool ended_ = false;
  bool missed_ = false;
  bool endReached_ = false;
  bool busy_ = false;          // an action is running on a worker
  bool waiting_ = false;       // its warning is on screen, or on its way there
  bool noOccurrence_ = false;  // the rule names no further moment: the runner idles
  bool postponeDropped_ = false;
  bool fresh_ = false;          // no pass yet since the program started
  bool missedAtStart_ = false;  // a one-time task whose moment passed while the program was closed
  // The pending moment is a missed run caught up, not one of the rule's occurrences; with the
  // lead its warning is shown with.
  std::optional<int> catchUpLead_;
};

}  // namespace zorvat
