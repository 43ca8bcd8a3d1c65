/*
 * Turns the session-bus service's calls into work on the running program. MakeControlHandlers
 * fills a ControlHandlers with lambdas that parse their arguments as the command line would,
 * refuse changes while a table is being edited in a window, and run a freshly made TaskCommands on
 * the shared data module. Errors the rules raise become ControlRefused through Refusing. Calls
 * that need the main window go through MainWindowSlot, which holds a Show until Made supplies the
 * window.
 */
#include "app/control_handlers.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/control/command_line.h"
#include "core/control/control_texts.h"
#include "core/control/task_commands.h"
#include "core/control/task_exchange.h"
#include "core/error.h"
#include "core/store/task_runner_interface.h"
#include "core/task/task_words.h"
#include "core/text.h"

namespace zorvat {
namespace {

// Runs `work`, turning the rules' refusals into the service's.
template <typename Work>
auto Refusing(Work&& work) {
  try {
    // The work's own return type passes through unchanged, void included, so one wrapper serves
    // handlers that return ids and handlers that return nothing.
    return work();
  } catch (const Error& e) {
    throw ControlRefused(e.what());
  }
}

// A command as the command line reads it, of the kind `kind` only.
Command Parse(CommandKind kind, std::vector<std::string> arguments) {
  return Refusing([&] {
    // ParseCommandLine gets the vector with the command's word first; a parsed command of another
    // kind, such as "list" sent where Add was expected, is refused as an unknown command named by
    // that first word.
    Command command = ParseCommandLine(arguments);
    if (command.kind != kind) throw CommandError(arguments.front(), texts::kUnknownCommand);
    return command;
  });
}

std::vector<std::string> Prefixed(const char* word, const std::vector<std::string>& arguments) {
  // Puts the command's word before what the caller sent, so Prefixed("add", {"a", "b"}) gives
  // {"add", "a", "b"}, the shape Parse needs.
  std::vector<std::string> all{word};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return all;
}

// The window may hold a task row half changed; a change from outside would post it, or lose it.
void CheckTasksAtRest(DataModule& module) {
  if (module.TaskTable().State() != DatasetState::Browse) throw ControlRefused(texts::kTasksBeingEdited);
}

void CheckSettingsAtRest(DataModule& module) {
  // The same rule for the settings table, checked only by an import that brings settings.
  if (module.ConfigTable().State() != DatasetState::Browse) throw ControlRefused(texts::kSettingsBeingEdited);
}

// One line an entry, newest first: when (solar, where it was recorded), task, action, result,
// reason.
std::string HistoryText(const std::vector<HistoryRecord>& records) {
  std::string text;
  for (const HistoryRecord& record : records) {
    // Fields are tab-separated; the reason, the only free text here, goes through EscapeControls
    // before it is joined, while the date, time, id, action word and result code are written as
    // they come.
    text += record.localDate + " " + record.localTime + "\t" + std::to_string(record.taskId) + "\t" +
            std::string(ActionWord(static_cast<Action>(record.taskType))) + "\t" +
            std::string(HistoryResultCode(record.result)) + "\t" + EscapeControls(record.reason) + "\n";
  }
  return text;
}

bool TrayPerforms(Action action) {
  // Only these actions are accepted from the performNow call; any other parsed action is refused
  // with kNotATrayAction.
  switch (action) {
    case Action::Shutdown:
    case Action::Restart:
    case Action::Lock:
    case Action::Standby:
    case Action::Hibernate:
    case Action::LogOff:
    case Action::MonitorOff:
    case Action::ModemReboot:
      return true;
    default:
      return false;
  }
}

MainWindow::Page PageNamed(const std::string& page) {
  // Unknown names and "" both fall to the schedule page, but Show never passes "" here, and the
  // show handler has parsed the name first.
  if (page == "settings") return MainWindow::pgConfig;
  if (page == "support") return MainWindow::pgOffer;
  return MainWindow::pgSchedule;
}

// The window's tray handlers, which exist once it is made.
MainWindow& MadeWindow(const MainWindowSlot& slot) {
  // Throws std::runtime_error, not ControlRefused: the call itself was well formed, and the window
  // does not exist yet.
  if (slot.Window() == nullptr) throw std::runtime_error("the main window is not ready yet");
  return *slot.Window();
}

}  // namespace

void MainWindowSlot::Show(const std::string& page) {
  // Before the window exists only the latest request is kept, so a second Show replaces the first
  // one's page.
  if (window_ == nullptr) {
    pendingPage_ = page;
    return;
  }
  window_->ShowMainWindow();
  if (!page.empty()) window_->SelectPage(PageNamed(page));
}

void MainWindowSlot::Made(MainWindow* form) {
  window_ = form;
  // std::exchange clears the pending page before Show runs, so it is shown once; with a null form
  // the pending page stays for a later window.
  if (window_ != nullptr && pendingPage_) Show(*std::exchange(pendingPage_, std::nullopt));
}

ControlHandlers MakeControlHandlers(const ControlParts& parts) {
  // The next runs the window shows: its runners'.
  const auto commands = [parts] { return TaskCommands(parts.module, parts.clock, parts.holidays, NextRuns::ByRunner); };
  ControlHandlers handlers;
  handlers.listTasks = [parts, commands](bool json) {
    const std::vector<TaskListing> tasks = commands().List();
    return json ? TasksJson(tasks) : TasksText(tasks, StoredMonthNaming(parts.module));
  };
  handlers.next = [parts, commands](bool json) {
    const std::optional<TaskListing> task = commands().Next();
    if (json) return TaskJson(task);
    return task ? TasksText({*task}, StoredMonthNaming(parts.module)) : std::string();
  };
  handlers.addTask = [parts, commands](const std::vector<std::string>& arguments) {
    // Arguments are parsed before the at-rest check, so malformed input is refused even while a
    // row is being edited.
    const Command command = Parse(CommandKind::Add, Prefixed("add", arguments));
    CheckTasksAtRest(parts.module);
    return Refusing([&] { return commands().Add(command.task); });
  };
  handlers.changeTask = [parts, commands](std::int32_t id, const std::vector<std::string>& arguments) {
    // A change takes the same arguments as add, so they are parsed as an add and only the
    // resulting task is applied to id.
    const Command command = Parse(CommandKind::Add, Prefixed("add", arguments));
    CheckTasksAtRest(parts.module);
    Refusing([&] { commands().Change(id, command.task); });
  };
  handlers.removeTask = [parts, commands](std::int32_t id) {
    CheckTasksAtRest(parts.module);
    Refusing([&] { commands().Remove(id); });
  };
  handlers.setActive = [parts, commands](std::int32_t id, bool active) {
    CheckTasksAtRest(parts.module);
    Refusing([&] { commands().SetActive(id, active); });
  };
  handlers.history = [parts](std::int32_t limit, bool json) {
    HistoryFilter filter;
    // A limit of zero or below leaves the filter's limit as HistoryFilter sets it.
    if (limit > 0) filter.limit = limit;
    const std::vector<HistoryRecord> records = parts.module.ReadHistory(filter);
    return json ? HistoryJson(records) : HistoryText(records);
  };
  handlers.exportAll = [parts] { return ExportJson(parts.module); };
  handlers.import = [parts](const std::string& json, bool settings) {
    CheckTasksAtRest(parts.module);
    if (settings) CheckSettingsAtRest(parts.module);
    try {
      // Only CommandError becomes a refusal here; other errors from ImportJson pass out unchanged.
      // The callback handed to ImportJson removes the modem password from parts.secrets.
      return ImportJson(parts.module, json, settings, [parts] { parts.secrets.Remove(kModemPasswordSecret); });
    } catch (const CommandError& e) {
      throw ControlRefused(e.what());
    }
  };
  handlers.performNow = [parts](const std::string& word) {
    const Command command = Parse(CommandKind::Now, {"now", word});
    // Parsing with the word "now" checks the action word; TrayPerforms then narrows it to what the
    // tray can do.
    if (!TrayPerforms(command.action)) throw ControlRefused("ACTION \"" + word + "\": " + texts::kNotATrayAction);
    MainWindow& form = MadeWindow(parts.mainWindow);
    // The system's refusal makes the action impossible; the input was right.
    try {
      // ModemReboot has its own menu handler; every other tray action goes through mnuActionClick
      // with the action.
      command.action == Action::ModemReboot ? form.mnuN15Click() : form.mnuActionClick(command.action);
    } catch (const Error& e) {
      throw std::runtime_error(e.what());
    }
  };
  handlers.show = [parts](const std::string& page) {
    // The parsed command is thrown away: parsing only refuses a page name the command line would
    // not accept.
    Parse(CommandKind::Show, page.empty() ? std::vector<std::string>{"show"} : std::vector<std::string>{"show", page});
    parts.mainWindow.Show(page);
  };
  // As a signal ends the program: what the windows remember is written on the way out.
  handlers.quit = [parts] { parts.loop.Quit("the quit command"); };
  return handlers;
}

}  // namespace zorvat
