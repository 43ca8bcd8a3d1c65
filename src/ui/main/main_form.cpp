#include "ui/main/main_form.h"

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

#include "core/error.h"
#include "core/settings/paths.h"
#include "core/text.h"
#include "platform/main_thread.h"
#include "platform/secret_store.h"
#include "ui/forms/application.h"
#include "ui/forms/dialog_service.h"
#include "ui/forms/shown_digits.h"
#include "ui/forms/ui_worker.h"
#include "ui/main/main_texts.h"
#include "ui/schedule/schedule_texts.h"

#include "ui/forms/form_texts.h"

namespace zorvat {
namespace {

// The help topic of the Settings page; each page after it has the topic two below.
constexpr int kFirstPageHelp = 1004;
constexpr int kOfferHelp = 1000;

}  // namespace

TfrmMain::TfrmMain(const MainFormServices& services, MainFormPlugins plugins, const FormServices& forms)
    : TfrmRTLNardis(forms),
      FServices(services),
      FPlugins(std::move(plugins)),
      FModule(services.module),
      dsrConfig(new DataSource(&services.module.tblConfig(), this)),
      dsrTasks(new DataSource(&services.module.tblTasks(), this)),
      dsrModems(new DataSource(&services.module.tblModems(), this)) {
  setObjectName(QStringLiteral("frmMain"));
  // A window of its own in the desktop's task list, not a dialog; being of fixed size, it offers
  // minimise and close only (TfrmRTL::setVisible).
  setWindowFlags(Qt::Window);
  SetAsMainForm();
  CreatePages();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  CreateTray();
  FormCreate();
  FModule.tblConfig().AddObserver(*this);
}

TfrmMain::~TfrmMain() {
  FModule.tblConfig().RemoveObserver(*this);
  // TntFormDestroy: the icon leaves the tray with the window.
  if (trayIcon != nullptr) trayIcon->hide();
}

void TfrmMain::CreatePages() {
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
  connect(tabMain, &QTabWidget::currentChanged, this, [this](int index) {
    PageShown(index);
    if (!FSelectingPage) RunGuarded([this, index] { tabMainChange(index); });
  });
  PageShown(tabMain->currentIndex());
}

QWidget* TfrmMain::CreateOfferPage() {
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
  for (QLineEdit* edit : {edtEmail, edtTel}) edit->setLayoutDirection(Qt::LeftToRight);
  const std::pair<const char*, QWidget*> rows[] = {{texts::kOfferName, edtName},
                                                   {texts::kOfferEmail, edtEmail},
                                                   {texts::kOfferTel, edtTel},
                                                   {texts::kOfferSubject, edtSubject},
                                                   {texts::kOfferBody, edtBody}};
  int row = 0;
  for (const auto& [caption, field] : rows) {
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
  grid->setRowStretch(4, 1);

  btnPost->setEnabled(static_cast<bool>(FPlugins.sendOffer));
  btnAbout->setEnabled(static_cast<bool>(FPlugins.showAbout));
  OnClick(btnPost, &TfrmMain::btnPostClick);
  connect(btnAbout, &QPushButton::clicked, this, [this] { RunGuarded([this] { FPlugins.showAbout(false); }); });
  connect(btnHelp, &QPushButton::clicked, this, [] {
    if (ZorvatApplication* application = ZorvatApplication::Instance()) application->evnMainHelp(kOfferHelp);
  });
  for (QLineEdit* edit : {edtName, edtEmail, edtTel, edtSubject}) {
    connect(edit, &QLineEdit::textChanged, this, &TfrmMain::edtNameChange);
  }
  connect(edtBody, &QPlainTextEdit::textChanged, this, &TfrmMain::edtNameChange);
  return page;
}

// ---- the tray ----

void TfrmMain::CreateTray() {
  popTray = new QMenu(this);
  popTray->setLayoutDirection(Qt::RightToLeft);
  const auto item = [this](QMenu* menu, const char* caption, auto handler) {
    QAction* action = menu->addAction(Text(caption));
    connect(action, &QAction::triggered, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    return action;
  };
  item(popTray, texts::kMenuSettings, &TfrmMain::mnuN2Click);
  item(popTray, texts::kMenuNewTask, &TfrmMain::mnuN3Click);
  item(popTray, texts::kMenuTaskList, &TfrmMain::mnuN4Click);
  item(popTray, texts::kMenuHistory, &TfrmMain::mnuHistoryClick);
  mnuN7 = popTray->addMenu(Text(texts::kMenuActions));
  mnuN7->setLayoutDirection(Qt::RightToLeft);
  const std::pair<const char*, std::int32_t> actions[] = {
      {texts::kMenuShutdown, ttShutdown}, {texts::kMenuRestart, ttRestart},     {texts::kMenuLock, ttLock},
      {texts::kMenuStandby, ttStandby},   {texts::kMenuHibernate, ttHibernate}, {texts::kMenuLogOff, ttLogOff},
      {texts::kMenuMonitorOff, ttMonitorOff}};
  for (const auto& [caption, taskType] : actions) {
    connect(mnuN7->addAction(Text(caption)), &QAction::triggered, this,
            [this, type = taskType] { RunGuarded([this, type] { mnuActionClick(type); }); });
  }
  item(mnuN7, texts::kMenuModemReboot, &TfrmMain::mnuN15Click)->setEnabled(static_cast<bool>(FPlugins.rebootModem));
  popTray->addSeparator();
  item(popTray, texts::kMenuAbout, &TfrmMain::mnuN6Click)->setEnabled(static_cast<bool>(FPlugins.showAbout));
  item(popTray, texts::kMenuExit, &TfrmMain::mnuN1Click);

}

// Qt settles once per process, when its first tray icon is made, whether the desktop's tray
// speaks D-Bus; an icon made before the panel has registered its host never shows. So the
// icon is made once a host is there, and until then the window waits for the desktop's word,
// asking nothing in between: a desktop without a tray must not wake the program.
void TfrmMain::ShowTrayIconWhenHostAppears() {
  // The watch first: a host that comes while the first look is under way is not missed.
  if (FServices.watchTray) {
    FTrayWatch = FServices.watchTray([&mainThread = FServices.mainThread, form = QPointer<TfrmMain>(this)] {
      mainThread.Post([form] {
        if (form) form->MakeTrayIconWhenHostIsThere();
      });
    });
  }
  MakeTrayIconWhenHostIsThere();
}

void TfrmMain::MakeTrayIconWhenHostIsThere() {
  if (trayIcon != nullptr || !TrayAvailable()) return;
  FTrayWatch.reset();
  MakeTrayIcon();
}

void TfrmMain::MakeTrayIcon() {
  trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/zorvat.svg")), this);
  trayIcon->setToolTip(Text(texts::kTrayTip));
  trayIcon->setContextMenu(popTray);
  connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) RunGuarded([this] { ToggleMainForm(); });
  });
  trayIcon->show();
}

