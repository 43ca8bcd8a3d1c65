#include "app/startup.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/idle_task_runner.h"
#include "app/single_instance.h"
#include "app/startup_error.h"
#include "app/termination_signals.h"
#include "core/settings/paths.h"
#include "core/store/data_module.h"
#include "platform/clock.h"

namespace zorvat {
namespace {

void LogError(const std::exception& error) { std::fprintf(stderr, "zorvat: %s\n", error.what()); }

// Whether the main window is shown at start: Config.RunMinimized negated.
bool ShowMainWindowAtStart(TfrmModule& module) {
  return !module.ExecuteStatement("SELECT RunMinimized FROM Config LIMIT 1").First().AsBoolean();
}

}  // namespace

int RunZorvat(int argc, char* argv[]) {
  // Before anything else, under the executable's own name: the title is not set yet.
  if (ClaimSingleInstance(GetAppTitle()) == Instance::Second) return 0;

  const bool display = HasDisplay();
  // Without a display Qt would stop the process; it draws off screen instead.
  if (!display && std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  SetAppTitle("Zorvat");
  SetAppHelpFile("Zorvat.chm");
  QApplication::setApplicationName("Zorvat");
  QApplication::setLayoutDirection(Qt::RightToLeft);
  const TerminationSignals terminationSignals;

  const SystemClock clock;
  IdleTaskRunnerFactory runners;
  std::unique_ptr<TfrmModule> module;
  try {
    module = std::make_unique<TfrmModule>(DataModuleServices{clock, runners, {}, {}, LogError});
  } catch (const InvalidDatabaseError& e) {
    std::fprintf(stderr, "zorvat: %s\n", e.Detail().c_str());
    ShowStartupError(e.what(), display);
    return 1;
  }
  [[maybe_unused]] const bool showMainWindow = ShowMainWindowAtStart(*module);

  // No window exists yet: the loop runs until a termination signal ends it.
  const int code = QApplication::exec();
  module.reset();
  SetAppTerminating();
  return code;
}

}  // namespace zorvat
