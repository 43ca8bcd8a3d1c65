// The Settings page of the main window: the modem, the proxy the feedback form uses, and the
// program's own settings, with Apply, OK and Cancel.

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/secret_store.h"
#include "ui/framework/application.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/digit_input.h"
#include "ui/main/main_texts.h"
#include "ui/main/main_window.h"

namespace zorvat {
namespace {

// Fixed pixel width of the Snooze edit.
constexpr int kWarningLeadWidth = 32;

// The caption is a text key resolved through Text.
QLabel* Label(const char* caption, QWidget* parent) { return new QLabel(Text(caption), parent); }

// Hosts, user names and paths read left to right, inside a window whose rows read from the right.
QLineEdit* LeftToRightEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setLayoutDirection(Qt::LeftToRight);
  return edit;
}

// A left-to-right edit that masks what is typed.
QLineEdit* PasswordEdit(QWidget* parent) {
  QLineEdit* edit = LeftToRightEdit(parent);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

// Text beside a 16-pixel icon. Of the three buttons made here, only Define gets an icon.
QToolButton* SpeedButton(const char* caption, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(Text(caption));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setIconSize(QSize(16, 16));
  return button;
}

}  // namespace

// Each item carries its MonthNaming value as a decimal string. The buddy lets the label's mnemonic
// focus the combo box. The row is returned as a layout for the caller to place in the Other group.
QLayout* MainWindow::MonthNamesRow(QWidget* parent) {
  cmbMonthNames = new QComboBox(parent);
  cmbMonthNames->setAccessibleName(Text(texts::kMonthNames));
  cmbMonthNames->addItem(Text(texts::kMonthNamesIranian), QString::number(static_cast<int>(MonthNaming::Iranian)));
  cmbMonthNames->addItem(Text(texts::kMonthNamesDari), QString::number(static_cast<int>(MonthNaming::Dari)));
  QLabel* label = Label(texts::kMonthNames, parent);
  label->setBuddy(cmbMonthNames);
  // Only the names change: the official holidays that rules skip stay those of Iran.
  QLabel* holidays = Label(texts::kMonthNamesHolidays, parent);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(cmbMonthNames);
  row->addWidget(holidays);
  row->addStretch(1);
  return row;
}

// Widgets are made first and bound to dsrConfig after. Only then are the stored modem password
// shown and the host edit's handler connected, so the host the password is tied to is the one the
// binding filled in.
QWidget* MainWindow::CreateConfigPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("shtConfig"));
  auto* column = new QVBoxLayout(page);

  // Each row read from the right.
  grpModem = new QGroupBox(Text(texts::kModemGroup), page);
  // Columns 1 and 4 stretch, so the edits take the spare width while the labels and buttons keep
  // theirs.
  auto* modem = new QGridLayout(grpModem);
  cmbModemID = new QComboBox(grpModem);
  edtTNUser = LeftToRightEdit(grpModem);
  btnDefineModem = SpeedButton(texts::kModemDefine, grpModem);
  btnDefineModem->setIcon(QIcon(QStringLiteral(":/icons/modem_define.svg")));
  edtTNHost = LeftToRightEdit(grpModem);
  AcceptKeyboardDigits(*edtTNHost);
  btnTNTest = SpeedButton(texts::kModemTest, grpModem);
  edtTNPass = PasswordEdit(grpModem);
  btnTNReboot = SpeedButton(texts::kModemReboot, grpModem);
  modem->addWidget(Label(texts::kModemModel, grpModem), 0, 0);
  // The model combo spans columns 1 and 2, above the host edit and its Test button.
  modem->addWidget(cmbModemID, 0, 1, 1, 2);
  modem->addWidget(Label(texts::kModemUser, grpModem), 0, 3);
  modem->addWidget(edtTNUser, 0, 4);
  modem->addWidget(btnDefineModem, 0, 5);
  modem->addWidget(Label(texts::kModemHost, grpModem), 1, 0);
  modem->addWidget(edtTNHost, 1, 1);
  modem->addWidget(btnTNTest, 1, 2);
  modem->addWidget(Label(texts::kModemPass, grpModem), 1, 3);
  modem->addWidget(edtTNPass, 1, 4);
  modem->addWidget(btnTNReboot, 1, 5);
  modem->setColumnStretch(1, 1);
  modem->setColumnStretch(4, 1);
  column->addWidget(grpModem);

  grpProxy = new QGroupBox(Text(texts::kProxyGroup), page);
  auto* proxy = new QGridLayout(grpProxy);
  edtPrxServer = LeftToRightEdit(grpProxy);
  AcceptKeyboardDigits(*edtPrxServer);
  edtPrxServer->setToolTip(Text(texts::kProxyServerHint));
  edtPrxUser = LeftToRightEdit(grpProxy);
  edtPrxPass = PasswordEdit(grpProxy);
  proxy->addWidget(Label(texts::kProxyServer, grpProxy), 0, 0);
  proxy->addWidget(edtPrxServer, 0, 1);
  proxy->addWidget(Label(texts::kProxyUser, grpProxy), 0, 2);
  proxy->addWidget(edtPrxUser, 0, 3);
  proxy->addWidget(Label(texts::kProxyPass, grpProxy), 1, 0);
  proxy->addWidget(edtPrxPass, 1, 1);
  proxy->setColumnStretch(1, 1);
  proxy->setColumnStretch(3, 1);
  column->addWidget(grpProxy);

  grpOther = new QGroupBox(Text(texts::kOtherGroup), page);
  auto* other = new QGridLayout(grpOther);
  chkShowAbout = new QCheckBox(Text(texts::kShowAbout), grpOther);
  edtSnooz = new QLineEdit(grpOther);
  edtSnooz->setFixedWidth(kWarningLeadWidth);
  edtSnooz->setToolTip(Text(texts::kWarningLeadHint));
  edtSnooz->setLayoutDirection(Qt::LeftToRight);
  AcceptKeyboardDigits(*edtSnooz);
  auto* warningLead = new QHBoxLayout;
  warningLead->addWidget(Label(texts::kWarningLeadBefore, grpOther));
  warningLead->addWidget(edtSnooz);
  warningLead->addWidget(Label(texts::kWarningLeadAfter, grpOther));
  warningLead->addStretch(1);
  chkLoadAtStartup = new QCheckBox(Text(texts::kLoadAtStartup), grpOther);
  chkRunMinimized = new QCheckBox(Text(texts::kRunMinimized), grpOther);
  chkPersianDigits = new QCheckBox(Text(texts::kPersianDigits), grpOther);
  other->addWidget(chkShowAbout, 0, 0);
  other->addLayout(warningLead, 0, 1);
  other->addWidget(chkLoadAtStartup, 1, 0);
  other->addWidget(chkRunMinimized, 1, 1);
  other->addWidget(chkPersianDigits, 2, 0);
  other->addLayout(MonthNamesRow(grpOther), 2, 1);
  other->setColumnStretch(1, 1);
  // The empty fourth row takes the spare height, so the three rows stay at the top of the group.
  other->setRowStretch(3, 1);
  // Stretch 1 gives the Other group the page's spare height.
  column->addWidget(grpOther, 1);

  // Seen from the right: OK, Cancel, Apply.
  btnOK = new QPushButton(Text(texts::kSettingsOK), page);
  btnCancel = new QPushButton(Text(texts::kSettingsCancel), page);
  btnApply = new QPushButton(Text(texts::kSettingsApply), page);
  column->addLayout(ButtonRow({btnOK, btnCancel, btnApply}));

  // Lists the Des of each dsrModems row and stores the chosen row's ModemID in dsrConfig.
  Bind<LookupComboBinding>(*cmbModemID, dsrConfig, "ModemID", *dsrModems, "ModemID", "Des");
  Bind<LineEditBinding>(*edtTNUser, dsrConfig, "TNUser");
  Bind<LineEditBinding>(*edtTNHost, dsrConfig, "TNHost");
  Bind<CheckBoxBinding>(*chkShowAbout, dsrConfig, "ShowAbout");
  Bind<LineEditBinding>(*edtSnooz, dsrConfig, "Snooze");
  Bind<CheckBoxBinding>(*chkLoadAtStartup, dsrConfig, "LoadAtStartup");
  Bind<CheckBoxBinding>(*chkRunMinimized, dsrConfig, "RunMinimized");
  Bind<CheckBoxBinding>(*chkPersianDigits, dsrConfig, "PersianDigits");
  Bind<ComboBoxBinding>(*cmbMonthNames, dsrConfig, "MonthNames");
  ShowModemPassword();
  // Connected only after ShowModemPassword, so the handler starts from the host recorded with the
  // shown password.
  connect(edtTNHost, &QLineEdit::textChanged, this,
          [this](const QString& host) { KeepModemPasswordWithItsHost(host); });

  OnClick(btnOK, &MainWindow::btnOKClick);
  OnClick(btnCancel, &MainWindow::btnCancelClick);
  OnClick(btnApply, &MainWindow::btnApplyClick);
  // Only the start-with-session box changes the start entry; the other two store their value.
  OnClick(chkLoadAtStartup, &MainWindow::chkLoadAtStartupClick);
  // The button is disabled when the plugin gives no handler. The handler is captured by reference
  // to the plugins_ member and called through RunGuarded on each click.
  const auto plugin = [this](QToolButton* button, const std::function<void(MainWindow&)>& handler) {
    button->setEnabled(static_cast<bool>(handler));
    connect(button, &QToolButton::clicked, this, [this, &handler] { RunGuarded([this, &handler] { handler(*this); }); });
  };
  plugin(btnTNTest, plugins_.btnTNTestClick);
  plugin(btnTNReboot, plugins_.btnTNRebootClick);
  plugin(btnDefineModem, plugins_.btnDefineModemClick);
  return page;
}

