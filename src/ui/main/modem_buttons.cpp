#include "ui/main/modem_buttons.h"

#include <QToolButton>

#include "core/error.h"
#include "core/net/connectivity_monitor.h"
#include "core/settings/paths.h"
#include "platform/main_thread.h"
#include "ui/forms/application.h"
#include "ui/forms/dialog_service.h"
#include "ui/forms/form_texts.h"
#include "ui/main/main_texts.h"
#include "ui/main/modem_texts.h"

namespace zorvat {

ModemButtons::ModemButtons(TfrmModule& module, DialogService& dialogs, MainThread& mainThread, ModemActions actions)
    : FModule(module), FDialogs(dialogs), FMainThread(mainThread), FActions(std::move(actions)), FWork(mainThread) {}

ModemButtons::~ModemButtons() { FMonitor.reset(); }

void ModemButtons::Plug(MainFormPlugins& plugins) {
  plugins.startConnectivityMonitor = [this](TfrmMain& form, const std::string& host) {
    StartConnectivityMonitor(form, host);
  };
  plugins.btnTNTestClick = [this](TfrmMain& form) { btnTNTestClick(form); };
  plugins.btnTNRebootClick = [this](TfrmMain& form) { btnTNRebootClick(form); };
  plugins.btnDefineModemClick = [this](TfrmMain& form) { btnDefineModemClick(form); };
  plugins.rebootModem = [this] { mnuN15Click(); };
}

std::string ModemButtons::TypedHost() const {
  const std::string host = TfrmRTL::IfNull(FModule.tblConfig().FieldByName("TNHost"), Value(std::string())).AsString();
  if (host.empty()) throw Error(texts::kModemHostMissing);
  return host;
}

void ModemButtons::btnTNTestClick(TfrmMain& form) {
  if (Busy()) return;
  // The address typed is stored before it is tried.
  Dataset& config = FModule.tblConfig();
  if (config.State() == DatasetState::Edit || config.State() == DatasetState::Insert) config.Post();
  const std::string host = TypedHost();
  FForm = &form;
  auto roundTrip = std::make_shared<int>(-1);
  FWork.Run(form.btnTNTest, [this, host, roundTrip](std::stop_token stop) { *roundTrip = FActions.ping(host, std::move(stop)); },
              [this, roundTrip] {
                FDialogs.ShowMessage(FForm, Text(*roundTrip < 0 ? texts::kModemAddressInvalid : texts::kModemAddressValid));
              });
}

void ModemButtons::btnTNRebootClick(TfrmMain& form) {
  if (Busy()) return;
  // The address as the field shows it, stored or not; the reboot itself reads what is stored.
  const std::string host = TypedHost();
  FForm = &form;
  auto roundTrip = std::make_shared<int>(-1);
  FWork.Run(form.btnTNReboot, [this, host, roundTrip](std::stop_token stop) { *roundTrip = FActions.ping(host, std::move(stop)); },
              [this, roundTrip] {
                if (*roundTrip < 0) FDialogs.ShowMessage(FForm, Text(texts::kModemAddressInvalid));
                Reboot();
              });
}

void ModemButtons::Reboot() {
  auto rebooted = std::make_shared<bool>(false);
  FWork.Run(FForm ? FForm->btnTNReboot : nullptr, [this, rebooted](std::stop_token stop) { *rebooted = FActions.rebootModem(std::move(stop)); },
              [this, rebooted] {
                if (*rebooted) FDialogs.ShowMessage(FForm, Text(texts::kModemRebooted));
              });
}

void ModemButtons::mnuN15Click() {
  if (Busy()) return;
  FWork.Run(nullptr, [this](std::stop_token stop) { FActions.rebootModem(std::move(stop)); }, [] {});
}

void ModemButtons::btnDefineModemClick(TfrmMain& form) {
  const QString caption = QString::fromStdString(GetAppTitle());
  QString model;
  QString command;
  if (!FDialogs.InputQuery(&form, caption, Text(texts::kModemModel), model)) return;
  if (!FDialogs.InputQuery(&form, caption, Text(texts::kModemCommandPrompt), command)) return;
  Dataset& modems = FModule.tblModems();
  // The database gives the key. A failure leaves the list as it was, without a word.
  try {
    modems.Append();
    modems.SetFieldValue("Des", Value(model.toStdString()));
    modems.SetFieldValue("Command", Value(command.toStdString()));
    modems.Post();
    modems.Refresh();
  } catch (const std::exception&) {
    if (modems.State() == DatasetState::Insert) modems.Cancel();
  }
}

void ModemButtons::StartConnectivityMonitor(TfrmMain& form, const std::string& host) {
  FMonitor.reset();
  if (host.empty()) return;
  FMonitor = std::make_unique<ConnectivityMonitor>(FMainThread);
  FMonitor->Host = host;
  const QPointer<TfrmMain> target(&form);
  FMonitor->OnConnected = [target] {
    if (target) target->ShowConnected();
  };
  FMonitor->OnDisconnected = [target] {
    if (target) target->ShowDisconnected();
  };
  FMonitor->Start();
}

}  // namespace zorvat
