/*
 * Builds the about window as nested frames: a raised outer panel holding a fixed-height row of
 * picture and text panels, with a centred OK and Help row under it. The text panel carries the
 * title, the description and a contact box whose five addresses are read from the settings file
 * while the window is built; the title and description are filled in later, in OnShow. Each link
 * keeps the address it opens in its tooltip, and the click handlers read it back from there. A
 * one-second timer, started in the constructor and stopped by Execute for an untimed showing,
 * counts countDown_ down from Initialise's value and closes the window when it reaches zero.
 */
#include "ui/about/about_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/settings/paths.h"
#include "ui/framework/application.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/desktop_open.h"
#include "ui/framework/fonts.h"
#include "ui/framework/shown_digits.h"

namespace zorvat {
namespace {

constexpr QSize kClientSize(448, 253);
constexpr int kAboutPanelHeight = 201;
constexpr int kTextPanelWidth = 265;
constexpr int kContactHeight = 123;
constexpr int kTitlePixels = 27;
constexpr int kPicturePixels = 150;
// Ticks before a timed window closes. With kTickMs at 1000, the window closes about ten seconds
// after it is built.
constexpr int kCountDown = 10;
constexpr int kTickMs = 1000;
// The same number goes to SetHelpContext and to the Help button's call to evnMainHelp.
constexpr int kHelpContext = 1000;

// A framed panel. The callers use a raised two-pixel one around the whole window and sunken
// one-pixel ones for the picture and the text.
QFrame* Panel(QWidget* parent, QFrame::Shadow shadow, int lineWidth) {
  auto* panel = new QFrame(parent);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(shadow);
  panel->setLineWidth(lineWidth);
  return panel;
}

QLabel* Caption(QWidget* parent, const char* text) {
  auto* label = new QLabel(Text(text), parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

// A bold font of the window's family at `points` points, used for the description and the contact
// box.
QFont Bold(int points) {
  QFont font(QString::fromLatin1(kWindowFamily), points);
  font.setBold(true);
  return font;
}

}  // namespace

AboutWindow::AboutWindow(const WindowServices& services, std::string version, QWidget* parent)
    : RtlWindow(services, parent), version_(std::move(version)) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(Text(texts::kAboutCaption));
  // Frameless, so the raised outer panel is the only border the window shows.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setContentsMargins(0, 0, 0, 0);
  setFixedSize(kClientSize);
  SetHelpContext(kHelpContext);

  pnlWhole = Panel(this, QFrame::Raised, 2);
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  whole->addWidget(pnlWhole);

  pnlAbout = new QFrame(pnlWhole);
  pnlAbout->setFixedHeight(kAboutPanelHeight);
  auto* top = new QHBoxLayout(pnlAbout);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  // Right to left: the picture fills the right, the text panel keeps to the left edge.
  top->addWidget(CreatePicturePanel(), 1);
  top->addWidget(CreateTextPanel());

  btnOk = new QPushButton(Text(texts::kAboutOk), pnlWhole);
  btnHelp = new QPushButton(Text(texts::kAboutHelp), pnlWhole);
  // Help never becomes the default button when it has focus, so only OK answers as the default.
  btnHelp->setAutoDefault(false);
  SetDefaultButton(btnOk);
  auto* buttons = new QHBoxLayout;
  // Stretches on both sides centre the two buttons.
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnHelp);
  buttons->addStretch(1);
  auto* column = new QVBoxLayout(pnlWhole);
  column->setContentsMargins(2, 2, 2, 2);
  column->addWidget(pnlAbout);
  // The button row takes the stretch, so it fills the height left under the 201-pixel about panel.
  column->addLayout(buttons, 1);
  connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });
  connect(btnHelp, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnHelpClick(); }); });

  timMain = new QTimer(this);
  timMain->setInterval(kTickMs);
  connect(timMain, &QTimer::timeout, this, [this] { RunGuarded([this] { timMainTimer(); }); });
  // Initialise runs after the timer starts. This does no harm, because no tick can arrive before
  // exec runs the event loop.
  timMain->start();
  Initialise();
}

QFrame* AboutWindow::CreatePicturePanel() {
  pnlPicture = Panel(pnlAbout, QFrame::Sunken, 1);
  imgPicture = new QLabel(pnlPicture);
  imgPicture->setAlignment(Qt::AlignCenter);
  // The SVG is rendered at 150 by 150 pixels and centred in the panel, which takes the rest of the
  // row.
  imgPicture->setPixmap(QIcon(QStringLiteral(":/icons/about.svg")).pixmap(kPicturePixels, kPicturePixels));
  (new QVBoxLayout(pnlPicture))->addWidget(imgPicture);
  return pnlPicture;
}

QFrame* AboutWindow::CreateTextPanel() {
  pnlText = Panel(pnlAbout, QFrame::Sunken, 1);
  pnlText->setFixedWidth(kTextPanelWidth);
  lblTitle = new QLabel(pnlText);
  lblTitle->setAlignment(Qt::AlignCenter);
  // The title is sized in pixels, not in points as the other bold texts are.
  QFont title(QString::fromLatin1(kWindowFamily));
  title.setPixelSize(kTitlePixels);
  title.setBold(true);
  lblTitle->setFont(title);
  lblDescription = new QLabel(pnlText);
  lblDescription->setAlignment(Qt::AlignCenter);
  lblDescription->setFont(Bold(8));
  auto* column = new QVBoxLayout(pnlText);
  column->setContentsMargins(4, 4, 4, 4);
  column->addWidget(lblTitle);
  column->addWidget(lblDescription);
  // The stretch pushes the contact box to the foot of the text panel.
  column->addStretch(1);
  column->addWidget(CreateContactBox());
  return pnlText;
}