// Does nothing unless the desktop reports a proxy host. The address is the host alone, or
// host:port, so host "proxy" with port "8080" gives "proxy:8080". Each field is filled only when
// empty: the server from the ini file with that address as its default, the user from the ini
// file, and the password from the secret store.
void MainWindow::FillProxyFields() {
  const ProxyAddress system = services_.systemProxy ? services_.systemProxy() : ProxyAddress{};
  if (system.host.empty()) return;
  const std::string address = system.port.empty() ? system.host : system.host + ":" + system.port;
  if (edtPrxServer->text().isEmpty()) {
    edtPrxServer->setText(QString::fromStdString(ini_->ReadString("Proxy", "Server", address)));
  }
  if (edtPrxUser->text().isEmpty()) edtPrxUser->setText(QString::fromStdString(ini_->ReadString("Proxy", "User", "")));
  if (edtPrxPass->text().isEmpty()) ShowStoredSecret(*edtPrxPass, kProxyPasswordSecret);
  // The fields now hold what is stored, but for the desktop's proxy where the file names none;
  // only that is written, for the feedback sender, which reads the file.
  const std::string server = edtPrxServer->text().toStdString();
  WriteRemembered([&] {
    if (ini_->ReadString("Proxy", "Server", "") != server) ini_->WriteString("Proxy", "Server", server);
  });
}

