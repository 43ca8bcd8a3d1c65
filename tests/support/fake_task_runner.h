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
  FakeTaskRunner(std::vector<std::string>& log, std::int32_t taskId, std::string values, Action action)
      : log_(log), taskID_(taskId), values_(std::move(values)), action_(action) {}
  ~FakeTaskRunner() override { log_.push_back("destroy " + std::to_string(taskID_)); }

  void UpdateTask(const Task& task) override {
    values_ = Join(task);
    action_ = task.action;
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
  Action TaskAction() const override { return action_; }
  std::string GetDescription() const override { return "task " + values_; }
  std::optional<std::chrono::system_clock::time_point> NextRun() const override {
    return paused_ || terminated_ ? std::nullopt : nextRun;
  }

  // What NextRun gives while the runner runs; a test sets it.
  std::optional<std::chrono::system_clock::time_point> nextRun;

  bool Paused() const { return paused_; }

  // A repeat rule with every default (the rule of every row written before it existed) adds
  // nothing to the values; nor does the moment it was saved, which every save sets.
  static std::string Join(const Task& task) {
    std::string values = task.dueDate + " " + task.dueTime + " " + std::to_string(CodeOf(task.action)) + " " +
                         std::to_string(CodeOf(task.repeat)) + " [" + task.program + "] [" + task.arguments + "]";
    RepeatRule shown = task.rule;
    shown.ruleSince.reset();
    if (shown != RepeatRule{}) values += " " + RepeatText(task.rule);
    return values;
  }

  // "{every weekDays nthWeek/nthWeekday end endTimes runCount workDays skipHolidays}", with
  // " cycle cycleLength:cycleDays" before the brace where a cycle is set.
  static std::string RepeatText(const RepeatRule& r) {
    const bool cycle = r.cycleLength != 0 || r.cycleDays != 0;
    return "{" + std::to_string(r.every) + " " + std::to_string(r.weekDays) + " " + std::to_string(r.nthWeek) + "/" +
           std::to_string(r.nthWeekday) + " " + (r.endDate.empty() ? "-" : r.endDate) + " " +
           std::to_string(r.endTimes) + " " + std::to_string(r.runCount) + " " + std::to_string(r.workDays) + " " +
           (r.skipHolidays ? "1" : "0") +
           (cycle ? " cycle " + std::to_string(r.cycleLength) + ":" + std::to_string(r.cycleDays) : "") + "}";
  }

 private:
  std::vector<std::string>& log_;
  std::int32_t taskID_;
  std::string values_;
  Action action_;
  bool paused_ = true;  // runners start paused
  bool terminated_ = false;
};

class FakeTaskRunnerFactory final : public TaskRunnerFactory {
 public:
  std::unique_ptr<TaskRunner> CreateTask(const Task& task) override {
    if (task.id == failFor) throw std::runtime_error("no runner for task " + std::to_string(task.id));
    const std::string values = FakeTaskRunner::Join(task);
    log.push_back("create " + std::to_string(task.id) + " " + values);
    return std::make_unique<FakeTaskRunner>(log, task.id, values, task.action);
  }
  std::string Describe(const Task& task) const override { return "task " + FakeTaskRunner::Join(task); }
  void WarningLeadChanged() override { ++warningLeadChanges; }

  std::vector<std::string> log;
  int warningLeadChanges = 0;
  std::int32_t failFor = -1;  // CreateTask throws for this task id
};

}  // namespace zorvat::test
