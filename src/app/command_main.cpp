#include "app/command_main.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/single_instance.h"
#include "core/calendar/holidays.h"
#include "core/control/control_texts.h"
#include "core/control/describing_runner.h"
#include "core/control/task_commands.h"
#include "core/control/task_exchange.h"
#include "core/settings/paths.h"
#include "core/store/data_module.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace zorvat {
namespace {

void Print(std::FILE* stream, const std::string& text) {
  if (text.empty()) return;
  std::fputs(text.c_str(), stream);
  if (text.back() != '\n') std::fputc('\n', stream);
}

bool WorksOnTheDatabase(CommandKind kind) {
  switch (kind) {
    case CommandKind::List:
    case CommandKind::Next:
    case CommandKind::Add:
    case CommandKind::Remove:
    case CommandKind::Enable:
    case CommandKind::Disable:
    case CommandKind::Export:
    case CommandKind::Import:
      return true;
    default:
      return false;
  }
}

std::string FileArgument(const std::string& file) { return "FILE \"" + file + "\""; }

// The export goes to the file whole or not at all; it names the modem and its user, so it is
// the user's alone.
void Export(TfrmModule& module, const std::string& file, std::string& out) {
  const std::string json = ExportJson(module);
  if (file.empty()) {
    out += json;
    return;
  }
  const std::error_code error = WriteFileAtomically(
      file, json, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ExistingFile::Replace);
  if (error) throw CommandError(FileArgument(file), std::string(texts::kFileNotWritten) + ": " + error.message());
}

int Import(TfrmModule& module, const std::string& file, bool settings) {
  std::ifstream in(file, std::ios::binary);
  std::string json(std::istreambuf_iterator<char>(in), {});
  if (!in.is_open() || in.bad()) {
    throw CommandError(FileArgument(file), std::string(texts::kFileNotRead) + ": " + std::strerror(errno));
  }
  return ImportJson(module, json, settings);
}

int Exchange(TfrmModule& module, const Command& command, std::string& out, std::string& err) {
  try {
    if (command.kind == CommandKind::Export) {
      Export(module, command.file, out);
    } else {
      out += std::to_string(Import(module, command.file, command.settings)) + "\n";
    }
    return kExitSuccess;
  } catch (const CommandError& e) {
    err += std::string(e.what()) + "\n";
    return e.Status();
  } catch (const Error& e) {
    // The database failed under the command, not its input.
    err += std::string(e.what()) + "\n";
    return kExitImpossible;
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
  const bool exchange = command.kind == CommandKind::Export || command.kind == CommandKind::Import;
  const int status = exchange ? Exchange(module, command, out, err) : commands.Execute(command, out, err);
  Print(stdout, out);
  Print(stderr, err);
  return status;
}

int RunWithoutWindow(const Command& command) {
  if (!WorksOnTheDatabase(command.kind)) {
    Print(stderr, texts::kNeedsRunningCopy);
    return kExitImpossible;
  }
  SetAppTitle("Zorvat");
  const InstanceClaim claim = ClaimSingleInstance();
  if (claim.instance == Instance::Second) {
    // The running copy owns the data; talking to it is not possible yet.
    Print(stderr, texts::kProgramRunning);
    return kExitImpossible;
  }
  if (claim.instance == Instance::Unguarded) {
    Print(stderr, claim.failure);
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
      return {RunWithoutWindow(command), {}};
  }
}

}  // namespace zorvat
