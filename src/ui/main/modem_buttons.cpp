/*
 * Carries out the modem group's buttons and the tray's modem reboot for the main window, whose
 * plug-ins Plug points at these methods. Test and Reboot read the Config row's TNHost and ping it
 * through the UiWorker, whose second step runs back on the UI thread to show the message; Reboot
 * then starts the telnet reboot as a further run. Define adds a Modems row from two questions, and
 * the connectivity monitor is replaced each time the watched host changes.
 */
#include "ui/main/modem_buttons.h"

#include <QToolButton>

#include "core/error.h"
#include "core/net/connectivity_monitor.h"
#include "core/settings/paths.h"
#include "platform/main_thread.h"
#include "ui/framework/application.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/dialog_service.h"
#include "ui/main/main_texts.h"
#include "ui/main/modem_texts.h"

namespace zorvat {

// work_ is bound to the main thread, so each run's second step, the one that shows a message,
// comes back on the UI thread.
ModemButtons::ModemButtons(DataModule& module, DialogService& dialogs, MainThread& mainThread, ModemActions actions)
    : module_(module), dialogs_(dialogs), mainThread_(mainThread), actions_(std::move(actions)), work_(mainThread) {}

// The watch is dropped before any member is destroyed, so before work_ stops its exchange; the
// watch's callbacks reach the window only through a QPointer.
ModemButtons::~ModemButtons() { monitor_.reset(); }

void ModemButtons::Plug(MainWindowPlugins& plugins) {
  // Each plug-in captures this, so this object has to outlive the window that calls them.
  plugins.startConnectivityMonitor = [this](MainWindow& form, const std::string& host) {
    StartConnectivityMonitor(form, host);
  };
  plugins.btnTNTestClick = [this](MainWindow& form) { btnTNTestClick(form); };
  plugins.btnTNRebootClick = [this](MainWindow& form) { btnTNRebootClick(form); };
  plugins.btnDefineModemClick = [this](MainWindow& form) { btnDefineModemClick(form); };
  plugins.rebootModem = [this] { mnuN15Click(); };
}

std::string ModemButtons::TypedHost() const {
  // A null TNHost counts as empty, and an empty one stops Test and Reboot with an Error before any
  // work starts.
  const std::string host =
      RtlWindow::IfNull(module_.ConfigTable().FieldByName("TNHost"), Value(std::string())).AsString();
  if (host.empty()) throw Error(texts::kModemHostMissing);
  return host;
}

void ModemButtons::btnTNTestClick(MainWindow& form) {
  if (Busy()) return;
  // The address typed is stored before it is tried.
  Dataset& config = module_.ConfigTable();
  if (config.State() == DatasetState::Edit || config.State() == DatasetState::Insert) config.Post();
  const std::string host = TypedHost();
  window_ = &form;
  // Shared with the worker step and left at -1 when the ping fails or is stopped: a round trip of
  // 23 ms shows the valid message, -1 the invalid one.
  auto roundTrip = std::make_shared<int>(-1);
  work_.Run(
      form.btnTNTest,
      [this, host, roundTrip](std::stop_token stop) { *roundTrip = actions_.ping(host, std::move(stop)); },
      [this, roundTrip] {
        dialogs_.ShowMessage(window_, Text(*roundTrip < 0 ? texts::kModemAddressInvalid : texts::kModemAddressValid));
      });
}

void ModemButtons::btnTNRebootClick(MainWindow& form) {
  if (Busy()) return;
  // The address as the field shows it, stored or not; the reboot itself reads what is stored.
  const std::string host = TypedHost();
  window_ = &form;
  auto roundTrip = std::make_shared<int>(-1);
  work_.Run(
      form.btnTNReboot,
      [this, host, roundTrip](std::stop_token stop) { *roundTrip = actions_.ping(host, std::move(stop)); },
      [this, roundTrip] {
        // An unanswered echo shows the invalid-address message, and Reboot is still started after
        // it.
        if (*roundTrip < 0) dialogs_.ShowMessage(window_, Text(texts::kModemAddressInvalid));
        Reboot();
      });
}

void ModemButtons::Reboot() {
  auto rebooted = std::make_shared<bool>(false);
  // The button is disabled only while the window that pressed it still exists; the message appears
  // only when rebootModem reports true.
  work_.Run(
      window_ ? window_->btnTNReboot : nullptr,
      [this, rebooted](std::stop_token stop) { *rebooted = actions_.rebootModem(std::move(stop)); },
      [this, rebooted] {
        if (*rebooted) dialogs_.ShowMessage(window_, Text(texts::kModemRebooted));
      });
}

void ModemButtons::mnuN15Click() {
  if (Busy()) return;
  // Runs without a button or a window, and the reboot's result is dropped.
  work_.Run(
      nullptr, [this](std::stop_token stop) { actions_.rebootModem(std::move(stop)); }, [] {});
}

void ModemButtons::btnDefineModemClick(MainWindow& form) {
  const QString caption = QString::fromStdString(GetAppTitle());
  QString model;
  QString command;
  // Cancel on either question adds nothing.
  if (!dialogs_.InputQuery(&form, caption, Text(texts::kModemModel), model)) return;
  if (!dialogs_.InputQuery(&form, caption, Text(texts::kModemCommandPrompt), command)) return;
  Dataset& modems = module_.ModemTable();
  // The database gives the key. A failure leaves the list as it was, without a word.
  try {
    modems.Append();
    modems.SetFieldValue("Des", Value(model.toStdString()));
    modems.SetFieldValue("Command", Value(command.toStdString()));
    modems.Post();
    // Reading the table again brings in the new row with the key the database assigned.
    modems.Refresh();
  } catch (const std::exception&) {
    // Cancelling the half-made insert keeps the table out of Insert state.
    if (modems.State() == DatasetState::Insert) modems.Cancel();
  }
}

void ModemButtons::StartConnectivityMonitor(MainWindow& form, const std::string& host) {
  // The old watch goes before anything else, so an empty host leaves none running.
  monitor_.reset();
  if (host.empty()) return;
  monitor_ = std::make_unique<ConnectivityMonitor>(mainThread_);
  monitor_->Host = host;
  // The callbacks hold a QPointer, so once the window is destroyed they do nothing.
  const QPointer<MainWindow> target(&form);
  monitor_->OnConnected = [target] {
    if (target) target->ShowConnected();
  };
  monitor_->OnDisconnected = [target] {
    if (target) target->ShowDisconnected();
  };
  monitor_->Start();
}

}  // namespace zorvat
