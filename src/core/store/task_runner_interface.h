#pragma once
// What the data module needs of a task's runner. The scheduler implements it; the data module
// creates, updates, pauses, resumes and stops runners through it, always on the UI thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/task/task.h"

namespace zorvat {

class TaskRunner {
 public:
  // Destroying a runner stops it and waits for a pass in progress; it then ends without its
  // end handling, so no row is deleted.
  virtual ~TaskRunner() = default;

  // Replaces the row's values and computes the next occurrence again; the task's number stays.
  virtual void UpdateTask(const Task& task) = 0;
  // A paused runner gives no warning and performs no action. Pausing a paused runner or
  // resuming a running one changes nothing.
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // Asks the runner to end after its current pass. It may also end by itself (a one-time task
  // that has fired or lies in the past).
  virtual void Terminate() = 0;
  // True once an end has been asked for, by Terminate or by the runner itself; such a runner
  // is never handed out by FindTask again.
  virtual bool Terminated() const = 0;

  virtual std::int32_t TaskID() const = 0;
  virtual Action TaskAction() const = 0;
  // The task's description (UTF-8), stored in Tasks.Des on every post.
  virtual std::string GetDescription() const = 0;
  // The moment of the run it waits for, as it stands now: it moves on after each run and with
  // every change of the task. Nothing while it is paused, has ended or its rule names no
  // further moment.
  virtual std::optional<std::chrono::system_clock::time_point> NextRun() const = 0;
};

class TaskRunnerFactory {
 public:
  virtual ~TaskRunnerFactory() = default;
  // The runner computes its first occurrence here and starts paused: it makes no pass before
  // Resume, so an inactive task never acts (task.active is the data module's to apply).
  virtual std::unique_ptr<TaskRunner> CreateTask(const Task& task) = 0;
  // The description a runner of this task would give (TaskRunner::GetDescription), without
  // making one: for a row whose runner is made only once the row's transaction has committed.
  virtual std::string Describe(const Task& task) const = 0;
  // WarningLeadSeconds has a new value, and with it the moment of every runner's warning.
  virtual void WarningLeadChanged() = 0;
};

}  // namespace zorvat
