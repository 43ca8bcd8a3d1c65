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
#include "ui/forms/application.h"
#include "ui/forms/digit_input.h"
#include "ui/main/main_form.h"
#include "ui/main/main_texts.h"

#include "ui/forms/form_texts.h"

namespace zorvat {
namespace {

constexpr int kSnoozeWidth = 32;

QLabel* Label(const char* caption, QWidget* parent) { return new QLabel(Text(caption), parent); }

QLineEdit* LeftToRightEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setLayoutDirection(Qt::LeftToRight);
  return edit;
}

QLineEdit* PasswordEdit(QWidget* parent) {
  QLineEdit* edit = LeftToRightEdit(parent);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

QToolButton* SpeedButton(const char* caption, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(Text(caption));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setIconSize(QSize(16, 16));
  return button;
}

}  // namespace

QWidget* TfrmMain::CreateConfigPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("shtConfig"));
  auto* column = new QVBoxLayout(page);

  // Each row read from the right.
  pnl3 = new QGroupBox(Text(texts::kModemGroup), page);
  auto* modem = new QGridLayout(pnl3);
  cmbModemID = new QComboBox(pnl3);
  edtTNUser = LeftToRightEdit(pnl3);
  btnDefineModem = SpeedButton(texts::kModemDefine, pnl3);
  btnDefineModem->setIcon(QIcon(QStringLiteral(":/icons/modem_define.svg")));
  edtTNHost = LeftToRightEdit(pnl3);
  AcceptKeyboardDigits(*edtTNHost);
  btnTNTest = SpeedButton(texts::kModemTest, pnl3);
  edtTNPass = PasswordEdit(pnl3);
  btnTNReboot = SpeedButton(texts::kModemReboot, pnl3);
  modem->addWidget(Label(texts::kModemModel, pnl3), 0, 0);
  modem->addWidget(cmbModemID, 0, 1, 1, 2);
  modem->addWidget(Label(texts::kModemUser, pnl3), 0, 3);
  modem->addWidget(edtTNUser, 0, 4);
  modem->addWidget(btnDefineModem, 0, 5);
  modem->addWidget(Label(texts::kModemHost, pnl3), 1, 0);
  modem->addWidget(edtTNHost, 1, 1);
  modem->addWidget(btnTNTest, 1, 2);
  modem->addWidget(Label(texts::kModemPass, pnl3), 1, 3);
  modem->addWidget(edtTNPass, 1, 4);
  modem->addWidget(btnTNReboot, 1, 5);
  modem->setColumnStretch(1, 1);
  modem->setColumnStretch(4, 1);
  column->addWidget(pnl3);

  pnl4 = new QGroupBox(Text(texts::kProxyGroup), page);
  auto* proxy = new QGridLayout(pnl4);
  edtPrxServer = LeftToRightEdit(pnl4);
  AcceptKeyboardDigits(*edtPrxServer);
  edtPrxServer->setToolTip(Text(texts::kProxyServerHint));
  edtPrxUser = LeftToRightEdit(pnl4);
  edtPrxPass = PasswordEdit(pnl4);
  proxy->addWidget(Label(texts::kProxyServer, pnl4), 0, 0);
  proxy->addWidget(edtPrxServer, 0, 1);
  proxy->addWidget(Label(texts::kProxyUser, pnl4), 0, 2);
  proxy->addWidget(edtPrxUser, 0, 3);
  proxy->addWidget(Label(texts::kProxyPass, pnl4), 1, 0);
  proxy->addWidget(edtPrxPass, 1, 1);
  proxy->setColumnStretch(1, 1);
  proxy->setColumnStretch(3, 1);
  column->addWidget(pnl4);

  pnl5 = new QGroupBox(Text(texts::kOtherGroup), page);
  auto* other = new QGridLayout(pnl5);
  chkShowAbout = new QCheckBox(Text(texts::kShowAbout), pnl5);
  edtSnooz = new QLineEdit(pnl5);
  edtSnooz->setFixedWidth(kSnoozeWidth);
  edtSnooz->setToolTip(Text(texts::kSnoozeHint));
  edtSnooz->setLayoutDirection(Qt::LeftToRight);
  AcceptKeyboardDigits(*edtSnooz);
  auto* snooze = new QHBoxLayout;
  snooze->addWidget(Label(texts::kSnoozeBefore, pnl5));
  snooze->addWidget(edtSnooz);
  snooze->addWidget(Label(texts::kSnoozeAfter, pnl5));
  snooze->addStretch(1);
  chkLoadAtStartup = new QCheckBox(Text(texts::kLoadAtStartup), pnl5);
  chkRunMinimized = new QCheckBox(Text(texts::kRunMinimized), pnl5);
  chkPersianDigits = new QCheckBox(Text(texts::kPersianDigits), pnl5);
  other->addWidget(chkShowAbout, 0, 0);
  other->addLayout(snooze, 0, 1);
  other->addWidget(chkLoadAtStartup, 1, 0);
  other->addWidget(chkRunMinimized, 1, 1);
  other->addWidget(chkPersianDigits, 2, 0);
  other->setColumnStretch(1, 1);
  other->setRowStretch(3, 1);
  column->addWidget(pnl5, 1);

  // Seen from the right: OK, Cancel, Apply.
  btnOK = new QPushButton(Text(texts::kSettingsOK), page);
  btnCancel = new QPushButton(Text(texts::kSettingsCancel), page);
  btnApply = new QPushButton(Text(texts::kSettingsApply), page);
  column->addLayout(ButtonRow({btnOK, btnCancel, btnApply}));

  Bind<LookupComboBinding>(*cmbModemID, dsrConfig, "ModemID", *dsrModems, "ModemID", "Des");
  Bind<LineEditBinding>(*edtTNUser, dsrConfig, "TNUser");
  Bind<LineEditBinding>(*edtTNHost, dsrConfig, "TNHost");
  Bind<CheckBoxBinding>(*chkShowAbout, dsrConfig, "ShowAbout");
  Bind<LineEditBinding>(*edtSnooz, dsrConfig, "Snooze");
  Bind<CheckBoxBinding>(*chkLoadAtStartup, dsrConfig, "LoadAtStartup");
  Bind<CheckBoxBinding>(*chkRunMinimized, dsrConfig, "RunMinimized");
  Bind<CheckBoxBinding>(*chkPersianDigits, dsrConfig, "PersianDigits");
  ShowModemPassword();
  connect(edtTNHost, &QLineEdit::textChanged, this,
          [this](const QString& host) { KeepModemPasswordWithItsHost(host); });

  OnClick(btnOK, &TfrmMain::btnOKClick);
  OnClick(btnCancel, &TfrmMain::btnCancelClick);
  OnClick(btnApply, &TfrmMain::btnApplyClick);
  // Only the start-with-session box changes the start entry; the other two store their value.
  OnClick(chkLoadAtStartup, &TfrmMain::chkLoadAtStartupClick);
  const auto plugin = [this](QToolButton* button, const std::function<void(TfrmMain&)>& handler) {
    button->setEnabled(static_cast<bool>(handler));
    connect(button, &QToolButton::clicked, this, [this, &handler] { RunGuarded([this, &handler] { handler(*this); }); });
  };
  plugin(btnTNTest, FPlugins.btnTNTestClick);
  plugin(btnTNReboot, FPlugins.btnTNRebootClick);
  plugin(btnDefineModem, FPlugins.btnDefineModemClick);
  return page;
}

