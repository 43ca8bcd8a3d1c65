#include "app/command_main.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "app/single_instance.h"
#include "core/calendar/holidays.h"
#include "core/control/control_texts.h"
#include "core/control/describing_runner.h"
#include "core/control/json_reader.h"
#include "core/control/stored_tasks.h"
#include "core/control/task_commands.h"
#include "core/control/task_exchange.h"
#include "core/settings/paths.h"
#include "core/store/data_module.h"
#include "core/task/task_words.h"
#include "platform/clock.h"
#include "platform/control_service.h"
#include "platform/files.h"
#include "platform/secret_store.h"
#include "platform/utf8.h"

namespace zorvat {
namespace {

void Print(std::FILE* stream, std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stream);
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

// The file `path` names once its symbolic links are followed: written there, a link stays the
// link it was. A link that cannot be read, or one link too many, ends the walk where it is.
std::filesystem::path ThroughLinks(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  std::error_code error;
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(target, error); ++hops) {
    const std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

// The export goes to the file whole or not at all; it names the modem and its user, so it is
// the user's alone. An existing file is replaced only when the command says so, and the
// database, under whatever name, never.
void WriteExport(const std::string& json, const Command& command, std::string& out) {
  if (command.file.empty()) {
    out += json;
    return;
  }
  const std::filesystem::path target = ThroughLinks(command.file);
  std::error_code error;
  if (std::filesystem::equivalent(target, GetDatabaseFile(), error)) {
    throw CommandError(FileArgument(command.file), texts::kExportOverDatabase);
  }
  error = WriteFileAtomically(target, json, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                              command.force ? ExistingFile::Replace : ExistingFile::Keep);
  if (error == std::errc::file_exists) throw CommandError(FileArgument(command.file), texts::kFileExists);
  if (error) {
    throw CommandError(FileArgument(command.file), std::string(texts::kFileNotWritten) + ": " + error.message());
  }
}

std::string ReadExport(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // No more than an import takes: a larger file is refused without being held whole.
  const std::size_t limit = JsonLimits{}.bytes;
  std::string json(limit + 1, '\0');
  in.read(json.data(), static_cast<std::streamsize>(json.size()));
  if (!in.is_open() || in.bad()) {
    throw CommandError(FileArgument(file), std::string(texts::kFileNotRead) + ": " + std::strerror(errno));
  }
  json.resize(static_cast<std::size_t>(in.gcount()));
  if (json.size() > limit) {
    throw CommandError(FileArgument(file), std::string(texts::kMalformedExport) + ": larger than " +
                                               std::to_string(limit) + " bytes");
  }
  return json;
}

// The import's file as it goes to a running copy: a text that is not UTF-8 cannot even be sent,
// so it is refused here as the import itself refuses it on the database.
std::string SendableExport(const std::string& file) {
  std::string json = ReadExport(file);
  if (!IsBusUtf8(json)) throw CommandError("import", texts::kNotUtf8);
  return json;
}

int Exchange(DataModule& module, const Command& command, std::string& out, std::string& err) {
  try {
    if (command.kind == CommandKind::Export) {
      WriteExport(ExportJson(module), command, out);
    } else {
      const auto forgetModemPassword = [] { OpenSecretStore(GetSecretsFileName())->Remove(kModemPasswordSecret); };
      out += std::to_string(ImportJson(module, ReadExport(command.file), command.settings, forgetModemPassword)) + "\n";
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

bool Reads(CommandKind kind) { return kind == CommandKind::List || kind == CommandKind::Next; }

std::unique_ptr<DataModule> OpenForCommand(const Clock& clock, TaskRunnerFactory& runners, bool readOnly) {
  DataModuleServices services{clock, runners, {}, {}, [](const std::exception& error) {
                                std::fprintf(stderr, "zorvat: %s\n", error.what());
                              }};
  services.readOnly = readOnly;
  return std::make_unique<DataModule>(std::move(services));
}

// With the lock held: the data module on the database, its runners only describing tasks.
int RunOnTheDatabase(const Command& command) {
  const SystemClock clock;
  DescribingRunnerFactory runners;
  std::vector<std::string> problems;
  const std::shared_ptr<const Holidays> holidays = LoadHolidays(GetHolidayFiles(), &problems);
  for (const std::string& problem : problems) std::fprintf(stderr, "zorvat: %s\n", problem.c_str());
  std::string listed;
  if (const std::optional<int> status = ListStoredTasks(command, *holidays, clock.Now(), listed)) {
    Print(stdout, listed);
    return *status;
  }
  std::unique_ptr<DataModule> opened;
  try {
    opened = OpenForCommand(clock, runners, false);
  } catch (const UnwritableDatabaseError&) {
    // What the reading commands show needs no writing: a file they cannot write is read as it is.
    if (!Reads(command.kind)) throw;
    opened = OpenForCommand(clock, runners, true);
  }
  DataModule& module = *opened;
  TaskCommands commands(module, clock, *holidays);
  std::string out, err;
  const bool exchange = command.kind == CommandKind::Export || command.kind == CommandKind::Import;
  const int status = exchange ? Exchange(module, command, out, err) : commands.Execute(command, out, err);
  Print(stdout, out);
  Print(stderr, err);
  return status;
}

}  // namespace

namespace {

// A text the running copy answered, where the command puts it: the export's file, or standard
// output.
void DeliverText(const Command& command, std::string_view text) {
  if (command.kind == CommandKind::Export && !command.file.empty()) {
    std::string out;
    WriteExport(std::string(text), command, out);
    return;
  }
  Print(stdout, text);
}

// Made only where the running copy works on the database this command names.
ControlAnswer Call(const Command& command, const std::vector<std::string>& rest) {
  const ControlText text = [&command](std::string_view answer) { DeliverText(command, answer); };
  const std::string database = GetDatabaseFile();
  const auto call = [&text, &database](const char* method, const std::vector<ControlArgument>& arguments) {
    return CallControl(method, arguments, 120, text, database);
  };
  switch (command.kind) {
    case CommandKind::List: return call("ListTasks", {command.json});
    case CommandKind::Next: return call("Next", {command.json});
    case CommandKind::Add: return call("AddTask", {rest});
    case CommandKind::Remove: return call("RemoveTask", {command.taskId});
    case CommandKind::Enable: return call("EnableTask", {command.taskId});
    case CommandKind::Disable: return call("DisableTask", {command.taskId});
    case CommandKind::Now: return call("PerformNow", {std::string(ActionWord(command.action))});
    case CommandKind::History: return call("History", {command.limit.value_or(0), command.json});
    case CommandKind::Export: return call("Export", {});
    case CommandKind::Import: return call("Import", {SendableExport(command.file), command.settings});
    case CommandKind::Show: return call("Show", {command.page});
    case CommandKind::Quit: return call("Quit", {});
    default: return {ControlAnswer::Kind::Failed, "no such call", 0};
  }
}

}  // namespace

int AskTheRunningCopy(const Command& command, const std::vector<std::string>& arguments) {
  // What follows the command's name.
  const std::vector<std::string> rest =
      arguments.empty() ? arguments : std::vector<std::string>(arguments.begin() + 1, arguments.end());
  try {
    const ControlAnswer answer = Call(command, rest);
    switch (answer.kind) {
      case ControlAnswer::Kind::Done:
        // A text went out as it came; a number is printed here.
        if (command.kind == CommandKind::Add || command.kind == CommandKind::Import) {
          Print(stdout, std::to_string(answer.number));
        }
        return kExitSuccess;
      case ControlAnswer::Kind::Refused:
        Print(stderr, answer.text);
        return kExitRefused;
      case ControlAnswer::Kind::Failed:  // it answered: what failed there
        Print(stderr, answer.text);
        return kExitImpossible;
      case ControlAnswer::Kind::Unreachable:
        Print(stderr, texts::kProgramNotAnswering + answer.text);
        return kExitImpossible;
      case ControlAnswer::Kind::OtherDatabase:
        Print(stderr, texts::kAnotherDatabase + EscapedBytes(answer.text));
        return kExitImpossible;
    }
  } catch (const CommandError& e) {
    Print(stderr, e.what());
    return e.Status();
  } catch (const Error& e) {
    // Where this command's database is cannot be told.
    Print(stderr, e.what());
    return kExitImpossible;
  }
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

namespace {

// Where the command was typed; empty when that folder is gone.
std::string TypedIn() {
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::current_path(error);
  return error ? std::string() : directory.string();
}

}  // namespace

CommandLineOutcome RunCommandLine(const std::vector<std::string>& typed) {
  Command command;
  // As the running copy is to read them: a relative program made absolute here.
  std::vector<std::string> arguments = typed;
  try {
    command = ParseCommandLine(arguments, TypedIn());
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