// The data is posted first; if that throws, nothing below runs and the ini file and secrets keep
// their old values. Otherwise the proxy server and user go to the ini file, and both passwords go
// to the secret store.
void MainWindow::btnApplyClick() {
  PostAllData();
  ini_->WriteString("Proxy", "Server", edtPrxServer->text().toStdString());
  ini_->WriteString("Proxy", "User", edtPrxUser->text().toStdString());
  StoreSecret(*edtPrxPass, kProxyPasswordSecret);
  StoreSecret(*edtTNPass, kModemPasswordSecret);
  // What the field holds now is the password of the host now stored.
  edtTNPass->setModified(false);
  // Recording the host with the password makes KeepModemPasswordWithItsHost treat the stored
  // password as this host's.
  modemPasswordHost_ = edtTNHost->text();
  modemPasswordShown_ = true;
}

// If Apply throws, HideMainWindow is not reached and the window stays open.
void MainWindow::btnOKClick() {
  btnApplyClick();
  HideMainWindow();
}

void MainWindow::btnCancelClick() {
  CancelAllData();
  // The modem password is one of the settings the page discards.
  ShowModemPassword();
}

// Records the host the shown password belongs to, and that it is shown, for
// KeepModemPasswordWithItsHost.
void MainWindow::ShowModemPassword() {
  ShowStoredSecret(*edtTNPass, kModemPasswordSecret);
  modemPasswordHost_ = edtTNHost->text();
  modemPasswordShown_ = true;
}

// Follows the host edit. With the password shown for host A, editing the host to AB clears the
// field, and going back to A shows the stored password again. Further changes that stay off A do
// nothing, because itsHost and modemPasswordShown_ already agree. Once the user types in the
// password field, the field is no longer changed here.
void MainWindow::KeepModemPasswordWithItsHost(const QString& host) {
  if (edtTNPass->isModified()) return;  // typed by the user for the host being typed
  const bool itsHost = host == modemPasswordHost_;
  if (itsHost == modemPasswordShown_) return;
  if (itsHost) {
    ShowModemPassword();
    return;
  }
  edtTNPass->setText({});  // not clear(), which counts as the user's edit
  edtTNPass->setPlaceholderText({});
  edtTNPass->setToolTip({});
  // Even a password the store could not show is forgotten on Apply, not left for the new host.
  unreadSecrets_.erase(kModemPasswordSecret);
  modemPasswordShown_ = false;
}

// Calls the startup service with the inverse of the box's state after the click; without that
// service the click changes nothing here.
void MainWindow::chkLoadAtStartupClick() {
  if (services_.setStartupEntry) services_.setStartupEntry({}, false, !chkLoadAtStartup->isChecked());
}

}  // namespace zorvat
