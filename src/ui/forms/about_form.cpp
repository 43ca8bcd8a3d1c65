/*
 * Builds and runs a frameless, fixed-size about dialog. A raised outer panel holds a picture, a
 * text panel with the title, the description and a contact box, and the OK and Help buttons. The
 * contact addresses are read through FIni with built-in defaults, and clicking one opens it with
 * the desktop. Execute builds the dialog on the stack with the file version and runs it modally. A
 * one-second timer counts FCountDown down from 10 and, unless Execute stopped it, closes the
 * dialog with mrCancel on the tenth tick.
 */
#include "ui/forms/about_form.h"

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
#include "ui/forms/application.h"
#include "ui/forms/desktop_open.h"
#include "ui/forms/fonts.h"
#include "ui/forms/form_texts.h"
#include "ui/forms/shown_digits.h"

namespace zorvat {
namespace {

constexpr QSize kClientSize(448, 253);
constexpr int kAboutPanelHeight = 201;
constexpr int kTextPanelWidth = 265;
constexpr int kContactHeight = 123;
constexpr int kTitlePixels = 27;
constexpr int kPicturePixels = 150;
// Number of timer ticks before a timed dialog closes itself; with kTickMs at 1000 this is about
// ten seconds.
constexpr int kCountDown = 10;
constexpr int kTickMs = 1000;
// Serves both as the dialog's help context and as the topic the Help button asks the application
// for.
constexpr int kHelpContext = 1000;

// Frame drawn as a bevelled panel; the shadow decides whether it looks raised or sunken, and
// lineWidth sets the bevel thickness.
QFrame* Panel(QWidget* parent, QFrame::Shadow shadow, int lineWidth) {
  auto* panel = new QFrame(parent);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(shadow);
  panel->setLineWidth(lineWidth);
  return panel;
}

// Translated caption aligned to the right edge, so it sits against the address next to it in the
// grid.
QLabel* Caption(QWidget* parent, const char* text) {
  auto* label = new QLabel(Text(text), parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

// Bold font in the window family, sized in points, unlike the title, which is sized in pixels.
QFont Bold(int points) {
  QFont font(QString::fromLatin1(kWindowFamily), points);
  font.setBold(true);
  return font;
}

}  // namespace

TfrmAbout::TfrmAbout(const FormServices& services, std::string version, QWidget* parent)
    : TfrmRTL(services, parent), FVersion(std::move(version)) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(Text(texts::kAboutCaption));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setContentsMargins(0, 0, 0, 0);
  setFixedSize(kClientSize);
  SetHelpContext(kHelpContext);

  Panel1 = Panel(this, QFrame::Raised, 2);
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  whole->addWidget(Panel1);

  pnlAbout = new QFrame(Panel1);
  pnlAbout->setFixedHeight(kAboutPanelHeight);
  auto* top = new QHBoxLayout(pnlAbout);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  // Right to left: the picture fills the right, the text panel keeps to the left edge.
  top->addWidget(CreatePicturePanel(), 1);
  top->addWidget(CreateTextPanel());

  btnOk = new QPushButton(Text(texts::kAboutOk), Panel1);
  btnHelp = new QPushButton(Text(texts::kAboutHelp), Panel1);
  // Without auto-default, giving Help the focus does not make it the default button, so Enter
  // still triggers OK.
  btnHelp->setAutoDefault(false);
  SetDefaultButton(btnOk);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnHelp);
  buttons->addStretch(1);
  auto* column = new QVBoxLayout(Panel1);
  column->setContentsMargins(2, 2, 2, 2);
  column->addWidget(pnlAbout);
  // Stretch factor 1 gives the button row whatever height the fixed-height about panel leaves
  // free.
  column->addLayout(buttons, 1);
  connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });
  connect(btnHelp, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnHelpClick(); }); });

  timMain = new QTimer(this);
  timMain->setInterval(kTickMs);
  connect(timMain, &QTimer::timeout, this, [this] { RunGuarded([this] { timMainTimer(); }); });
  // The timer is started for every dialog. Execute stops it for an untimed dialog before exec, and
  // no tick can arrive earlier, because ticks need the event loop.
  timMain->start();
  // FormCreate runs before any tick can be delivered, so the count is always set when the first
  // tick arrives.
  FormCreate();
}

