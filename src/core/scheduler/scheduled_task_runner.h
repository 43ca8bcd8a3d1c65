#pragma once
// The data module's runners as the scheduler's tasks: the data module creates, updates,
// pauses, resumes and stops task runners through TaskRunner, and the scheduler runs them.

#include <memory>

#include "core/scheduler/scheduler.h"
#include "core/scheduler/task.h"
#include "core/store/task_runner_interface.h"

namespace zorvat {

class ScheduledTaskRunner final : public TaskRunner {
 public:
  explicit ScheduledTaskRunner(std::shared_ptr<TTask> task) : FTask(std::move(task)) {}
  // The scheduler keeps its own reference until its next pass drops the ended task.
  ~ScheduledTaskRunner() override { FTask->Terminate(); }
  ScheduledTaskRunner(const ScheduledTaskRunner&) = delete;
  ScheduledTaskRunner& operator=(const ScheduledTaskRunner&) = delete;

  void UpdateTask(const std::string& dueDate, const std::string& dueTime, std::int32_t taskType, std::int32_t schType,
                  const std::string& progPath, const std::string& progParam) override;
  void Pause() override { FTask->Pause(); }
  void Resume() override { FTask->Resume(); }
  void Terminate() override { FTask->Terminate(); }
  bool Terminated() const override { return FTask->Ended(); }
  std::int32_t TaskID() const override { return FTask->TaskID(); }
  std::int32_t TaskType() const override { return FTask->TaskType(); }
  std::string GetDescription() const override { return FTask->GetDescription(); }

  const std::shared_ptr<TTask>& Task() const { return FTask; }

 private:
  std::shared_ptr<TTask> FTask;
};

// Hands the data module runners made by the scheduler; each starts paused, as the data
// module expects.
class ScheduledTaskRunnerFactory final : public TaskRunnerFactory {
 public:
  explicit ScheduledTaskRunnerFactory(Scheduler& scheduler) : FScheduler(scheduler) {}
  std::unique_ptr<TaskRunner> CreateTask(std::int32_t taskId, const std::string& dueDate, const std::string& dueTime,
                                         std::int32_t taskType, std::int32_t schType, const std::string& progPath,
                                         const std::string& progParam) override;

 private:
  Scheduler& FScheduler;
};

}  // namespace zorvat
