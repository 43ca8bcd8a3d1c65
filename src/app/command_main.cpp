#include "app/command_main.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "app/single_instance.h"
#include "core/calendar/holidays.h"
#include "core/control/control_texts.h"
#include "core/control/describing_runner.h"
#include "core/control/task_commands.h"
#include "core/settings/paths.h"
#include "core/store/data_module.h"
#include "platform/clock.h"
#include "platform/control_service.h"

namespace zorvat {
namespace {

void Print(std::FILE* stream, const std::string& text) {
  if (text.empty()) return;
  std::fputs(text.c_str(), stream);
  if (text.back() != '\n') std::fputc('\n', stream);
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return static_cast<bool>(file.flush());
}

bool WorksOnTheDatabase(CommandKind kind) {
  switch (kind) {
    case CommandKind::List:
    case CommandKind::Next:
    case CommandKind::Add:
    case CommandKind::Remove:
    case CommandKind::Enable:
    case CommandKind::Disable:
      return true;
    default:
      return false;
  }
}

// With the lock held: the data module on the database, its runners only describing tasks.
int RunOnTheDatabase(const Command& command) {
  const SystemClock clock;
  DescribingRunnerFactory runners;
  std::vector<std::string> problems;
  const std::shared_ptr<const Holidays> holidays = LoadHolidays(GetHolidayFiles(), &problems);
  for (const std::string& problem : problems) std::fprintf(stderr, "zorvat: %s\n", problem.c_str());
  TfrmModule module(DataModuleServices{clock, runners, {}, {}, [](const std::exception& error) {
                                         std::fprintf(stderr, "zorvat: %s\n", error.what());
                                       }});
  TaskCommands commands(module, clock, *holidays);
  std::string out, err;
  const int status = commands.Execute(command, out, err);
  Print(stdout, out);
  Print(stderr, err);
  return status;
}

}  // namespace

int AskTheRunningCopy(const Command& command, const std::vector<std::string>& arguments) {
  // What follows the command's name.
  const std::vector<std::string> rest =
      arguments.empty() ? arguments : std::vector<std::string>(arguments.begin() + 1, arguments.end());
  ControlAnswer answer;
  switch (command.kind) {
    case CommandKind::List: answer = CallControl("ListTasks", {command.json}); break;
    case CommandKind::Next: answer = CallControl("Next", {command.json}); break;
    case CommandKind::Add: answer = CallControl("AddTask", {rest}); break;
    case CommandKind::Remove: answer = CallControl("RemoveTask", {command.taskId}); break;
    case CommandKind::Enable: answer = CallControl("EnableTask", {command.taskId}); break;
    case CommandKind::Disable: answer = CallControl("DisableTask", {command.taskId}); break;
    case CommandKind::Now: answer = CallControl("PerformNow", {std::string(ActionWord(command.action))}); break;
    case CommandKind::History: answer = CallControl("History", {command.limit.value_or(0), command.json}); break;
    case CommandKind::Export: answer = CallControl("Export", {}); break;
    case CommandKind::Import: {
      std::string json;
      if (!ReadWholeFile(command.file, json)) {
        Print(stderr, "zorvat: cannot read " + command.file);
        return kExitImpossible;
      }
      answer = CallControl("Import", {json, command.settings});
      break;
    }
    case CommandKind::Show: answer = CallControl("Show", {command.page}); break;
    case CommandKind::Quit: answer = CallControl("Quit", {}); break;
    default: return kExitImpossible;
  }
  switch (answer.kind) {
    case ControlAnswer::Kind::Done:
      if (command.kind == CommandKind::Add || command.kind == CommandKind::Import) {
        answer.text = std::to_string(answer.number);
      }
      if (command.kind == CommandKind::Export && !command.file.empty()) {
        if (!WriteWholeFile(command.file, answer.text)) {
          Print(stderr, "zorvat: cannot write " + command.file);
          return kExitImpossible;
        }
        return kExitSuccess;
      }
      Print(stdout, answer.text);
      return kExitSuccess;
    case ControlAnswer::Kind::Refused:
      Print(stderr, answer.text);
      return kExitRefused;
    case ControlAnswer::Kind::Failed:
    case ControlAnswer::Kind::Unreachable:
      break;
  }
  Print(stderr, texts::kProgramNotAnswering + answer.text);
  return kExitImpossible;
}

namespace {

int RunCommand(const Command& command, const std::vector<std::string>& arguments) {
  SetAppTitle("Zorvat");
  const std::optional<int> asked = WhileAnotherCopyHoldsTheData([&] { return AskTheRunningCopy(command, arguments); });
  if (asked) return *asked;
  // This process holds the lock now: no copy runs, and none starts until the command ends.
  if (!WorksOnTheDatabase(command.kind)) {
    Print(stderr, texts::kNeedsRunningCopy);
    return kExitImpossible;
  }
  try {
    return RunOnTheDatabase(command);
  } catch (const InvalidDatabaseError& e) {
    Print(stderr, std::string(e.what()) + ": " + e.Detail());
    return kExitImpossible;
  }
}

}  // namespace

std::optional<int> WhileAnotherCopyHoldsTheData(const std::function<int()>& ask) {
  // A copy that is starting owns the data before its service; a command holds it for a moment.
  // Without a session bus no service can come, and only a command's hold is worth waiting for.
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const InstanceClaim claim = ClaimSingleInstance();
    if (claim.instance == Instance::First) return std::nullopt;
    if (claim.instance == Instance::Unguarded) {
      Print(stderr, claim.failure);
      return kExitImpossible;
    }
    const ControlPresence presence = FindControlService();
    if (presence == ControlPresence::Owned) return ask();
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= (presence == ControlPresence::NoBus ? std::chrono::seconds(2) : std::chrono::seconds(10))) {
      Print(stderr, std::string(texts::kProgramNotAnswering) + kControlService +
                        (presence == ControlPresence::NoBus ? " cannot be reached: no session bus"
                                                            : " has no owner on the session bus"));
      return kExitImpossible;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

CommandLineOutcome RunCommandLine(const std::vector<std::string>& arguments) {
  Command command;
  try {
    command = ParseCommandLine(arguments);
  } catch (const CommandError& e) {
    Print(stderr, e.what());
    return {e.Status(), {}};
  }
  switch (command.kind) {
    case CommandKind::Start:
      return {std::nullopt, command};
    case CommandKind::Help:
      Print(stdout, kUsage);
      return {kExitSuccess, {}};
    case CommandKind::Version:
      Print(stdout, GetFileVersion(true));
      return {kExitSuccess, {}};
    default:
      return {RunCommand(command, arguments), {}};
  }
}

}  // namespace zorvat