void TfrmMain::ShowMainForm() {
  show();
  BringToForeground();
}

void TfrmMain::ToggleMainForm() { isVisible() ? HideMainForm() : ShowMainForm(); }

void TfrmMain::HideMainForm() {
  if (TrayAvailable()) hide();
}

bool TfrmMain::TrayAvailable() const {
  return FServices.trayAvailable ? FServices.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

void TfrmMain::mnuN1Click() { CloseMainForm(); }

void TfrmMain::mnuN2Click() {
  ShowMainForm();
  SelectPage(pgConfig);
}

void TfrmMain::mnuN3Click() { btnTaskNewClick(); }

void TfrmMain::mnuN4Click() {
  ShowMainForm();
  SelectPage(pgSchedule);
}

void TfrmMain::mnuN6Click() { FPlugins.showAbout(false); }

void TfrmMain::mnuActionClick(std::int32_t taskType) {
  // The tray acts at once, without the warning window; an action the system refused is told.
  if (!FServices.performAction(taskType)) throw Error(texts::kActionFailed);
}

void TfrmMain::mnuN15Click() { FPlugins.rebootModem(); }

void TfrmMain::mnuHistoryClick() { ShowHistory(); }

// ---- creation and closing ----

void TfrmMain::FormCreate() {
  FollowStoredDigits();
  if (FPlugins.startUpdateChecker) FPlugins.startUpdateChecker(*this);
  ShowTrayIconWhenHostAppears();
  Dataset& config = FModule.tblConfig();
  SelectPage(StoredPage(config.FieldByName("DefaultTab")));
  FillProxyFields();
  if (FPlugins.showAbout && IfNull(config.FieldByName("ShowAbout"), Value(0)).AsBoolean()) FPlugins.showAbout(true);
  WatchStoredModemHost();
  SelectPage(static_cast<Page>(FIni->ReadInteger("Settings", "ActiveTab", pgConfig)));
  ReadPersonal();
}

void TfrmMain::WatchStoredModemHost() {
  const Dataset& config = FModule.tblConfig();
  if (!FPlugins.startConnectivityMonitor || config.State() != DatasetState::Browse || config.RecordCount() == 0) return;
  const std::string host = IfNull(config.FieldByName("TNHost"), Value(std::string())).AsString();
  if (host == FWatchedHost) return;
  // The picture told of the address before.
  if (FWatchedHost) btnTNReboot->setIcon(QIcon());
  FWatchedHost = host;
  FPlugins.startConnectivityMonitor(*this, host);
}

void TfrmMain::FollowStoredDigits() {
  const Dataset& config = FModule.tblConfig();
  if (config.State() != DatasetState::Browse || config.RecordCount() == 0) return;
  const bool persian = IfNull(config.FieldByName("PersianDigits"), Value(true)).AsBoolean();
  if (persian == PersianDigitsShown()) return;
  SetPersianDigitsShown(persian);
  // The caption holds only the version's and the download's numbers, so it can be read back.
  const auto reshown = [](const QString& text) { return ShownDigits(ToLatinDigits(text.toStdString())); };
  setWindowTitle(reshown(windowTitle()));
  if (!FCaptionBeforeUpdate.isNull()) FCaptionBeforeUpdate = reshown(FCaptionBeforeUpdate);
  dbgTaskList->viewport()->update();
}

void TfrmMain::DatasetChanged(const Dataset&, DatasetEvent event, std::string_view) {
  if (event != DatasetEvent::DataChanged) return;
  WatchStoredModemHost();
  FollowStoredDigits();
}

void TfrmMain::ReadPersonal() {
  edtEmail->setText(QString::fromStdString(FIni->ReadString("Personal", "EMail", "")));
  edtTel->setText(QString::fromStdString(FIni->ReadString("Personal", "Tel", "")));
  edtName->setText(QString::fromStdString(FIni->ReadString("Personal", "Name", GetUserAccountName())));
}

void TfrmMain::SaveState() {
  FIni->WriteInteger("Settings", "ActiveTab", tabMain->currentIndex());
  FIni->WriteString("Personal", "EMail", edtEmail->text().toStdString());
  FIni->WriteString("Personal", "Tel", edtTel->text().toStdString());
  FIni->WriteString("Personal", "Name", edtName->text().toStdString());
}

bool TfrmMain::FormClose() {
  if (!TfrmRTL::FormClose()) return false;
  WriteRemembered([this] { SaveState(); });
  // The loop ends once this close, and the menu item that may have asked for it, are through.
  QTimer::singleShot(0, this, [this] { FServices.quit(); });
  return true;
}

void TfrmMain::CloseMainForm() {
  if (isVisible()) {
    close();
    return;
  }
  // From the tray while the window is hidden: the same steps, without a window to hide.
  FormClose();
}

void TfrmMain::changeEvent(QEvent* event) {
  TfrmRTLNardis::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized() || !TrayAvailable()) return;
  // Minimised, the window goes to the tray; shown again it comes back in its normal state.
  QTimer::singleShot(0, this, [this] {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    hide();
  });
}