QGroupBox* AboutWindow::CreateContactBox() {
  grpContact = new QGroupBox(Text(texts::kAboutContact), pnlText);
  grpContact->setFixedHeight(kContactHeight);
  // Children inherit the box's bold font, so the captions are bold. Link turns bold off again for
  // the addresses.
  grpContact->setFont(Bold(8));
  // These settings are read only when the window is built. Each showing builds a new window, so a
  // changed setting appears at the next showing.
  const QString site = QString::fromStdString(ini_->ReadString("Settings", "WebSite", kDefaultWebSite));
  const QString email = QString::fromStdString(ini_->ReadString("About", "EMail", kDefaultEmail));
  const QString partner = QString::fromStdString(ini_->ReadString("About", "PartnerName", kDefaultPartnerName));
  const QString partnerSite = QString::fromStdString(ini_->ReadString("About", "PartnerSite", kDefaultPartnerSite));
  const QString partnerEmail = QString::fromStdString(ini_->ReadString("About", "PartnerEMail", kDefaultPartnerEmail));
  // The site shows as a host name; its hint, which a click opens, is the full address.
  const QString siteAddress = FullAddress(site);
  // When the full address yields no host, the setting is shown as it was written.
  const QString host = QUrl(siteAddress).host();
  lblSite = Link(grpContact, host.isEmpty() ? site : host, siteAddress);
  // An email link shows and keeps the same address; a click adds mailto: in front of it.
  lblEmail = Link(grpContact, email, email);
  lblEmailCaption = Caption(grpContact, texts::kAboutEmail);
  lblSiteCaption = Caption(grpContact, texts::kAboutWebsite);
  lblPartnerCaption = Caption(grpContact, texts::kAboutPartner);
  // The partner's link shows the partner's name but opens the full partner site address.
  lblPartnerSite = Link(grpContact, partner, FullAddress(partnerSite));
  lblPartnerEmail = Link(grpContact, partnerEmail, partnerEmail);
  for (ClickLabel* link : {lblSite, lblPartnerSite}) {
    // The label is captured, so one handler knows whose tooltip to open.
    connect(link, &ClickLabel::Clicked, this, [this, link] { RunGuarded([this, link] { lblSiteClick(link); }); });
  }
  for (ClickLabel* link : {lblEmail, lblPartnerEmail}) {
    connect(link, &ClickLabel::Clicked, this, [this, link] { RunGuarded([this, link] { lblEmailClick(link); }); });
  }
  // Right to left, the captions make the right column and their addresses the left.
  auto* grid = new QGridLayout(grpContact);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  grid->addWidget(lblSiteCaption, 0, 0);
  grid->addWidget(lblSite, 0, 1);
  grid->addWidget(lblEmailCaption, 1, 0);
  grid->addWidget(lblEmail, 1, 1);
  grid->addWidget(lblPartnerCaption, 2, 0);
  grid->addWidget(lblPartnerSite, 2, 1);
  // The partner's email has no caption of its own; it sits in the row under the partner's name.
  grid->addWidget(lblPartnerEmail, 3, 1);
  // Only the address column stretches, so the captions keep their natural width.
  grid->setColumnStretch(1, 1);
  return grpContact;
}

ClickLabel* AboutWindow::Link(QWidget* parent, const QString& caption, const QString& hint) {
  auto* link = new ClickLabel(parent);
  link->setText(caption);
  // The click handlers open whatever the tooltip holds, so the tooltip must carry the full
  // address.
  link->setToolTip(hint);
  // Addresses read left to right inside the right-to-left box.
  link->setLayoutDirection(Qt::LeftToRight);
  link->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont font = link->font();
  font.setUnderline(true);
  // This removes the bold inherited from the contact box and keeps the box's size.
  font.setBold(false);
  link->setFont(font);
  QPalette palette = link->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  link->setPalette(palette);
  return link;
}

void AboutWindow::Initialise() {
  // Resets the countdown to ten ticks and leaves OK usable.
  countDown_ = kCountDown;
  btnOk->setEnabled(true);
}

void AboutWindow::Execute(const WindowServices& services, bool timed) {
  // The window lives on the stack and is destroyed when exec returns, so each call builds a fresh
  // one.
  AboutWindow about(services, GetFileVersion(false));
  // For an untimed showing the timer stops before any tick, so the window stays until the user
  // closes it.
  if (!timed) about.timMain->stop();
  about.exec();
}

void AboutWindow::OnShow() {
  RtlWindow::OnShow();
  // Filled in at showing; the whole title, version included, goes through ShownDigits.
  lblTitle->setText(ShownDigits(GetAppTitle() + " " + version_));
  lblDescription->setText(Text(texts::kAboutDescription));
}

void AboutWindow::timMainTimer() {
  // The first tick leaves 9, and so on; the tenth reaches 0 and falls through to close the window.
  if (--countDown_ > 0) return;
  btnOk->setEnabled(true);
  btnOk->setText(Text(texts::kAboutOk));
  btnOk->setFocus();
  timMain->stop();
  // A timed close reports mrCancel and an OK click reports mrOk; Execute reads neither.
  CloseWith(mrCancel);
}

void AboutWindow::btnOkClick() { CloseWith(mrOk); }

void AboutWindow::btnHelpClick() {
  // With no application instance, the button does nothing.
  if (ZorvatApplication* application = ZorvatApplication::Instance()) application->evnMainHelp(kHelpContext);
}

void AboutWindow::lblSiteClick(QWidget* sender) { OpenWithDesktop(sender->toolTip()); }

// The tooltip holds the bare address, and the mailto: prefix has the desktop open it as mail.
void AboutWindow::lblEmailClick(QWidget* sender) { OpenWithDesktop(QStringLiteral("mailto:") + sender->toolTip()); }

}  // namespace zorvat
