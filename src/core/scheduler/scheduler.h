#pragma once
// One thread runs every runner's pass, and between passes sleeps until the next moment at
// which a pass could change anything: a warning's first second, an occurrence's minute, the end
// of a minute a runner must move on from. Whatever changes that moment wakes it at once: a
// runner created, updated, paused, resumed or ended, a warning answered, an action done,
// WarningLeadSeconds, the machine resuming, the wall clock set, the time zone changed. Idle, it
// costs nothing, whatever the number of tasks. Actions run on worker threads of their own, so
// a long one (a modem reboot tries up to eleven times) delays nobody.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "core/calendar/holidays.h"
#include "core/scheduler/scheduled_task.h"
#include "core/store/history.h"
#include "core/system/action_result.h"
#include "platform/clock.h"
#include "platform/main_thread.h"

namespace zorvat {

// The warning window, as the runners see it. Both calls come on the UI thread.
class TaskWarning {
 public:
  virtual ~TaskWarning() = default;
  virtual bool IsWarningShown() const = 0;
  // Shows the warning for `task`, whose description was made off the UI thread (it may ask
  // the system for a permission); `closed` must be called (on the UI thread) once it is closed.
  virtual void ShowWarning(const std::shared_ptr<ScheduledTask>& task, const std::string& description,
                           std::function<void()> closed) = 0;
};

// What the runners need of the world around them. Every member may be left empty.
struct SchedulerServices {
  // The actions, on a worker thread; true when they took place. `systemAction` performs the
  // power, session and program actions (types 2 to 9) and says why one did not take place,
  // `rebootModem` one try at the modem, which gives up at once when the scheduler stops.
  std::function<ActionResult(const Task& task)> systemAction;
  std::function<bool(std::stop_token stop)> rebootModem;
  // Arms the wake timer for a moment, or clears it (nullopt). Returns why the system would not
  // arm it, empty when it did.
  std::function<std::string(std::optional<std::chrono::system_clock::time_point>)> armWakeTimer;
  // On the UI thread, the first time in the run that the wake timer could not be armed for a
  // power-on task, with the system's reason.
  std::function<void(const std::string& reason)> wakeRefused;
  // On the UI thread, after an action that the system refused or that failed.
  std::function<void(const std::shared_ptr<ScheduledTask>& task)> actionFailed;
  // Whether the session may shut down (or restart), suspend and hibernate. Each asks the
  // system, so a description asks only the one its task's action needs.
  struct {
    std::function<bool()> shutdown;
    std::function<bool()> suspend;
    std::function<bool()> hibernate;
  } permissions;
  // On the UI thread, after a runner has ended by itself: its row goes (DeleteTaskRow). Missed()
  // and EndReached() tell why, when it did not simply run its one time.
  std::function<void(const std::shared_ptr<ScheduledTask>& task)> taskEnded;
  // On the UI thread, after each run a runner performed (the action ran, whatever its result),
  // with the runs it has performed so far; before taskEnded when that run was its last.
  std::function<void(std::int32_t taskId, std::int32_t runCount)> runCounted;
  // On the UI thread, once a runner has let its postponed moment go (it ran then, or the
  // moment went by unseen): the row's PostponedTo is cleared, and the rule holds again.
  std::function<void(std::int32_t taskId)> postponeEnded;
  // On the UI thread, what became of a run: performed, failed (with the reason), missed (with
  // the occurrence's moment). It must not throw.
  std::function<void(const HistoryEntry& entry)> record;
  // The official holidays the rules that skip them go by; empty: the built-in days only.
  std::shared_ptr<const Holidays> holidays;
  // Errors inside a pass or an action: they are reported and the runner goes on.
  std::function<void(const std::string& message)> log;
};

class Scheduler {
 public:
  using time_point = std::chrono::system_clock::time_point;

  Scheduler(const Clock& clock, MainThread& mainThread, const std::atomic<int>& warningLeadSeconds,
            SchedulerServices services);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // UI thread. A paused runner does nothing until it is resumed.
  std::shared_ptr<ScheduledTask> CreateTask(Task task, bool paused);
  void SetWarning(TaskWarning* warning);
  // UI thread, before the first pass: the moment of each task's latest entry in the history.
  // What a task's first pass finds missed since then is recorded, and caught up when its rule
  // says so; a task without an entry looks back only as far as its rule catches up.
  void SetLastRecorded(std::map<std::int32_t, time_point> lastRecorded);

