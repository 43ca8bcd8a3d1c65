#pragma once
// Runners for a data module that only keeps the database: a command run without the program
// changes rows, and the running program's scheduler acts on them. These runners describe their
// task for the row's Des and never act.

#include <memory>

#include "core/store/task_runner_interface.h"

namespace zorvat {

class DescribingRunnerFactory final : public TaskRunnerFactory {
 public:
  std::unique_ptr<TaskRunner> CreateTask(const Task& task) override;
  std::string Describe(const Task& task) const override;
  void WarningLeadChanged() override {}
};

}  // namespace zorvat
