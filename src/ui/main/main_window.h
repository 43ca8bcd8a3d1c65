#pragma once
// MainWindow, the main window: its three pages (Settings, Schedule, support), the tray icon with
// its menu, and what it remembers between runs (the page shown last, the user's contact
// details). Closing it ends the program; minimising it hides it into the tray.
//
// The pieces that come from elsewhere plug in through MainWindowPlugins: a control whose piece
// is missing is shown disabled, a start step whose piece is missing is skipped.

#include <QPointer>
#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/net/feedback_sender.h"
#include "core/store/data_module.h"
#include "platform/proxy_source.h"
#include "platform/tray_host.h"
#include "ui/framework/branded_window.h"

class QAbstractButton;
class QAction;
class QHBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTableView;
class QToolButton;

namespace zorvat {

class MainThread;
class SecretStore;
class ScheduleList;
class CalendarWindow;
class HistoryWindow;
class Holidays;
class MainWindow;
class UiWorker;

// What the main window needs of the program around it.
struct MainWindowServices {
  DataModule& module;
  SecretStore& secrets;
  // Where work off the UI thread (Send's echo) hands its end back.
  MainThread& mainThread;
  // Writes or removes the entry that starts the program with the session (path empty: this
  // executable).
  StartupEntryFunction setStartupEntry;
  // One of the tray's immediate actions (Action::Restart to Action::MonitorOff); true when it
  // took place.
  std::function<bool(Action action)> performAction;
  // The proxy the system sets for programs; an empty host: none.
  std::function<ProxyAddress()> systemProxy;
  // Ends the program's event loop; the program ends with its main window.
  std::function<void()> quit;
  // Whether the desktop has a tray host now; empty: ask Qt. Without a tray the window is the
  // only way to the program, so it is never hidden; the icon appears once a host does.
  std::function<bool()> trayAvailable;
  // Word, on any thread, whenever a tray host may have come; empty, or null returned: the
  // desktop cannot say, and the icon appears only where a host is there at the start.
  std::function<std::unique_ptr<TrayWatch>(std::function<void()> changed)> watchTray = {};
};

// The pieces that other parts of the program add to the window.
struct MainWindowPlugins {
  // Started while the window is made; it reports through the window's caption.
  std::function<void(MainWindow& form)> startUpdateChecker;
  // The about window, shown modally; `timed`: it closes by itself.
  std::function<void(bool timed)> showAbout;
  // Watches whether the modem at `host` answers, in place of the address watched before; an
  // empty host: none is watched. It reports through ShowConnected and ShowDisconnected.
  std::function<void(MainWindow& form, const std::string& host)> startConnectivityMonitor;
  // The modem group's buttons and the tray's modem item.
  std::function<void(MainWindow& form)> btnTNTestClick;
  std::function<void(MainWindow& form)> btnTNRebootClick;
  std::function<void(MainWindow& form)> btnDefineModemClick;
  std::function<void()> rebootModem;
  // The support page's Send: whether the internet answers, asked off the UI thread (unset:
  // taken as yes; it gives up when its stop token is requested), and the sending of a
  // confirmed message.
  std::function<bool(std::stop_token stop)> internetReachable;
  std::function<void(const Offer& offer)> sendOffer;
  // The holidays the calendar window draws and moves runs off; unset: the built-in days.
  std::shared_ptr<const Holidays> holidays;
};

// Draws inactive tasks in their own colours: the highlight behind a selected one, the inactive
// caption colour behind the others.
class InactiveTaskDelegate final : public QStyledItemDelegate {
 public:
  // `activeColumn`: the model column that holds Tasks.Active.
  InactiveTaskDelegate(int activeColumn, QObject* parent);

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  int activeColumn_;
};

// The modem watch follows the stored address: a new one is watched as soon as the Config row
// holding it is stored (Apply, OK, a change of page), from no picture, as at a start.
class MainWindow final : public BrandedWindow, private DatasetObserver {
  Q_OBJECT

 public:
  // The page indexes.
  enum Page { pgConfig = 0, pgSchedule = 1, pgOffer = 2 };
  // The page Config.DefaultTab names; the first page for a value that names none.
  static Page StoredPage(const Value& stored);

  // Initialise: the pages, the tray icon, the page chosen last, the proxy fields, the about
  // window and the modem watch as configured.
  MainWindow(const MainWindowServices& services, MainWindowPlugins plugins, const WindowServices& forms);
  ~MainWindow() override;

  // The editor the New button and the tray's new-task item show; it is made after this window.
  void SetTaskEditor(RtlWindow* editor) { taskEditor_ = editor; }
  // Writes what the window remembers between runs (page, contact details) without asking
  // anything: for an end the user did not start from the window.
  void SaveState();
  // Ends the program as the title bar's close button does: unsaved edits are offered for
  // saving first; a Cancel keeps everything as it is.
  void CloseMainWindow();

  // Shows the window in front (from the tray), or hides it into the tray.
  void ShowMainWindow();
  void ToggleMainWindow();
  // Hides the window into the tray where the desktop has one.
  void HideMainWindow();
  bool TrayAvailable() const;
  void SelectPage(Page page);

  // The connectivity picture on the reboot button.
  void ShowConnected();
  void ShowDisconnected();
  // The support page's status after a sender succeeded.
  void ShowOfferSent();
  // The runners have moved on: the Schedule list reads their moments again. It does so by
  // itself whenever a task row changes, and once a minute when a run was due.
  void RefreshTaskList();
  // The history window, in front; made at its first use.
  void ShowHistory();
  // The calendar window, in front; made at its first use.
  void ShowCalendar();

  // The update's download in the caption; EndUpdateProgress gives the caption back.
  void ShowUpdateProgress(int percent);
  void EndUpdateProgress();

