#pragma once
// The modem group's buttons Test, Reboot and Define, the tray's modem reboot and the
// connectivity picture, plugged into the main window. The echo and the telnet exchange run
// off the UI thread, one at a time, under a busy cursor with the pressed button disabled; their
// messages come back to the UI thread in the order the steps make them.

#include <QPointer>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "ui/framework/ui_worker.h"
#include "ui/main/main_window.h"

namespace zorvat {

class DialogService;
class MainThread;
class ConnectivityMonitor;

// Each gives up as soon as its stop token is requested (the window is going).
struct ModemActions {
  // PingAddress: the round trip in milliseconds, or -1.
  std::function<int(const std::string& host, std::stop_token stop)> ping;
  // RebootModem over the stored settings.
  std::function<bool(std::stop_token stop)> rebootModem;
};

class ModemButtons {
 public:
  ModemButtons(DataModule& module, DialogService& dialogs, MainThread& mainThread, ModemActions actions);
  // Stops the exchange under way and the watch, and waits for them; what they would still have
  // shown is dropped.
  ~ModemButtons();
  ModemButtons(const ModemButtons&) = delete;
  ModemButtons& operator=(const ModemButtons&) = delete;

  // Fills the window's modem plug-ins with the handlers below.
  void Plug(MainWindowPlugins& plugins);

  void btnTNTestClick(MainWindow& form);
  void btnTNRebootClick(MainWindow& form);
  void btnDefineModemClick(MainWindow& form);
  // The tray's "reboot modem": no check before and no message after.
  void mnuN15Click();
  // The watch of `host` that sets the picture on the reboot button, in place of the one
  // before; none for an empty host.
  void StartConnectivityMonitor(MainWindow& form, const std::string& host);

  // An exchange is under way; until it ends, another request is not taken.
  bool Busy() const { return work_.Busy(); }

 private:
  std::string TypedHost() const;
  void Reboot();

  DataModule& module_;
  DialogService& dialogs_;
  MainThread& mainThread_;
  const ModemActions actions_;
  QPointer<MainWindow> window_;
  UiWorker work_;
  std::unique_ptr<ConnectivityMonitor> monitor_;
};

}  // namespace zorvat