  // The thread that runs the passes, sleeping on a timer of the clock. Stop ends it, asks the
  // running actions that can end early (the modem's tries) to end, waits for them and lets no
  // runner end: rows stay as they are at exit. What became of the runs (history, run counts,
  // postponements ended) that the UI thread has not taken yet is handed over by Stop itself,
  // which must therefore be called on the UI thread: a shutdown ends the loop while its own
  // action is still returning, and its row must not be lost.
  void Start();
  void Stop();
  // Something the passes depend on changed outside the runners (WarningLeadSeconds, the machine
  // resumed): the thread makes a pass at once and chooses its next wake-up again. Any thread.
  void Reschedule();

  // One pass of every runner, as the thread makes it; tests call it with a set time.
  void RunPass(time_point now);
  // The first moment after a pass at `now` at which another pass could change anything;
  // nothing when only a change from outside could.
  std::optional<time_point> NextWake(time_point now);
  // Waits until no action is running (tests, exit).
  void WaitForActions();
  // Before the machine sleeps: every power-on runner recomputes its occurrence and the wake
  // timer is armed for the earliest.
  void BeforeSleep();

  const Clock& GetClock() const { return clock_; }
  // Requested once Stop is called: an action under way ends as soon as it can.
  std::stop_token StopToken() const { return actionsStop_.get_token(); }
  int WarningLeadSeconds() const { return warningLeadSeconds_.load(std::memory_order_relaxed); }
  // What a description of an action of `taskType` needs to know; the rest stays permitted.
  PowerPermissions Permissions(Action action) const;
  const SchedulerServices& Services() const { return services_; }
  const Holidays& HolidayCalendar() const;

 private:
  friend class ScheduledTask;

  void Loop();
  bool Stopping();
  // One pass of every runner; after the time zone changed each looks for its occurrence anew.
  void Pass(time_point now, bool zoneChanged);
  // Runs `work` on a worker thread of its own; WaitForActions waits for it too.
  void OnWorker(std::function<void()> work);
  void Warn(std::vector<std::shared_ptr<ScheduledTask>> tasks);
  void Act(const std::shared_ptr<ScheduledTask>& task);
  void Ended(const std::shared_ptr<ScheduledTask>& task);
  void Counted(const std::shared_ptr<ScheduledTask>& task);
  void PostponeDropped(const std::shared_ptr<ScheduledTask>& task);
  // Work for the UI thread that must reach it even when the loop ends first: posted as usual,
  // and run by Stop when the loop never took it.
  void Keep(std::function<void()> work);
  void RunKept();
  // What became of a run, for the history; `moment` empty: now.
  void Record(const std::shared_ptr<ScheduledTask>& task, HistoryResult result, std::string reason = {},
              std::optional<time_point> moment = std::nullopt);
  std::optional<time_point> LastRecorded(std::int32_t taskId);
  // The wake timer follows the earliest pending power-on moment. `added`: the moment of a task
  // just added, the only change since the last call.
  void WakeChanged(std::optional<time_point> added = std::nullopt);
  // A runner changed: the wake timer and the thread's next wake-up follow.
  // `wakeMayChange`: the task wakes the machine, or did before the change. Only then are the
  // wake moments of all tasks looked at again: a list of thousands resumed or imported one by
  // one must not cost the square of its length.
  void TaskChanged(bool wakeMayChange);
  void Log(const std::string& message) const;
  void ReapWorkers();

  const Clock& clock_;
  MainThread& mainThread_;
  const std::atomic<int>& warningLeadSeconds_;
  const SchedulerServices services_;

  // With tasksMutex_ held: the tasks made since join tasks_. Taken after tasksMutex_, never
  // before it.
  void AdoptAdded();

  std::mutex tasksMutex_;
  std::vector<std::shared_ptr<ScheduledTask>> tasks_;
  std::optional<time_point> lastPass_;               // the time of the last pass, to notice a clock set back
  std::atomic<bool> passed_{false};                  // a pass has been made: a task made now is no start's
  std::mutex addedMutex_;
  std::vector<std::shared_ptr<ScheduledTask>> added_;  // made, not yet in tasks_
  std::map<std::int32_t, time_point> lastRecorded_;  // read by the first pass only
  std::atomic<TaskWarning*> warning_{nullptr};

  std::mutex wakeMutex_;
  std::optional<std::optional<time_point>> armedWake_;  // outer empty: never armed yet
  bool wakeRefusalTold_ = false;

  std::mutex workersMutex_;
  std::condition_variable workersIdle_;
  std::list<std::thread> workers_;
  std::vector<std::thread::id> finished_;
  int running_ = 0;

  std::stop_source actionsStop_;

  std::mutex keptMutex_;
  std::vector<std::function<void()>> kept_;

  std::mutex loopMutex_;
  std::unique_ptr<WallTimer> timer_;  // made by Start, kept to the end
  bool stopping_ = false;
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  std::thread thread_;
};

}  // namespace zorvat