// ---- pages ----

TfrmMain::Page TfrmMain::StoredPage(const Value& stored) {
  static_assert(pgOffer == kLastDefaultTab);
  // A number no page has, or no number, opens the first page: it never keeps the program from
  // starting.
  try {
    const std::int64_t page = IfNull(stored, Value(pgConfig)).AsInteger();
    if (page >= pgConfig && page <= pgOffer) return static_cast<Page>(page);
  } catch (const ConvertError&) {
  }
  return pgConfig;
}

void TfrmMain::SelectPage(Page page) {
  const int index = page >= 0 && page < tabMain->count() ? page : pgConfig;
  FSelectingPage = true;
  tabMain->setCurrentIndex(index);
  FSelectingPage = false;
}

void TfrmMain::PageShown(int index) {
  SetHelpContext(kFirstPageHelp - 2 * index);
  // Enter and Esc press the buttons of the page shown.
  for (QPushButton* button : {btnOK, btnPost}) button->setDefault(false);
  SetDefaultButton(index == pgConfig ? btnOK : index == pgOffer ? btnPost : nullptr);
  SetCancelButton(index == pgConfig ? btnCancel : nullptr);
}

void TfrmMain::tabMainChange(int index) {
  Dataset& config = FModule.tblConfig();
  if (config.State() == DatasetState::Browse) config.Edit();
  config.SetFieldValue("DefaultTab", Value(index));
  config.Post();
}

