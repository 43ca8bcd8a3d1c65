#include "app/startup.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/qt_main_thread.h"
#include "app/single_instance.h"
#include "app/startup_error.h"
#include "app/termination_signals.h"
#include "core/scheduler/scheduled_runner.h"
#include "core/scheduler/scheduler.h"
#include "core/scheduler/system_action.h"
#include "core/settings/paths.h"
#include "core/store/data_module.h"
#include "core/system/power_actions.h"
#include "core/system/program_launch.h"
#include "platform/clock.h"
#include "ui/forms/application.h"
#include "ui/forms/dialog_service.h"
#include "ui/schedule/new_task_form.h"
#include "ui/schedule/snooze_form.h"
#include "ui/schedule/task_notices.h"

namespace zorvat {
namespace {

void LogError(const std::exception& error) { std::fprintf(stderr, "zorvat: %s\n", error.what()); }

// Whether the main window is shown at start: Config.RunMinimized negated.
bool ShowMainWindowAtStart(TfrmModule& module) {
  return !module.ExecuteStatement("SELECT RunMinimized FROM Config LIMIT 1").First().AsBoolean();
}

// The row of a one-time task that has fired goes; while the user is changing a task row it
// waits and is tried again a second later.
void EndTaskRow(TfrmModule& module, QObject& context, const std::shared_ptr<TTask>& task) {
  try {
    if (DeleteTaskRow(module, *task)) return;
  } catch (const std::exception& e) {
    LogError(e);
    return;
  }
  QTimer::singleShot(1000, &context, [&module, &context, task] { EndTaskRow(module, context, task); });
}

// Descriptions for messages: what the task does, without asking the system anything.
std::string PlainDescription(const TTask& task) { return task.GetDescription(PowerPermissions{}); }

SchedulerServices MakeSchedulerServices(TfrmModule*& module, QObject& context, TaskNotices& notices) {
  SchedulerServices services;
  services.systemAction = PerformSystemAction;
  // The earliest pending power-on occurrence, or nothing.
  services.armWakeTimer = [](std::optional<std::chrono::system_clock::time_point> at) -> std::string {
    if (at) return ArmWakeTimerRefusal(*at);
    DisarmWakeTimer();
    return {};
  };
  services.wakeRefused = [&notices](const std::string& reason) { notices.WakeRefused(reason); };
  services.actionFailed = [&notices](const std::shared_ptr<TTask>& task) {
    notices.ActionFailed(PlainDescription(*task));
  };
  services.permissions = {IsPwrShutdownAllowed, IsPwrSuspendAllowed, IsPwrHibernateAllowed};
  services.taskEnded = [&module, &context, &notices](const std::shared_ptr<TTask>& task) {
    if (task->Missed()) notices.Missed(PlainDescription(*task));
    if (module != nullptr) EndTaskRow(*module, context, task);
  };
  services.log = [](const std::string& message) { std::fprintf(stderr, "zorvat: %s\n", message.c_str()); };
  return services;
}

// Before the machine sleeps the power-on runners arm the wake timer again; after it wakes the
// display comes on. Where the desktop sends no such notices the program runs without them.
std::unique_ptr<SleepSubscription> WatchSleepAndResume(Scheduler& scheduler) {
  try {
    return WatchSleep(SleepCallbacks{[&scheduler] { scheduler.BeforeSleep(); }, [] { DisplayOn(); }});
  } catch (const std::exception& e) {
    LogError(e);
    return nullptr;
  }
}

}  // namespace

int RunZorvat(int argc, char* argv[]) {
  // Before anything else, under the executable's own name: the title is not set yet.
  if (ClaimSingleInstance(GetAppTitle()) == Instance::Second) return 0;

  const bool display = HasDisplay();
  // Without a display Qt would stop the process; it draws off screen instead.
  if (!display && std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ZorvatApplication application(argc, argv);
  MessageBoxDialogService dialogs;
  application.SetDialogService(&dialogs);
  SetAppTitle("Zorvat");
  SetAppHelpFile("Zorvat.chm");
  QApplication::setApplicationName("Zorvat");
  QApplication::setLayoutDirection(Qt::RightToLeft);
  // The warning window is often the only window open; its closing must not end the program,
  // which ends only by its own ways out.
  QApplication::setQuitOnLastWindowClosed(false);
  const TerminationSignals terminationSignals;

  const SystemClock clock;
  QtMainThread mainThread(application);
  TaskNotices notices(dialogs);
  TfrmModule* current = nullptr;  // the module the runners' ends go to, while it exists
  QObject endings;                // the context of row deletions tried again later
  Scheduler scheduler(clock, mainThread, SnoozeSeconds, MakeSchedulerServices(current, endings, notices));
  ScheduledTaskFactory runners(scheduler);
  std::unique_ptr<TfrmModule> module;
  try {
    module = std::make_unique<TfrmModule>(DataModuleServices{clock, runners, {}, SetStartupEntry, LogError});
  } catch (const InvalidDatabaseError& e) {
    std::fprintf(stderr, "zorvat: %s\n", e.Detail().c_str());
    ShowStartupError(dialogs, e.what(), display);
    return 1;
  }
  current = module.get();
  // The task editor and the warning window live for the whole run.
  const FormServices forms{dialogs, clock};
  auto editor = std::make_unique<TfrmNewTask>(*module, forms);
  auto warning = std::make_unique<TfrmSnooze>(*module, *editor, forms);
  scheduler.SetWarning(warning.get());
  scheduler.Start();
  std::unique_ptr<SleepSubscription> sleepWatch = WatchSleepAndResume(scheduler);
  [[maybe_unused]] const bool showMainWindow = ShowMainWindowAtStart(*module);

  // No window exists yet: the loop runs until a termination signal ends it.
  const int code = QApplication::exec();
  // The runners stop first, so none ends now and takes its row; then the data module closes.
  sleepWatch.reset();
  scheduler.Stop();
  scheduler.SetWarning(nullptr);
  warning.reset();
  editor.reset();
  current = nullptr;
  module.reset();
  SetAppTerminating();
  return code;
}

}  // namespace zorvat
