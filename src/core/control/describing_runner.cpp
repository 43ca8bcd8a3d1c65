#include "core/control/describing_runner.h"

#include "core/scheduler/task_description.h"

namespace zorvat {
namespace {

TaskDescriptionInput InputOf(const std::string& dueDate, const std::string& dueTime, std::int32_t taskType,
                             std::int32_t schType, const std::string& progPath, const RepeatRule& repeat) {
  return TaskDescriptionInput(static_cast<std::uint8_t>(taskType), static_cast<std::uint8_t>(schType), dueDate, dueTime,
                              progPath, repeat);
}

class DescribingRunner final : public TaskRunner {
 public:
  DescribingRunner(std::int32_t taskId, TaskDescriptionInput task) : taskID_(taskId), task_(std::move(task)) {}

  void UpdateTask(const std::string& dueDate, const std::string& dueTime, std::int32_t taskType, std::int32_t schType,
                  const std::string& progPath, const std::string& /*progParam*/, const RepeatRule& repeat) override {
    task_ = InputOf(dueDate, dueTime, taskType, schType, progPath, repeat);
  }
  void Pause() override {}
  void Resume() override {}
  void Terminate() override { terminated_ = true; }
  bool Terminated() const override { return terminated_; }
  std::int32_t TaskID() const override { return taskID_; }
  std::int32_t TaskType() const override { return task_.taskType; }
  // The session's permissions are the running program's to ask; a command describes the task
  // as it would run where every action is allowed.
  std::string GetDescription() const override { return DescribeTask(task_, PowerPermissions{}); }
  // A command's runner never runs; the running program's list has the moments.
  std::optional<std::chrono::system_clock::time_point> NextRun() const override { return std::nullopt; }

 private:
  std::int32_t taskID_;
  TaskDescriptionInput task_;
  bool terminated_ = false;
};

}  // namespace

std::string DescribingRunnerFactory::Describe(const std::string& dueDate, const std::string& dueTime,
                                              std::int32_t taskType, std::int32_t schType, const std::string& progPath,
                                              const std::string& /*progParam*/, const RepeatRule& repeat) const {
  return DescribingRunner(0, InputOf(dueDate, dueTime, taskType, schType, progPath, repeat)).GetDescription();
}

std::unique_ptr<TaskRunner> DescribingRunnerFactory::CreateTask(std::int32_t taskId, const std::string& dueDate,
                                                                const std::string& dueTime, std::int32_t taskType,
                                                                std::int32_t schType, const std::string& progPath,
                                                                const std::string& /*progParam*/,
                                                                const RepeatRule& repeat) {
  return std::make_unique<DescribingRunner>(taskId, InputOf(dueDate, dueTime, taskType, schType, progPath, repeat));
}

}  // namespace zorvat