  // ---- handlers ----
  void tabMainChange(int index);
  void edtNameChange();
  void btnPostClick();
  // Schedule tab.
  void btnTaskNewClick();
  void btnTaskDelClick();
  void btnTaskEditClick();
  void btnActiveClick();
  void btnTaskClearClick();
  void btnHistoryClick();
  void btnCalendarClick();
  // Settings tab.
  void btnApplyClick();
  void btnOKClick();
  void btnCancelClick();
  void chkLoadAtStartupClick();
  // Tray menu.
  void mnuN1Click();
  void mnuN2Click();
  void mnuN3Click();
  void mnuN4Click();
  void mnuN6Click();
  void mnuActionClick(Action action);
  void mnuN15Click();
  void mnuHistoryClick();
  void mnuCalendarClick();

  QTabWidget* tabMain;
  QWidget* shtConfig;
  QWidget* shtSchedule;
  QWidget* shtOffer;
  // Made once the desktop has a tray host; null until then.
  QSystemTrayIcon* trayIcon = nullptr;
  QMenu* popTray;
  QMenu* mnuN7;
  // Schedule tab.
  QToolButton* btnTaskNew;
  QToolButton* btnTaskDel;
  QToolButton* btnTaskEdit;
  QToolButton* btnActive;
  QToolButton* btnTaskClear;
  QToolButton* btnHistory;
  QToolButton* btnCalendar;
  QTableView* dbgTaskList;
  // Settings tab.
  QGroupBox* grpModem;
  QComboBox* cmbModemID;
  QLineEdit* edtTNUser;
  QToolButton* btnDefineModem;
  QLineEdit* edtTNHost;
  QToolButton* btnTNTest;
  QLineEdit* edtTNPass;
  QToolButton* btnTNReboot;
  QGroupBox* grpProxy;
  QLineEdit* edtPrxServer;
  QLineEdit* edtPrxUser;
  QLineEdit* edtPrxPass;
  QGroupBox* grpOther;
  QCheckBox* chkShowAbout;
  QLineEdit* edtSnooz;
  QCheckBox* chkLoadAtStartup;
  QCheckBox* chkRunMinimized;
  QCheckBox* chkPersianDigits;
  QComboBox* cmbMonthNames;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnApply;
  // Support page.
  QLineEdit* edtName;
  QLineEdit* edtEmail;
  QLineEdit* edtTel;
  QLineEdit* edtSubject;
  QPlainTextEdit* edtBody;
  QLabel* lblSent;
  QPushButton* btnPost;
  QPushButton* btnAbout;
  QPushButton* btnHelp;

 protected:
  bool OnCloseRequest() override;
  void OnKeyDown(QKeyEvent& key, QWidget* focused) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreatePages();
  QWidget* CreateConfigPage();
  // The choice of month names, with its label and the word on the holidays.
  QLayout* MonthNamesRow(QWidget* parent);
  QWidget* CreateSchedulePage();
  QWidget* CreateOfferPage();
  void CreateTray();
  void ShowTrayIconWhenHostAppears();
  void MakeTrayIconWhenHostIsThere();
  void MakeTrayIcon();
  void Initialise();
  void FillProxyFields();
  void ReadPersonal();
  // The stored modem address is the one watched.
  void WatchStoredModemHost();
  // The windows show numbers in the digits and months by the names stored in Config; what this
  // window shows already is shown again in them once they change.
  void FollowStoredShowing();
  // Each true when the choice changed.
  bool FollowStoredDigits(const Dataset& config);
  bool FollowStoredMonthNames(const Dataset& config);
  void DatasetChanged(const Dataset& dataset, DatasetEvent event, std::string_view field) override;
  void PageShown(int index);
  void ShowTaskEditor();
  bool Confirm(const char* question);
  // Clicks run the handler through the application's error handling.
  void OnClick(QAbstractButton* button, void (MainWindow::*handler)());
  // Push buttons in a row from the right, none pressed by Enter unless made the default.
  static QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);
  // Send, once the internet's answer is in.
  void PostWhenReachable(bool reachable);
  // Shows the secret kept under `name` in `edit`. One that cannot be read leaves the field
  // empty with a hint, and Apply then leaves it alone unless the user types a new one.
  void ShowStoredSecret(QLineEdit& edit, const char* name);
  // Keeps or, for an empty field, forgets the secret under `name`.
  void StoreSecret(const QLineEdit& edit, const char* name);
  // The modem's password goes only to the host it was entered for: while the host field names
  // another, the password field is empty (Apply then forgets the password) unless the user
  // types one; back at its host, the kept password is shown again.
  void ShowModemPassword();
  void KeepModemPasswordWithItsHost(const QString& host);

  MainWindowServices services_;
  MainWindowPlugins plugins_;
  DataModule& module_;
  DataSource* dsrConfig;
  DataSource* dsrTasks;
  DataSource* dsrModems;
  QPointer<RtlWindow> taskEditor_;
  ScheduleList* scheduleList_ = nullptr;  // the list's moments and order; the list's child
  QPointer<HistoryWindow> history_;
  QPointer<CalendarWindow> calendar_;
  bool selectingPage_ = false;           // a page chosen by the program, not by the user
  QString captionBeforeUpdate_;          // null while no download shows in the caption
  std::unique_ptr<UiWorker> echo_;       // Send's internet check
  std::set<std::string> unreadSecrets_;  // shown, but their store did not answer
  QString modemPasswordHost_;            // the host the kept modem password is for
  bool modemPasswordShown_ = false;
  std::optional<std::string> watchedHost_;  // empty until the watch is first started
  std::unique_ptr<TrayWatch> trayWatch_;    // until the icon is made
};

}  // namespace zorvat