void TfrmMain::FillProxyFields() {
  const ProxyAddress system = FServices.systemProxy ? FServices.systemProxy() : ProxyAddress{};
  if (system.host.empty()) return;
  const std::string address = system.port.empty() ? system.host : system.host + ":" + system.port;
  if (edtPrxServer->text().isEmpty()) {
    edtPrxServer->setText(QString::fromStdString(FIni->ReadString("Proxy", "Server", address)));
  }
  if (edtPrxUser->text().isEmpty()) edtPrxUser->setText(QString::fromStdString(FIni->ReadString("Proxy", "User", "")));
  if (edtPrxPass->text().isEmpty()) ShowStoredSecret(*edtPrxPass, kProxyPasswordSecret);
  // The fields now hold what is stored, but for the desktop's proxy where the file names none;
  // only that is written, for the feedback sender, which reads the file.
  const std::string server = edtPrxServer->text().toStdString();
  WriteRemembered([&] {
    if (FIni->ReadString("Proxy", "Server", "") != server) FIni->WriteString("Proxy", "Server", server);
  });
}

void TfrmMain::btnApplyClick() {
  PostAllData();
  FIni->WriteString("Proxy", "Server", edtPrxServer->text().toStdString());
  FIni->WriteString("Proxy", "User", edtPrxUser->text().toStdString());
  StoreSecret(*edtPrxPass, kProxyPasswordSecret);
  StoreSecret(*edtTNPass, kModemPasswordSecret);
  // What the field holds now is the password of the host now stored.
  edtTNPass->setModified(false);
  FModemPasswordHost = edtTNHost->text();
  FModemPasswordShown = true;
}

void TfrmMain::btnOKClick() {
  btnApplyClick();
  HideMainForm();
}

void TfrmMain::btnCancelClick() {
  CancelAllData();
  // The modem password is one of the settings the page discards.
  ShowModemPassword();
}

void TfrmMain::ShowModemPassword() {
  ShowStoredSecret(*edtTNPass, kModemPasswordSecret);
  FModemPasswordHost = edtTNHost->text();
  FModemPasswordShown = true;
}

void TfrmMain::KeepModemPasswordWithItsHost(const QString& host) {
  if (edtTNPass->isModified()) return;  // typed by the user for the host being typed
  const bool itsHost = host == FModemPasswordHost;
  if (itsHost == FModemPasswordShown) return;
  if (itsHost) {
    ShowModemPassword();
    return;
  }
  edtTNPass->setText({});  // not clear(), which counts as the user's edit
  edtTNPass->setPlaceholderText({});
  edtTNPass->setToolTip({});
  // Even a password the store could not show is forgotten on Apply, not left for the new host.
  FUnreadSecrets.erase(kModemPasswordSecret);
  FModemPasswordShown = false;
}

void TfrmMain::chkLoadAtStartupClick() {
  if (FServices.setStartupEntry) FServices.setStartupEntry({}, false, !chkLoadAtStartup->isChecked());
}

}  // namespace zorvat
