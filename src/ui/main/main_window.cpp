/*
 * Builds the main window: a tab widget with the Settings, Schedule and support pages, a tray menu,
 * and a tray icon made only once the desktop's tray host is there. It observes the config table,
 * so stored changes to the digits, the month names or the modem's address are reflected on screen
 * without a restart. The constructor's order matters: the pages must exist before Initialise reads
 * into their fields, and the observer is added last and removed in the destructor. On close, the
 * active tab and the personal fields go to the ini file before the event loop is told to quit.
 */
#include "ui/main/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/calendar/month_naming.h"
#include "core/error.h"
#include "core/settings/paths.h"
#include "core/text.h"
#include "platform/main_thread.h"
#include "platform/secret_store.h"
#include "ui/framework/application.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/dialog_service.h"
#include "ui/framework/shown_digits.h"
#include "ui/framework/ui_worker.h"
#include "ui/main/main_texts.h"
#include "ui/warning/warning_texts.h"

namespace zorvat {
namespace {

// The help topic of the Settings page; each page after it has the topic two below.
constexpr int kFirstPageHelp = 1004;
// The support page's Help button asks for this topic directly; it equals what PageShown gives the
// third page (1004 - 2*2).
constexpr int kOfferHelp = 1000;

}  // namespace

// The three data sources are children of the window, so Qt deletes them with it.
MainWindow::MainWindow(const MainWindowServices& services, MainWindowPlugins plugins, const WindowServices& forms)
    : BrandedWindow(forms),
      services_(services),
      plugins_(std::move(plugins)),
      module_(services.module),
      dsrConfig(new DataSource(&services.module.ConfigTable(), this)),
      dsrTasks(new DataSource(&services.module.TaskTable(), this)),
      dsrModems(new DataSource(&services.module.ModemTable(), this)) {
  setObjectName(QStringLiteral("frmMain"));
  // A window of its own in the desktop's task list, not a dialog; being of fixed size, it offers
  // minimise and close only (RtlWindow::setVisible).
  setWindowFlags(Qt::Window);
  SetAsApplicationWindow();
  CreatePages();
  // Fixes the window to its layout's size hint, so it cannot be resized once the pages are built.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  CreateTray();
  Initialise();
  // Registered only after Initialise, so DatasetChanged never runs before the widgets it touches
  // exist; the destructor unregisters it before they go.
  module_.ConfigTable().AddObserver(*this);
}

MainWindow::~MainWindow() {
  module_.ConfigTable().RemoveObserver(*this);
  // The icon leaves the tray with the window.
  if (trayIcon != nullptr) trayIcon->hide();
}

void MainWindow::CreatePages() {
  auto* column = new QVBoxLayout(ClientArea());
  column->setContentsMargins(0, 0, 0, 0);
  tabMain = new QTabWidget(ClientArea());
  tabMain->setObjectName(QStringLiteral("tabMain"));
  tabMain->setIconSize(QSize(20, 20));
  shtConfig = CreateConfigPage();
  shtSchedule = CreateSchedulePage();
  shtOffer = CreateOfferPage();
  tabMain->addTab(shtConfig, QIcon(QStringLiteral(":/icons/tab_settings.svg")), Text(texts::kPageConfig));
  tabMain->addTab(shtSchedule, QIcon(QStringLiteral(":/icons/tab_schedule.svg")), Text(texts::kPageSchedule));
  tabMain->addTab(shtOffer, QIcon(QStringLiteral(":/icons/tab_support.svg")), Text(texts::kPageOffer));
  column->addWidget(tabMain);
  // Every page change sets the buttons and help topic, but only a change the user makes is written
  // to DefaultTab; SelectPage sets selectingPage_ to keep its own changes out.
  connect(tabMain, &QTabWidget::currentChanged, this, [this](int index) {
    PageShown(index);
    if (!selectingPage_) RunGuarded([this, index] { tabMainChange(index); });
  });
  // The signal is connected after the tabs are added, so the page shown at first is set up here by
  // hand.
  PageShown(tabMain->currentIndex());
}

QWidget* MainWindow::CreateOfferPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("shtOffer"));
  auto* grid = new QGridLayout(page);
  edtName = new QLineEdit(page);
  edtEmail = new QLineEdit(page);
  edtTel = new QLineEdit(page);
  edtSubject = new QLineEdit(page);
  edtBody = new QPlainTextEdit(page);
  // A plain-text box lays every paragraph out left to right unless told: a Persian message
  // starts at the right edge, as the window's other fields do.
  QTextOption bodyOption = edtBody->document()->defaultTextOption();
  bodyOption.setTextDirection(Qt::RightToLeft);
  bodyOption.setAlignment(Qt::AlignRight);
  edtBody->document()->setDefaultTextOption(bodyOption);
  // Addresses and phone numbers are typed left to right, even in this right-to-left window.
  for (QLineEdit* edit : {edtEmail, edtTel}) edit->setLayoutDirection(Qt::LeftToRight);
  const std::pair<const char*, QWidget*> rows[] = {{texts::kOfferName, edtName},
                                                   {texts::kOfferEmail, edtEmail},
                                                   {texts::kOfferTel, edtTel},
                                                   {texts::kOfferSubject, edtSubject},
                                                   {texts::kOfferBody, edtBody}};
  int row = 0;
  for (const auto& [caption, field] : rows) {
    // Top alignment keeps the message body's caption level with the top of its tall box rather
    // than its middle.
    grid->addWidget(new QLabel(Text(caption), page), row, 0, Qt::AlignTop);
    grid->addWidget(field, row++, 1);
  }
  lblSent = new QLabel(page);
  lblSent->setForegroundRole(QPalette::Highlight);
  grid->addWidget(lblSent, row++, 1);
  btnPost = new QPushButton(Text(texts::kOfferPost), page);
  btnAbout = new QPushButton(Text(texts::kOfferAbout), page);
  btnHelp = new QPushButton(Text(texts::kOfferHelp), page);
  grid->addLayout(ButtonRow({btnPost, btnAbout, btnHelp}), row, 1);
  // Row 4 is the message body, so any extra height goes to it.
  grid->setRowStretch(4, 1);

  // Buttons whose plugin is absent are disabled, so the empty function is never called from a
  // click.
  btnPost->setEnabled(static_cast<bool>(plugins_.sendOffer));
  btnAbout->setEnabled(static_cast<bool>(plugins_.showAbout));
  OnClick(btnPost, &MainWindow::btnPostClick);
  connect(btnAbout, &QPushButton::clicked, this, [this] { RunGuarded([this] { plugins_.showAbout(false); }); });
  connect(btnHelp, &QPushButton::clicked, this, [] {
    // No application instance means the click does nothing.
    if (ZorvatApplication* application = ZorvatApplication::Instance()) application->evnMainHelp(kOfferHelp);
  });
  for (QLineEdit* edit : {edtName, edtEmail, edtTel, edtSubject}) {
    // Any edit to the form clears the "sent" notice of the last message.
    connect(edit, &QLineEdit::textChanged, this, &MainWindow::edtNameChange);
  }
  connect(edtBody, &QPlainTextEdit::textChanged, this, &MainWindow::edtNameChange);
  return page;
}

