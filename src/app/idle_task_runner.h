/*
 * IdleTaskRunnerFactory makes one IdleTaskRunner per task and keeps only the id and type it is
 * given. The runner answers TaskID and TaskType from those values, records Terminate in a flag
 * that Terminated reports, ignores Pause and Resume, and describes itself with an empty string.
 */
#pragma once
// The runner the program uses until the scheduler is built: it keeps a task's values and its
// paused state and performs nothing.

#include <memory>
#include <string>

#include "core/store/task_runner_interface.h"

namespace zorvat {

class IdleTaskRunner final : public TaskRunner {
 public:
  IdleTaskRunner(std::int32_t taskId, std::int32_t taskType) : FTaskID(taskId), FTaskType(taskType) {}
  // Of all the new values only the type is kept, so TaskType follows an update while the id stays
  // the one given at creation.
  void UpdateTask(const std::string&, const std::string&, std::int32_t taskType, std::int32_t, const std::string&,
                  const std::string&) override {
    FTaskType = taskType;
  }
  void Pause() override {}
  void Resume() override {}
  // Terminate only sets the flag, since nothing is running to stop.
  void Terminate() override { FTerminated = true; }
  bool Terminated() const override { return FTerminated; }
  std::int32_t TaskID() const override { return FTaskID; }
  std::int32_t TaskType() const override { return FTaskType; }
  std::string GetDescription() const override { return {}; }

 private:
  std::int32_t FTaskID;
  std::int32_t FTaskType;
  bool FTerminated = false;
};

class IdleTaskRunnerFactory final : public TaskRunnerFactory {
 public:
  std::unique_ptr<TaskRunner> CreateTask(std::int32_t taskId, const std::string&, const std::string&,
                                         std::int32_t taskType, std::int32_t, const std::string&,
                                         const std::string&) override {
    return std::make_unique<IdleTaskRunner>(taskId, taskType);
  }
};

}  // namespace zorvat
