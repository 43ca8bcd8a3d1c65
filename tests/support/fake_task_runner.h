#pragma once
// A runner that does nothing but write down what the data module asks of it, in one log shared
// by every runner of a factory, in call order.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/store/task_runner_interface.h"

namespace zorvat::test {

class FakeTaskRunner final : public TaskRunner {
 public:
  FakeTaskRunner(std::vector<std::string>& log, std::int32_t taskId, std::string values, std::int32_t taskType)
      : log_(log), taskID_(taskId), values_(std::move(values)), taskType_(taskType) {}
  ~FakeTaskRunner() override { log_.push_back("destroy " + std::to_string(taskID_)); }

  void UpdateTask(const std::string& dueDate, const std::string& dueTime, std::int32_t taskType, std::int32_t schType,
                  const std::string& progPath, const std::string& progParam, const RepeatRule& repeat) override {
    values_ = Join(dueDate, dueTime, taskType, schType, progPath, progParam, repeat);
    taskType_ = taskType;
    log_.push_back("update " + std::to_string(taskID_) + " " + values_);
  }
  void Pause() override {
    paused_ = true;
    log_.push_back("pause " + std::to_string(taskID_));
  }
  void Resume() override {
    paused_ = false;
    log_.push_back("resume " + std::to_string(taskID_));
  }
  void Terminate() override {
    terminated_ = true;
    log_.push_back("terminate " + std::to_string(taskID_));
  }
  bool Terminated() const override { return terminated_; }
  std::int32_t TaskID() const override { return taskID_; }
  std::int32_t TaskType() const override { return taskType_; }
  std::string GetDescription() const override { return "task " + values_; }
  std::optional<std::chrono::system_clock::time_point> NextRun() const override {
    return paused_ || terminated_ ? std::nullopt : nextRun;
  }

  // What NextRun gives while the runner runs; a test sets it.
  std::optional<std::chrono::system_clock::time_point> nextRun;

  bool Paused() const { return paused_; }

  // A repeat rule with every default (the rule of every row written before it existed) adds
  // nothing to the values; nor does the moment it was saved, which every save sets.
  static std::string Join(const std::string& dueDate, const std::string& dueTime, std::int32_t taskType,
                          std::int32_t schType, const std::string& progPath, const std::string& progParam,
                          const RepeatRule& repeat) {
    std::string values = dueDate + " " + dueTime + " " + std::to_string(taskType) + " " + std::to_string(schType) +
                         " [" + progPath + "] [" + progParam + "]";
    RepeatRule shown = repeat;
    shown.ruleSince.reset();
    if (shown != RepeatRule{}) values += " " + RepeatText(repeat);
    return values;
  }

  // "{every weekDays nthWeek/nthWeekday end endTimes runCount workDays skipHolidays}"
  static std::string RepeatText(const RepeatRule& r) {
    return "{" + std::to_string(r.every) + " " + std::to_string(r.weekDays) + " " + std::to_string(r.nthWeek) + "/" +
           std::to_string(r.nthWeekday) + " " + (r.endDate.empty() ? "-" : r.endDate) + " " +
           std::to_string(r.endTimes) + " " + std::to_string(r.runCount) + " " + std::to_string(r.workDays) + " " +
           (r.skipHolidays ? "1" : "0") + "}";
  }

 private:
  std::vector<std::string>& log_;
  std::int32_t taskID_;
  std::string values_;
  std::int32_t taskType_;
  bool paused_ = true;  // runners start paused
  bool terminated_ = false;
};

class FakeTaskRunnerFactory final : public TaskRunnerFactory {
 public:
  std::unique_ptr<TaskRunner> CreateTask(std::int32_t taskId, const std::string& dueDate, const std::string& dueTime,
                                         std::int32_t taskType, std::int32_t schType, const std::string& progPath,
                                         const std::string& progParam, const RepeatRule& repeat) override {
    if (taskId == failFor) throw std::runtime_error("no runner for task " + std::to_string(taskId));
    const std::string values = FakeTaskRunner::Join(dueDate, dueTime, taskType, schType, progPath, progParam, repeat);
    log.push_back("create " + std::to_string(taskId) + " " + values);
    return std::make_unique<FakeTaskRunner>(log, taskId, values, taskType);
  }
  std::string Describe(const std::string& dueDate, const std::string& dueTime, std::int32_t taskType,
                       std::int32_t schType, const std::string& progPath, const std::string& progParam,
                       const RepeatRule& repeat) const override {
    return "task " + FakeTaskRunner::Join(dueDate, dueTime, taskType, schType, progPath, progParam, repeat);
  }
  void WarningLeadChanged() override { ++warningLeadChanges; }

  std::vector<std::string> log;
  int warningLeadChanges = 0;
  std::int32_t failFor = -1;  // CreateTask throws for this task id
};

}  // namespace zorvat::test
