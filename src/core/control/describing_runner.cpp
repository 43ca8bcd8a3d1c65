#include "core/control/describing_runner.h"

#include "core/scheduler/task_description.h"

namespace zorvat {
namespace {

// The session's permissions are the running program's to ask; a command describes the task as
// it would run where every action is allowed.
std::string DescribedWhereAllowed(const Task& task) { return DescribeTask(task, PowerPermissions{}); }

class DescribingRunner final : public TaskRunner {
 public:
  explicit DescribingRunner(Task task) : task_(std::move(task)) {}

  void UpdateTask(const Task& task) override {
    const std::int32_t id = task_.id;
    task_ = task;
    task_.id = id;
  }
  void Pause() override {}
  void Resume() override {}
  void Terminate() override { terminated_ = true; }
  bool Terminated() const override { return terminated_; }
  std::int32_t TaskID() const override { return task_.id; }
  Action TaskAction() const override { return task_.action; }
  std::string GetDescription() const override { return DescribedWhereAllowed(task_); }
  // A command's runner never runs; the running program's list has the moments.
  std::optional<std::chrono::system_clock::time_point> NextRun() const override { return std::nullopt; }

 private:
  Task task_;
  bool terminated_ = false;
};

}  // namespace

std::string DescribingRunnerFactory::Describe(const Task& task) const { return DescribedWhereAllowed(task); }

std::unique_ptr<TaskRunner> DescribingRunnerFactory::CreateTask(const Task& task) {
  return std::make_unique<DescribingRunner>(task);
}

}  // namespace zorvat
