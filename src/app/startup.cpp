#include "app/startup.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "app/command_main.h"
#include "app/control_handlers.h"
#include "app/main_loop.h"
#include "app/qt_main_thread.h"
#include "app/single_instance.h"
#include "app/startup_error.h"
#include "app/termination_signals.h"
#include "core/calendar/holidays.h"
#include "core/net/feedback_sender.h"
#include "core/net/modem.h"
#include "core/net/ping_address.h"
#include "core/net/update_checker.h"
#include "core/scheduler/scheduled_runner.h"
#include "core/scheduler/scheduler.h"
#include "core/scheduler/system_action.h"
#include "core/settings/paths.h"
#include "core/settings/program_ini.h"
#include "core/store/data_module.h"
#include "core/store/modem_settings.h"
#include "core/store/secret_migration.h"
#include "core/system/power_actions.h"
#include "core/system/program_launch.h"
#include "core/system/system_proxy.h"
#include "core/text.h"
#include "platform/backends.h"
#include "platform/clock.h"
#include "platform/desktop_notifications.h"
#include "platform/files.h"
#include "platform/secret_store.h"
#include "platform/tray_host.h"
#include "ui/about/about_window.h"
#include "ui/editor/task_editor.h"
#include "ui/framework/application.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/desktop_notifier.h"
#include "ui/framework/dialog_service.h"
#include "ui/framework/shown_digits.h"
#include "ui/help/help_viewer.h"
#include "ui/lookup/lookup_dialog.h"
#include "ui/main/main_texts.h"
#include "ui/main/main_window.h"
#include "ui/main/modem_buttons.h"
#include "ui/main/update_windows.h"
#include "ui/warning/task_notices.h"
#include "ui/warning/warning_window.h"

