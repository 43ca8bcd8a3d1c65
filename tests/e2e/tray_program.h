#pragma once
// The real program on the test's desktop with a tray host: a desktop shell's tray watcher on a
// private session bus, up before the program starts (Qt looks for a tray host once).

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/desktop_program.h"
#include "support/status_notifier.h"

namespace zorvat::test {

class TrayDesktopProgram : public DesktopProgram {
 protected:
  // The program with the tray host's bus, its clock reading `now`.
  std::unique_ptr<Child> StartAt(const fs::path& program, time_point now) {
    SetProgramClock(now);
    errors_ = program.string() + ".stderr";
    return std::make_unique<Child>(program, TrayEnvironment(), errors_);
  }

  // `zorvat` with `arguments` beside the running copy, in its environment and on its clock; its
  // exit status.
  std::optional<int> RunCommand(const fs::path& program, const std::string& arguments) {
    // The shell passes the program its arguments; "$0" is the program.
    Child command(program, TrayEnvironment(), program.string() + ".command.stderr",
                  {"/bin/sh", "-c", "exec \"$0\" " + arguments + " >\"$0.out\""});
    return command.Exit(kTimeout);
  }
  static std::string Printed(const fs::path& program) { return ReadFile(program.string() + ".out"); }
  static std::string Said(const fs::path& program) { return ReadFile(program.string() + ".command.stderr"); }

  // What the program wrote to its standard error.
  std::string Report() const { return ReadFile(errors_); }

  // The item the program registered, waited for.
  StatusNotifierItemClient Item() {
    const std::optional<ItemAddress> item = watcher_.WaitForItem();
    if (!item) throw std::runtime_error("the program's tray icon did not register: " + Report());
    return StatusNotifierItemClient(*item);
  }

  PrivateSessionBus sessionBus_;
  StatusNotifierWatcherMock watcher_;
  fs::path errors_;

 private:
  // The program's environment on the tray host's bus.
  std::vector<std::string> TrayEnvironment() const {
    std::vector<std::string> env = ProgramEnvironment();
    std::erase_if(env, [](const std::string& entry) { return entry.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + sessionBus_.Address());
    return env;
  }
};

}  // namespace zorvat::test