// ---- the tray ----

void MainWindow::CreateTray() {
  popTray = new QMenu(this);
  popTray->setLayoutDirection(Qt::RightToLeft);
  // Wraps a member handler in RunGuarded and returns the action, so the caller can still disable
  // it.
  const auto item = [this](QMenu* menu, const char* caption, auto handler) {
    QAction* action = menu->addAction(Text(caption));
    connect(action, &QAction::triggered, this,
            [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    return action;
  };
  item(popTray, texts::kMenuSettings, &MainWindow::mnuN2Click);
  item(popTray, texts::kMenuNewTask, &MainWindow::mnuN3Click);
  item(popTray, texts::kMenuTaskList, &MainWindow::mnuN4Click);
  item(popTray, texts::kMenuHistory, &MainWindow::mnuHistoryClick);
  item(popTray, texts::kMenuCalendar, &MainWindow::mnuCalendarClick);
  mnuN7 = popTray->addMenu(Text(texts::kMenuActions));
  mnuN7->setLayoutDirection(Qt::RightToLeft);
  const std::pair<const char*, Action> actions[] = {{texts::kMenuShutdown, Action::Shutdown},
                                                    {texts::kMenuRestart, Action::Restart},
                                                    {texts::kMenuLock, Action::Lock},
                                                    {texts::kMenuStandby, Action::Standby},
                                                    {texts::kMenuHibernate, Action::Hibernate},
                                                    {texts::kMenuLogOff, Action::LogOff},
                                                    {texts::kMenuMonitorOff, Action::MonitorOff}};
  for (const auto& [caption, action] : actions) {
    // The init-capture copies each row's Action into its own lambda, so each item performs its own
    // action.
    connect(mnuN7->addAction(Text(caption)), &QAction::triggered, this,
            [this, type = action] { RunGuarded([this, type] { mnuActionClick(type); }); });
  }
  item(mnuN7, texts::kMenuModemReboot, &MainWindow::mnuN15Click)->setEnabled(static_cast<bool>(plugins_.rebootModem));
  popTray->addSeparator();
  item(popTray, texts::kMenuAbout, &MainWindow::mnuN6Click)->setEnabled(static_cast<bool>(plugins_.showAbout));
  item(popTray, texts::kMenuExit, &MainWindow::mnuN1Click);
}

// Qt settles once per process, when its first tray icon is made, whether the desktop's tray
// speaks D-Bus; an icon made before the panel has registered its host never shows. So the
// icon is made once a host is there, and until then the window waits for the desktop's word,
// asking nothing in between: a desktop without a tray must not wake the program.
void MainWindow::ShowTrayIconWhenHostAppears() {
  // The watch first: a host that comes while the first look is under way is not missed.
  if (services_.watchTray) {
    // The host's word is posted to the main thread so the icon is made there; the QPointer drops
    // it if the window is gone by then.
    trayWatch_ = services_.watchTray([&mainThread = services_.mainThread, form = QPointer<MainWindow>(this)] {
      mainThread.Post([form] {
        if (form) form->MakeTrayIconWhenHostIsThere();
      });
    });
  }
  // The first look, made after the watch is set up; when a host is already there, the icon is made
  // at once.
  MakeTrayIconWhenHostIsThere();
}

void MainWindow::MakeTrayIconWhenHostIsThere() {
  // Both the first look and the watch come here, so an icon that already exists or a tray still
  // absent makes this a no-op.
  if (trayIcon != nullptr || !TrayAvailable()) return;
  // Once the icon is made, the watch is no longer needed and is dropped.
  trayWatch_.reset();
  MakeTrayIcon();
}

void MainWindow::MakeTrayIcon() {
  trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/zorvat.svg")), this);
  trayIcon->setToolTip(Text(texts::kTrayTip));
  trayIcon->setContextMenu(popTray);
  connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Only a plain click toggles the window; the right-click menu comes from setContextMenu.
    if (reason == QSystemTrayIcon::Trigger) RunGuarded([this] { ToggleMainWindow(); });
  });
  trayIcon->show();
}