namespace zorvat {
namespace {

void LogError(const std::exception& error) { std::fprintf(stderr, "zorvat: %s\n", error.what()); }

// The digits the windows show numbers in, as Config.PersianDigits chose them.
bool PersianDigitsAtStart(DataModule& module) {
  return module.ExecuteStatement("SELECT PersianDigits FROM Config LIMIT 1").First().AsBoolean();
}

// Whether the main window is shown at start: Config.RunMinimized negated.
bool ShowMainWindowAtStart(DataModule& module) {
  return !module.ExecuteStatement("SELECT RunMinimized FROM Config LIMIT 1").First().AsBoolean();
}

// The row of a one-time task that has fired goes; while the user is changing a task row it
// waits and is tried again a second later.
void EndTaskRow(DataModule& module, QObject& context, const std::shared_ptr<ScheduledTask>& task) {
  try {
    if (DeleteTaskRow(module, *task)) return;
  } catch (const std::exception& e) {
    LogError(e);
    return;
  }
  QTimer::singleShot(1000, &context, [&module, &context, task] { EndTaskRow(module, context, task); });
}

// Descriptions for messages: what the task does, without asking the system anything.
std::string PlainDescription(const ScheduledTask& task) { return task.GetDescription(PowerPermissions{}); }

SchedulerServices MakeSchedulerServices(DataModule*& module, QObject& context, TaskNotices& notices) {
  SchedulerServices services;
  services.systemAction = PerformSystemAction;
  // The earliest pending power-on occurrence, or nothing.
  services.armWakeTimer = [](std::optional<std::chrono::system_clock::time_point> at) -> std::string {
    if (at) return ArmWakeTimerRefusal(*at);
    DisarmWakeTimer();
    return {};
  };
  services.wakeRefused = [&notices](const std::string& reason) { notices.WakeRefused(reason); };
  services.actionFailed = [&notices](const std::shared_ptr<ScheduledTask>& task) {
    notices.ActionFailed(PlainDescription(*task));
  };
  services.permissions = {IsPwrShutdownAllowed, IsPwrSuspendAllowed, IsPwrHibernateAllowed};
  services.taskEnded = [&module, &context, &notices](const std::shared_ptr<ScheduledTask>& task) {
    if (task->Missed()) notices.Missed(PlainDescription(*task));
    if (task->EndReached()) notices.Ended(PlainDescription(*task));
    if (module != nullptr) EndTaskRow(*module, context, task);
  };
  // The count goes into the row at once, so an end after a number of runs outlives a restart.
  // A count that cannot be written is the runner's still, and the next run writes it again.
  services.runCounted = [&module](std::int32_t taskId, std::int32_t runCount) {
    if (module == nullptr) return;
    try {
      module->RunCounted(taskId, runCount);
    } catch (const std::exception& e) {
      LogError(e);
    }
  };
  // Cleared at once too: a moment left in the row would come again after a restart with the clock
  // set back before it, and the row would go on telling of a run that is over.
  services.postponeEnded = [&module](std::int32_t taskId) {
    if (module == nullptr) return;
    try {
      module->PostponeTask(taskId, std::nullopt);
    } catch (const std::exception& e) {
      LogError(e);
    }
  };
  // A run the history cannot take is told in the log; the runner goes on all the same.
  services.record = [&module](const HistoryEntry& entry) {
    if (module == nullptr) return;
    try {
      module->RecordHistory(entry);
    } catch (const std::exception& e) {
      LogError(e);
    }
  };
  services.log = [](const std::string& message) { std::fprintf(stderr, "zorvat: %s\n", message.c_str()); };
  // A holidays file with a bad line still counts with its other lines; the lines are told in the log.
  std::vector<std::string> problems;
  services.holidays = LoadHolidays(GetHolidayFiles(), &problems);
  for (const std::string& problem : problems) services.log(problem);
  return services;
}

// The moment of each task's latest entry in the history: what the program missed while it was
// not running lies after it. An unreadable history leaves only the catching up to go by.
std::map<std::int32_t, Clock::time_point> LastRecorded(DataModule& module) {
  std::map<std::int32_t, Clock::time_point> latest;
  try {
    for (const HistoryRecord& record : module.NewestHistoryOfEachTask()) latest.emplace(record.taskId, record.moment);
  } catch (const std::exception& e) {
    LogError(e);
  }
  return latest;
}

// A modem-reboot task reads the stored modem settings, which exist once the data module does.
SchedulerServices WithModemReboot(SchedulerServices services, const std::unique_ptr<StoredModemSettings>& settings) {
  services.rebootModem = [&settings](std::stop_token stop) { return RebootModem(*settings, std::move(stop)); };
  return services;
}

// Before the machine sleeps the power-on runners arm the wake timer again; after it wakes the
// scheduler looks at the clock and the display comes on; before it shuts down the program ends
// in order, and the shutdown waits for that. Where the desktop sends no such notices the
// program runs without them.
std::unique_ptr<SleepSubscription> WatchSleepAndResume(Scheduler& scheduler, MainThread& mainThread, MainLoop& loop) {
  try {
    return WatchSleep(SleepCallbacks{[&scheduler] { scheduler.BeforeSleep(); },
                                     [&scheduler] {
                                       scheduler.Reschedule();
                                       DisplayOn();
                                     },
                                     [&mainThread, &loop] {
                                       mainThread.Post([&loop] { loop.Quit("logind announced the system's shutdown"); });
                                     }});
  } catch (const std::exception& e) {
    LogError(e);
    return nullptr;
  }
}

// The passwords of earlier versions, kept in the settings file and the database, move into the
// store; where no store can take them they stay where they are.
std::unique_ptr<SecretStore> OpenSecrets(DataModule& module) {
  std::unique_ptr<SecretStore> secrets = OpenSecretStore(GetSecretsFileName());
  try {
    MoveSecretsToStore(*secrets, GetSettingsFileName(), module);
  } catch (const std::exception& e) {
    LogError(e);
  }
  return secrets;
}

MainWindowServices MakeMainWindowServices(DataModule& module, SecretStore& secrets, MainThread& mainThread,
                                        MainLoop& loop) {
  return MainWindowServices{
      module,
      secrets,
      mainThread,
      SetStartupEntry,
      [](Action action) { return PerformSystemAction(Task{.action = action}).done; },
      SystemProxy,
      [&loop] { loop.Quit("the main window was closed (its close button or the tray's exit)"); },
      [] { return InEffect<TrayHost>().Present(); },
      [](std::function<void()> changed) { return InEffect<TrayHost>().Watch(std::move(changed)); }};
}

// The help viewer, set up at start; when the help engine cannot be, the user is told once and
// help opens nothing. The engine keeps what it learns of the help file, and its search index,
// in the user's cache folder.
std::unique_ptr<HelpViewer> InstallHelpViewer(ZorvatApplication& application, DialogService& dialogs, bool display) {
  std::unique_ptr<HelpViewer> viewer;
  std::string failure;
  try {
    viewer = std::make_unique<HelpViewer>(GetAppCacheDir() + "/" + GetAppTitle() + ".qhc");
    failure = viewer->Setup();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure.empty()) {
    ShowStartupWarning(dialogs, QString::fromUtf8(texts::kHelpUnavailableCaption), texts::kHelpUnavailable + failure,
                       display);
    return nullptr;
  }
  application.SetHelpViewer([&application, help = viewer.get()](int context) {
    help->DisplayHelpContext(context, application.HelpFile());
  });
  return viewer;
}

// The senders of the support page's messages, which first take up what an earlier run left in
// the outbox. Without a folder for the outbox nothing can be sent safely, and Send stays off.
std::unique_ptr<FeedbackSenders> MakeOfferSenders(MainThread& mainThread, SecretStore& secrets,
                                               std::function<void()> showOfferSent) {
  try {
    return std::make_unique<FeedbackSenders>(mainThread, secrets, DefaultOutboxFolder(), std::move(showOfferSent));
  } catch (const std::exception& e) {
    LogError(e);
    return nullptr;
  }
}

// The update checker runs while the main window does, from its making.
std::function<void(MainWindow&)> UpdateCheckerStarter(std::unique_ptr<UpdateChecker>& updater, MainThread& mainThread,
                                                      SecretStore& secrets, DialogService& dialogs, MainLoop& loop) {
  return [&](MainWindow& form) {
    UpdateOptions options;
    options.localVersion = GetFileVersion(false);
    options.findPlace = [] { return FindInstallPlace(GetExePath()); };
    // The new version takes the program's place once the process is gone, after the database
    // is closed and the single-instance lock let go.
    const auto quit = [&loop](ExitNotice replacement) {
      replacement.KeepUntilExit();
      loop.Quit("an update is to be installed");
    };
    updater = std::make_unique<UpdateChecker>(mainThread, secrets, MakeUpdateWindows(form, dialogs, quit), options);
    updater->Start();
  };
}

QString MainCaption() {
  return ShownDigits(texts::kMainCaption + GetFileVersion(false));
}

// The user's configuration folder, where the settings file, the secrets and the outbox lie:
// without it nothing the program keeps for the user can be kept, nor read. Made when missing.
// Empty when it is there, else why not.
std::string ConfigurationFolderFailure() {
  try {
    GetAppDataDir();
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

// A settings file that cannot be written is said once, here; the program runs, and what the
// windows would remember is not kept.
void WarnOfUnwritableSettings(DialogService& dialogs, bool display) {
  const std::string file = GetSettingsFileName();
  if (const std::error_code error = CheckWritable(file)) {
    std::fprintf(stderr, "zorvat: cannot write the settings file %s: %s\n", file.c_str(), error.message().c_str());
    ShowStartupWarning(dialogs, QString::fromUtf8(texts::kStartCaption),
                       texts::kSettingsNotWritable + LeftToRightIsolated(file + ": " + error.message()), display);
  }
}

int RunWithApplication(ZorvatApplication& application, MessageBoxDialogService& dialogs, bool display,
                       bool minimized);

}  // namespace

int RunZorvat(int argc, char* argv[], bool minimized) {
  // Every file the copies share is named after the title, the database they lock among them.
  SetAppTitle("Zorvat");
  // Before anything else: a second copy for the same data brings the first one's main window
  // to the screen and ends.
  InstanceClaim claim = ClaimSingleInstance();
  if (claim.instance == Instance::Second) {
    Command show;
    show.kind = CommandKind::Show;
    if (const std::optional<int> status = WhileAnotherCopyHoldsTheData([&show] { return AskTheRunningCopy(show, {}); })) {
      return *status;
    }
    claim = {Instance::First, {}};
  }
  WatchForUntoldEnds();

  const bool display = HasDisplay();
  // Without a display Qt would stop the process; it draws off screen instead.
  if (!display && std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ZorvatApplication application(argc, argv);
  MessageBoxDialogService dialogs;
  application.SetDialogService(&dialogs);
  if (claim.instance == Instance::Unguarded) {
    std::fprintf(stderr, "zorvat: %s\n", claim.failure.c_str());
    ShowStartupError(dialogs, texts::kDataLockFailed + LeftToRightIsolated(claim.failure), display);
    return 1;
  }
  if (const std::string failure = ConfigurationFolderFailure(); !failure.empty()) {
    std::fprintf(stderr, "zorvat: no usable configuration folder: %s\n", failure.c_str());
    ShowStartupError(dialogs, texts::kConfigFolderUnusable + LeftToRightIsolated(failure), display);
    return 1;
  }
  // Whatever else fails on the way is said and ends the program in order, never by abort.
  try {
    return RunWithApplication(application, dialogs, display, minimized);
  } catch (const std::exception& e) {
    LogError(e);
    ShowStartupError(dialogs, texts::kStartFailed + LeftToRightIsolated(e.what()), display);
    return 1;
  }
}

namespace {

int RunWithApplication(ZorvatApplication& application, MessageBoxDialogService& dialogs, bool display,
                       bool minimized) {
  SetAppHelpFile(std::string("Zorvat.") + kHelpExtension);
  QApplication::setApplicationName("Zorvat");
  QApplication::setLayoutDirection(Qt::RightToLeft);
  // The desktop reads the tray menu's direction from the locale.
  QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
  // The warning window is often the only window open; its closing must not end the program,
  // which ends only by its own ways out.
  QApplication::setQuitOnLastWindowClosed(false);
  MainLoop loop;
  const TerminationSignals terminationSignals([&loop](int signal) {
    const char* name = ::sigabbrev_np(signal);
    loop.Quit("signal SIG" + std::string(name != nullptr ? name : std::to_string(signal)));
  });
  WarnOfUnwritableSettings(dialogs, display);
  // Said once: from this start on the file is the user's alone.
  if (const std::string kept = KeepUserDatabasePrivate(); !kept.empty()) std::fprintf(stderr, "zorvat: %s\n", kept.c_str());

  const SystemClock clock;
  QtMainThread mainThread(application);
  // Where the desktop has a notification server, the runners' news and the warnings go there
  // as well, seen even when the program's windows are not.
  DesktopNotifier notifier(InEffect<DesktopNotifications>(), mainThread);
  TaskNotices notices(dialogs);
  notices.SetNotifier(&notifier);
  DataModule* current = nullptr;  // the module the runners' ends go to, while it exists
  QObject endings;                // the context of row deletions tried again later
  std::unique_ptr<StoredModemSettings> modemSettings;
  SchedulerServices schedulerServices =
      WithModemReboot(MakeSchedulerServices(current, endings, notices), modemSettings);
  const std::shared_ptr<const Holidays> holidays = schedulerServices.holidays;
  Scheduler scheduler(clock, mainThread, WarningLeadSeconds, std::move(schedulerServices));
  ScheduledTaskFactory runners(scheduler);
  std::unique_ptr<DataModule> module;
  try {
    module = std::make_unique<DataModule>(DataModuleServices{clock, runners, {}, SetStartupEntry, LogError});
  } catch (const InvalidDatabaseError& e) {
    std::fprintf(stderr, "zorvat: %s\n", e.Detail().c_str());
    ShowStartupError(dialogs, e.what(), display);
    return 1;
  }
  current = module.get();
  // Before any window: the warnings and notices of tasks already due show numbers and months too.
  SetPersianDigitsShown(PersianDigitsAtStart(*module));
  SetMonthNamingShown(StoredMonthNaming(*module));
  std::unique_ptr<SecretStore> secrets = OpenSecrets(*module);
  modemSettings = std::make_unique<StoredModemSettings>(module->DatabasePath(), *secrets);
  // --minimized starts in the tray whatever the setting says.
  const bool showMainWindow = !minimized && ShowMainWindowAtStart(*module);
  const std::unique_ptr<HelpViewer> helpViewer = InstallHelpViewer(application, dialogs, display);
  // The task editor, the warning window and the main window live for the whole run. The tasks
  // run before the main window is made: the about window it shows at start (Config.ShowAbout)
  // holds up its making, not the tasks.
  const WindowServices forms{dialogs, clock};
  RtlWindow::SetLookupHandler(LookupDialog::LookupHandler(forms));
  auto editor = std::make_unique<TaskEditor>(*module, forms);
  editor->SetHolidays(holidays);
  auto warning = std::make_unique<WarningWindow>(*module, *editor, forms);
  warning->SetNotifier(&notifier);
  scheduler.SetWarning(warning.get());
  scheduler.SetLastRecorded(LastRecorded(*module));
  scheduler.Start();
  std::unique_ptr<SleepSubscription> sleepWatch = WatchSleepAndResume(scheduler, mainThread, loop);
  // Commands reach the program through the session bus from here on, as the tasks run.
  MainWindowSlot controlledWindow;
  std::string noService;
  std::unique_ptr<ControlService> control =
      OfferControlService(MakeControlHandlers({*module, clock, *holidays, controlledWindow, loop, *secrets}),
                          GetDatabaseFile(), mainThread, noService);
  if (!control) std::fprintf(stderr, "zorvat: commands cannot reach this copy: %s\n", noService.c_str());
  MainWindowPlugins plugins;
  plugins.holidays = holidays;
  plugins.showAbout = [&forms](bool timed) { AboutWindow::Execute(forms, timed); };
  auto modemButtons = std::make_unique<ModemButtons>(
      *module, dialogs, mainThread,
      ModemActions{[](const std::string& host, std::stop_token stop) { return PingAddress(host, std::move(stop)); },
                   [&modemSettings](std::stop_token stop) { return RebootModem(*modemSettings, std::move(stop)); }});
  modemButtons->Plug(plugins);
  std::unique_ptr<UpdateChecker> updater;
  plugins.startUpdateChecker = UpdateCheckerStarter(updater, mainThread, *secrets, dialogs, loop);
  MainWindow* offerPage = nullptr;  // set once the window is made
  std::unique_ptr<FeedbackSenders> offers = MakeOfferSenders(mainThread, *secrets, [&offerPage] {
    if (offerPage != nullptr) offerPage->ShowOfferSent();
  });
  if (offers) plugins.sendOffer = [&offers](const Offer& offer) { offers->Send(offer); };
  // Send first echoes the address of the program INI file's "Server"/"Echo", where one is set.
  plugins.internetReachable = [](std::stop_token stop) {
    const std::string echo = ReadProgramIni("Server", "Echo", "");
    return echo.empty() || PingAddress(echo, std::move(stop)) != -1;
  };
  auto mainWindow = std::make_unique<MainWindow>(MakeMainWindowServices(*module, *secrets, mainThread, loop),
                                                 std::move(plugins), forms);
  mainWindow->SetTaskEditor(editor.get());
  mainWindow->setWindowTitle(MainCaption());
  offerPage = mainWindow.get();
  if (offers) offers->ResumeOutbox();
  // The session manager asks before the session ends; what the window remembers is written then.
  QObject::connect(&application, &QGuiApplication::commitDataRequest, mainWindow.get(),
                   [form = mainWindow.get(), &loop] {
                     loop.Expect("the session ended");
                     RunGuarded([form] { form->SaveState(); });
                   });
  // Started minimised on a desktop without a tray, the program would be out of reach.
  if (!loop.Ending() && (showMainWindow || !mainWindow->TrayAvailable())) mainWindow->ShowMainWindow();
  controlledWindow.Made(mainWindow.get());

  const int code = loop.Run();
  control.reset();
  controlledWindow.Made(nullptr);
  application.SetHelpViewer({});
  if (helpViewer) helpViewer->CloseAll();
  // Ended by a signal or the session's end rather than the window: what it remembers is
  // written all the same.
  try {
    mainWindow->SaveState();
  } catch (const std::exception& e) {
    LogError(e);
  }
  // The runners stop first, so none ends now and takes its row; then the windows in the reverse
  // order of their making, then the data module. A shutdown waits until the very end.
  scheduler.Stop();
  scheduler.SetWarning(nullptr);
  // The network services end at once; a message not yet sent stays in the outbox.
  offers.reset();
  updater.reset();
  offerPage = nullptr;
  modemButtons.reset();
  mainWindow.reset();
  warning.reset();
  editor.reset();
  RtlWindow::SetLookupHandler({});
  current = nullptr;
  module.reset();
  sleepWatch.reset();
  SetAppTerminating();
  return code;
}

}  // namespace
}  // namespace zorvat