void TfrmMain::edtNameChange() { lblSent->clear(); }

void TfrmMain::FormKeyDown(QKeyEvent& key, QWidget* focused) {
  const bool inList = focused == dbgTaskList;
  if (inList && key.key() == Qt::Key_Insert) btnTaskNewClick();
  if (inList && key.key() == Qt::Key_Delete) btnTaskDelClick();
  TfrmRTLNardis::FormKeyDown(key, focused);
  // Enter past the last task begins a new one, which only the editor can fill.
  const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
  if (inList && enter && FModule.tblTasks().State() == DatasetState::Insert) ShowTaskEditor();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dbgTaskList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    RunGuarded([this] { btnTaskEditClick(); });
    return true;
  }
  return TfrmRTLNardis::eventFilter(watched, event);
}

// ---- the modem's picture ----

void TfrmMain::ShowConnected() { btnTNReboot->setIcon(QIcon(QStringLiteral(":/icons/modem_online.svg"))); }

void TfrmMain::ShowDisconnected() { btnTNReboot->setIcon(QIcon(QStringLiteral(":/icons/modem_offline.svg"))); }

// ---- helpers ----

void TfrmMain::OnClick(QAbstractButton* button, void (TfrmMain::*handler)()) {
  connect(button, &QAbstractButton::clicked, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
}

QHBoxLayout* TfrmMain::ButtonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  for (QPushButton* button : buttons) {
    button->setAutoDefault(false);
    row->addWidget(button);
  }
  row->addStretch(1);
  return row;
}

bool TfrmMain::Confirm(const char* question) {
  const DialogRequest request{DialogType::Confirmation, Text(question), {DialogButton::Yes, DialogButton::No},
                              DialogButton::No};
  return Dialogs().MessageDlg(this, request) == DialogButton::Yes;
}

void TfrmMain::ShowStoredSecret(QLineEdit& edit, const char* name) {
  SecretLookup kept = SecretLookup::Absent();
  RunGuarded([&] { kept = FServices.secrets.Lookup(name); });
  edit.setText(QString::fromStdString(kept.Secret()));
  edit.setPlaceholderText(kept.IsUnreadable() ? Text(texts::kSecretUnreadable) : QString());
  edit.setToolTip(QString::fromStdString(kept.Reason()));
  if (kept.IsUnreadable()) {
    FUnreadSecrets.insert(name);
  } else {
    FUnreadSecrets.erase(name);
  }
}

void TfrmMain::StoreSecret(const QLineEdit& edit, const char* name) {
  // An empty field that could not be filled says nothing about the secret: it stays kept.
  if (FUnreadSecrets.contains(name) && !edit.isModified()) return;
  const QString text = edit.text();
  if (text.isEmpty()) {
    FServices.secrets.Remove(name);
  } else {
    FServices.secrets.Store(name, text.toStdString());
  }
  FUnreadSecrets.erase(name);
}

}  // namespace zorvat