QFrame* TfrmAbout::CreatePicturePanel() {
  Panel2 = Panel(pnlAbout, QFrame::Sunken, 1);
  Image1 = new QLabel(Panel2);
  Image1->setAlignment(Qt::AlignCenter);
  // The icon resource is rendered at 150 by 150 pixels, and the label centres it inside the sunken
  // panel.
  Image1->setPixmap(QIcon(QStringLiteral(":/icons/about.svg")).pixmap(kPicturePixels, kPicturePixels));
  (new QVBoxLayout(Panel2))->addWidget(Image1);
  return Panel2;
}

QFrame* TfrmAbout::CreateTextPanel() {
  Panel3 = Panel(pnlAbout, QFrame::Sunken, 1);
  // The text panel keeps a fixed width, while the picture panel, added with stretch 1, takes the
  // rest of the 448-pixel row.
  Panel3->setFixedWidth(kTextPanelWidth);
  lblTitle = new QLabel(Panel3);
  lblTitle->setAlignment(Qt::AlignCenter);
  QFont title(QString::fromLatin1(kWindowFamily));
  title.setPixelSize(kTitlePixels);
  title.setBold(true);
  lblTitle->setFont(title);
  lblDescription = new QLabel(Panel3);
  lblDescription->setAlignment(Qt::AlignCenter);
  lblDescription->setFont(Bold(8));
  auto* column = new QVBoxLayout(Panel3);
  column->setContentsMargins(4, 4, 4, 4);
  column->addWidget(lblTitle);
  column->addWidget(lblDescription);
  // The stretch pushes the contact box to the bottom of the panel, below the title and the
  // description.
  column->addStretch(1);
  column->addWidget(CreateContactBox());
  return Panel3;
}

QGroupBox* TfrmAbout::CreateContactBox() {
  TntGroupBox1 = new QGroupBox(Text(texts::kAboutContact), Panel3);
  TntGroupBox1->setFixedHeight(kContactHeight);
  TntGroupBox1->setFont(Bold(8));
  // Each address is read with a built-in default as the third argument. The web site is read from
  // the Settings section and the others from About.
  const QString site = QString::fromStdString(FIni->ReadString("Settings", "WebSite", kDefaultWebSite));
  const QString email = QString::fromStdString(FIni->ReadString("About", "EMail", kDefaultEmail));
  const QString partner = QString::fromStdString(FIni->ReadString("About", "PartnerName", kDefaultPartnerName));
  const QString partnerSite = QString::fromStdString(FIni->ReadString("About", "PartnerSite", kDefaultPartnerSite));
  const QString partnerEmail = QString::fromStdString(FIni->ReadString("About", "PartnerEMail", kDefaultPartnerEmail));
  // The site shows as a host name; its hint, which a click opens, is the full address.
  const QString siteAddress = FullAddress(site);
  const QString host = QUrl(siteAddress).host();
  // If QUrl finds no host in the full address, host is empty and the raw setting text is shown
  // instead.
  lblSite = Link(TntGroupBox1, host.isEmpty() ? site : host, siteAddress);
  lblEmail = Link(TntGroupBox1, email, email);
  Label5 = Caption(TntGroupBox1, texts::kAboutEmail);
  lblWebsite = Caption(TntGroupBox1, texts::kAboutWebsite);
  TntLabel1 = Caption(TntGroupBox1, texts::kAboutPartner);
  // The partner's name is the visible text and the partner's site is the hint, so a click on the
  // name opens that site.
  TntLabel2 = Link(TntGroupBox1, partner, FullAddress(partnerSite));
  // E-mail links use the address as both text and hint; lblEmailClick puts mailto: in front of the
  // hint.
  TntLabel3 = Link(TntGroupBox1, partnerEmail, partnerEmail);
  // Both site links share one handler, which reads the clicked link's own hint to know what to
  // open.
  for (TClickLabel* link : {lblSite, TntLabel2}) {
    connect(link, &TClickLabel::Clicked, this, [this, link] { RunGuarded([this, link] { lblSiteClick(link); }); });
  }
  for (TClickLabel* link : {lblEmail, TntLabel3}) {
    connect(link, &TClickLabel::Clicked, this, [this, link] { RunGuarded([this, link] { lblEmailClick(link); }); });
  }
  // Right to left, the captions make the right column and their addresses the left.
  auto* grid = new QGridLayout(TntGroupBox1);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  grid->addWidget(lblWebsite, 0, 0);
  grid->addWidget(lblSite, 0, 1);
  grid->addWidget(Label5, 1, 0);
  grid->addWidget(lblEmail, 1, 1);
  grid->addWidget(TntLabel1, 2, 0);
  grid->addWidget(TntLabel2, 2, 1);
  // The partner e-mail has no caption and sits under the partner name in the address column.
  grid->addWidget(TntLabel3, 3, 1);
  // Only the address column stretches, so the captions keep their natural width.
  grid->setColumnStretch(1, 1);
  return TntGroupBox1;
}