void MainWindow::ShowMainWindow() {
  show();
  BringToForeground();
}

void MainWindow::ToggleMainWindow() { isVisible() ? HideMainWindow() : ShowMainWindow(); }

void MainWindow::HideMainWindow() {
  // Without a tray there would be no way to bring a hidden window back, so it stays shown.
  if (TrayAvailable()) hide();
}

bool MainWindow::TrayAvailable() const {
  // A service that checks the tray takes precedence over Qt's own check.
  return services_.trayAvailable ? services_.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::mnuN1Click() { CloseMainWindow(); }

void MainWindow::mnuN2Click() {
  ShowMainWindow();
  // SelectPage leaves DefaultTab alone, so opening a page from the tray does not change the stored
  // default.
  SelectPage(pgConfig);
}

void MainWindow::mnuN3Click() { btnTaskNewClick(); }

void MainWindow::mnuN4Click() {
  ShowMainWindow();
  SelectPage(pgSchedule);
}

void MainWindow::mnuN6Click() { plugins_.showAbout(false); }

void MainWindow::mnuActionClick(Action action) {
  // The tray acts at once, without the warning window; an action the system refused is told.
  if (!services_.performAction(action)) throw Error(texts::kActionFailed);
}

void MainWindow::mnuN15Click() { plugins_.rebootModem(); }

void MainWindow::mnuHistoryClick() { ShowHistory(); }

void MainWindow::mnuCalendarClick() { ShowCalendar(); }

// ---- creation and closing ----

void MainWindow::Initialise() {
  // The digits and month names are settled before anything that shows numbers or dates is filled.
  FollowStoredShowing();
  if (plugins_.startUpdateChecker) plugins_.startUpdateChecker(*this);
  ShowTrayIconWhenHostAppears();
  Dataset& config = module_.ConfigTable();
  SelectPage(StoredPage(config.FieldByName("DefaultTab")));
  FillProxyFields();
  // A missing ShowAbout counts as off; true tells the about window it is the start, where the menu
  // passes false.
  if (plugins_.showAbout && IfNull(config.FieldByName("ShowAbout"), Value(0)).AsBoolean()) plugins_.showAbout(true);
  WatchStoredModemHost();
  // SelectPage sends an index outside the tabs to the first page, so the ini value needs no check
  // here; this call runs last, so its page is the one shown.
  SelectPage(static_cast<Page>(ini_->ReadInteger("Settings", "ActiveTab", pgConfig)));
  ReadPersonal();
}

void MainWindow::WatchStoredModemHost() {
  const Dataset& config = module_.ConfigTable();
  // The monitor needs the plugin and a saved record; a config being edited or an empty table
  // starts nothing.
  if (!plugins_.startConnectivityMonitor || config.State() != DatasetState::Browse || config.RecordCount() == 0) return;
  const std::string host = IfNull(config.FieldByName("TNHost"), Value(std::string())).AsString();
  // A DataChanged from any other field gives the same host, and then no second monitor is started.
  if (host == watchedHost_) return;
  // The picture told of the address before.
  if (watchedHost_) btnTNReboot->setIcon(QIcon());
  watchedHost_ = host;
  plugins_.startConnectivityMonitor(*this, host);
}

void MainWindow::FollowStoredShowing() {
  const Dataset& config = module_.ConfigTable();
  // An edit in progress or an empty table leaves the current showing as it is.
  if (config.State() != DatasetState::Browse || config.RecordCount() == 0) return;
  const bool digitsChanged = FollowStoredDigits(config);
  const bool namesChanged = FollowStoredMonthNames(config);
  // The task list is repainted so its visible cells are drawn again with the new setting.
  if (digitsChanged || namesChanged) dbgTaskList->viewport()->update();
}

bool MainWindow::FollowStoredDigits(const Dataset& config) {
  // A missing value means Persian digits.
  const bool persian = IfNull(config.FieldByName("PersianDigits"), Value(true)).AsBoolean();
  if (persian == PersianDigitsShown()) return false;
  SetPersianDigitsShown(persian);
  // The caption holds only the version's and the download's numbers, so it can be read back.
  const auto reshown = [](const QString& text) { return ShownDigits(ToLatinDigits(text.toStdString())); };
  setWindowTitle(reshown(windowTitle()));
  // A caption kept aside during an update is converted too, so putting it back shows the current
  // digits.
  if (!captionBeforeUpdate_.isNull()) captionBeforeUpdate_ = reshown(captionBeforeUpdate_);
  return true;
}

bool MainWindow::FollowStoredMonthNames(const Dataset& config) {
  // A missing value counts as code 0.
  const MonthNaming naming = MonthNamingOfCode(IfNull(config.FieldByName("MonthNames"), Value(0)).AsInteger());
  if (naming == MonthNamingShown()) return false;
  SetMonthNamingShown(naming);
  return true;
}

void MainWindow::DatasetChanged(const Dataset&, DatasetEvent event, std::string_view) {
  // Only stored data changes matter here; other events from the table are ignored.
  if (event != DatasetEvent::DataChanged) return;
  WatchStoredModemHost();
  FollowStoredShowing();
}

void MainWindow::ReadPersonal() {
  edtEmail->setText(QString::fromStdString(ini_->ReadString("Personal", "EMail", "")));
  edtTel->setText(QString::fromStdString(ini_->ReadString("Personal", "Tel", "")));
  // With no stored name, the account's user name fills the field.
  edtName->setText(QString::fromStdString(ini_->ReadString("Personal", "Name", GetUserAccountName())));
}

void MainWindow::SaveState() {
  ini_->WriteInteger("Settings", "ActiveTab", tabMain->currentIndex());
  ini_->WriteString("Personal", "EMail", edtEmail->text().toStdString());
  ini_->WriteString("Personal", "Tel", edtTel->text().toStdString());
  ini_->WriteString("Personal", "Name", edtName->text().toStdString());
}

bool MainWindow::OnCloseRequest() {
  // A close the base class refuses saves nothing and does not quit.
  if (!RtlWindow::OnCloseRequest()) return false;
  WriteRemembered([this] { SaveState(); });
  // The loop ends once this close, and the menu item that may have asked for it, are through.
  QTimer::singleShot(0, this, [this] { services_.quit(); });
  return true;
}

void MainWindow::CloseMainWindow() {
  if (isVisible()) {
    close();
    return;
  }
  // From the tray while the window is hidden: the same steps, without a window to hide.
  OnCloseRequest();
}

void MainWindow::changeEvent(QEvent* event) {
  BrandedWindow::changeEvent(event);
  // Runs only on a change into the minimised state, and only when there is a tray to bring the
  // window back from.
  if (event->type() != QEvent::WindowStateChange || !isMinimized() || !TrayAvailable()) return;
  // Minimised, the window goes to the tray; shown again it comes back in its normal state.
  QTimer::singleShot(0, this, [this] {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    hide();
  });
}

// ---- pages ----

MainWindow::Page MainWindow::StoredPage(const Value& stored) {
  // Ties the last page to the stored range, so adding a page without updating the range fails to
  // build.
  static_assert(pgOffer == kLastDefaultTab);
  // A number no page has, or no number, opens the first page: it never keeps the program from
  // starting.
  try {
    // A null value is the first page; a value that is not a number throws ConvertError, which is
    // caught below. For example, 5 or text both open pgConfig.
    const std::int64_t page = IfNull(stored, Value(pgConfig)).AsInteger();
    if (page >= pgConfig && page <= pgOffer) return static_cast<Page>(page);
  } catch (const ConvertError&) {
  }
  return pgConfig;
}

void MainWindow::SelectPage(Page page) {
  // An index outside the tabs, e.g. -1 or 3, becomes the first page.
  const int index = page >= 0 && page < tabMain->count() ? page : pgConfig;
  selectingPage_ = true;
  tabMain->setCurrentIndex(index);
  selectingPage_ = false;
}

void MainWindow::PageShown(int index) {
  // The Settings, Schedule and support pages get topics 1004, 1002 and 1000.
  SetHelpContext(kFirstPageHelp - 2 * index);
  // Enter and Esc press the buttons of the page shown.
  for (QPushButton* button : {btnOK, btnPost}) button->setDefault(false);
  // The Schedule page has no default button, and only the Settings page has a cancel button.
  SetDefaultButton(index == pgConfig ? btnOK : index == pgOffer ? btnPost : nullptr);
  SetCancelButton(index == pgConfig ? btnCancel : nullptr);
}

void MainWindow::tabMainChange(int index) {
  Dataset& config = module_.ConfigTable();
  // A record already in edit takes the value into that edit, and Post then sends it all together.
  if (config.State() == DatasetState::Browse) config.Edit();
  config.SetFieldValue("DefaultTab", Value(index));
  config.Post();
}

void MainWindow::edtNameChange() { lblSent->clear(); }

void MainWindow::OnKeyDown(QKeyEvent& key, QWidget* focused) {
  const bool inList = focused == dbgTaskList;
  // Insert and Delete act on tasks only while the list has focus.
  if (inList && key.key() == Qt::Key_Insert) btnTaskNewClick();
  if (inList && key.key() == Qt::Key_Delete) btnTaskDelClick();
  BrandedWindow::OnKeyDown(key, focused);
  // Enter past the last task begins a new one, which only the editor can fill.
  const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
  if (inList && enter && module_.TaskTable().State() == DatasetState::Insert) ShowTaskEditor();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dbgTaskList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    RunGuarded([this] { btnTaskEditClick(); });
    // The event is consumed, so the view does not also handle the double click.
    return true;
  }
  return BrandedWindow::eventFilter(watched, event);
}