TClickLabel* TfrmAbout::Link(QWidget* parent, const QString& caption, const QString& hint) {
  auto* link = new TClickLabel(parent);
  link->setText(caption);
  link->setToolTip(hint);
  // Addresses read left to right inside the right-to-left box.
  link->setLayoutDirection(Qt::LeftToRight);
  link->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont font = link->font();
  font.setUnderline(true);
  // The group box font is bold and children inherit it, so the link clears bold itself.
  font.setBold(false);
  link->setFont(font);
  QPalette palette = link->palette();
  // Blue, underlined, plain text marks the label as a link.
  palette.setColor(QPalette::WindowText, Qt::blue);
  link->setPalette(palette);
  return link;
}

void TfrmAbout::FormCreate() {
  // FCountDown is read only by timMainTimer, which closes the dialog when the count reaches zero.
  FCountDown = kCountDown;
  btnOk->setEnabled(true);
}

void TfrmAbout::Execute(const FormServices& services, bool timed) {
  // The dialog lives only for the modal run, and the result of exec is discarded.
  TfrmAbout about(services, GetFileVersion(false));
  if (!timed) about.timMain->stop();
  about.exec();
}

void TfrmAbout::FormShow() {
  TfrmRTL::FormShow();
  // The title is the application title plus the version passed to Execute, run through ShownDigits
  // before display.
  lblTitle->setText(ShownDigits(GetAppTitle() + " " + FVersion));
  lblDescription->setText(Text(texts::kAboutDescription));
}

void TfrmAbout::timMainTimer() {
  // Because of the pre-decrement, starting at 10, ticks one to nine return here and the tenth
  // reaches zero and closes the dialog.
  if (--FCountDown > 0) return;
  btnOk->setEnabled(true);
  btnOk->setText(Text(texts::kAboutOk));
  btnOk->setFocus();
  timMain->stop();
  // An expired dialog closes with mrCancel, not with the mrOk that the OK button gives.
  CloseWith(mrCancel);
}

void TfrmAbout::btnOkClick() { CloseWith(mrOk); }

void TfrmAbout::btnHelpClick() {
  // Does nothing when no application instance exists; otherwise it asks the application for this
  // dialog's help topic.
  if (ZorvatApplication* application = ZorvatApplication::Instance()) application->evnMainHelp(kHelpContext);
}

// The hint holds the full site address, so the clicked link decides which site opens.
void TfrmAbout::lblSiteClick(QWidget* sender) { OpenWithDesktop(sender->toolTip()); }

// The hint holds the bare address, and the mailto: prefix makes the desktop open a mail program
// for it.
void TfrmAbout::lblEmailClick(QWidget* sender) { OpenWithDesktop(QStringLiteral("mailto:") + sender->toolTip()); }

}  // namespace zorvat