// ---- the modem's picture ----

void MainWindow::ShowConnected() { btnTNReboot->setIcon(QIcon(QStringLiteral(":/icons/modem_online.svg"))); }

void MainWindow::ShowDisconnected() { btnTNReboot->setIcon(QIcon(QStringLiteral(":/icons/modem_offline.svg"))); }

// ---- helpers ----

void MainWindow::OnClick(QAbstractButton* button, void (MainWindow::*handler)()) {
  connect(button, &QAbstractButton::clicked, this,
          [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
}

QHBoxLayout* MainWindow::ButtonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  for (QPushButton* button : buttons) {
    // With autoDefault off, a focused button does not take Enter; PageShown sets which button
    // does.
    button->setAutoDefault(false);
    row->addWidget(button);
  }
  // The stretch keeps the buttons at their natural size, packed at the start of the row.
  row->addStretch(1);
  return row;
}

bool MainWindow::Confirm(const char* question) {
  const DialogRequest request{
      DialogType::Confirmation, Text(question), {DialogButton::Yes, DialogButton::No}, DialogButton::No};
  return Dialogs().MessageDlg(this, request) == DialogButton::Yes;
}

void MainWindow::ShowStoredSecret(QLineEdit& edit, const char* name) {
  SecretLookup kept = SecretLookup::Absent();
  // If the lookup throws, kept stays Absent and the field is shown empty, with no placeholder.
  RunGuarded([&] { kept = services_.secrets.Lookup(name); });
  edit.setText(QString::fromStdString(kept.Secret()));
  edit.setPlaceholderText(kept.IsUnreadable() ? Text(texts::kSecretUnreadable) : QString());
  edit.setToolTip(QString::fromStdString(kept.Reason()));
  if (kept.IsUnreadable()) {
    // Recorded so that StoreSecret keeps the stored secret when this empty field is left
    // untouched.
    unreadSecrets_.insert(name);
  } else {
    unreadSecrets_.erase(name);
  }
}

void MainWindow::StoreSecret(const QLineEdit& edit, const char* name) {
  // An empty field that could not be filled says nothing about the secret: it stays kept.
  if (unreadSecrets_.contains(name) && !edit.isModified()) return;
  const QString text = edit.text();
  if (text.isEmpty()) {
    // A field emptied by the user removes the stored secret.
    services_.secrets.Remove(name);
  } else {
    services_.secrets.Store(name, text.toStdString());
  }
  // Once written or removed, the secret counts as read from here on.
  unreadSecrets_.erase(name);
}

}  // namespace zorvat
