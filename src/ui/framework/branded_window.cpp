/*
 * Draws the program's and the maker's logos in code and builds the base window: a vertical layout
 * with a client widget that takes all spare height above a fixed-height strip holding one logo at
 * each end. Both logos are drawn on transparent canvases of the strip's height. Each carries the
 * web address as its tooltip, read from the settings with kDefaultWebSite passed as the default. A
 * left click released over a logo emits Clicked, and img2Click hands that tooltip to the desktop
 * opener.
 */
#include "ui/framework/branded_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/framework/desktop_open.h"

namespace zorvat {
namespace {

// Shared by the logo canvases and the strip's fixed height, so each picture spans the strip
// exactly.
constexpr int kStripHeight = 37;
const QColor kInk(0x1f, 0x4e, 0x79);
const QColor kAccent(0xe0, 0x8a, 0x1e);

QPixmap Canvas(int width) {
  QPixmap picture(width, kStripHeight);
  // A new QPixmap's pixels are uninitialised; the transparent fill lets the strip's background
  // show around the drawing.
  picture.fill(Qt::transparent);
  return picture;
}

QFont LogoFont(int pixels, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  // Pixel size rather than point size keeps the text fitted to the fixed canvas whatever the
  // screen's resolution.
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

}  // namespace

QPixmap ProgramLogo() {
  QPixmap picture = Canvas(144);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // A clock face: the program keeps time for its tasks.
  const QRectF face(4, 4, 29, 29);
  painter.setPen(QPen(kInk, 2.5));
  painter.setBrush(Qt::white);
  painter.drawEllipse(face);
  painter.setPen(QPen(kAccent, 2.5, Qt::SolidLine, Qt::RoundCap));
  // The face's centre is (18.5, 18.5); the first hand points straight up 9 pixels, and the second
  // goes to (25.5, 22.5), about 30° below horizontal, toward four o'clock.
  painter.drawLine(face.center(), face.center() + QPointF(0, -9));
  painter.drawLine(face.center(), face.center() + QPointF(7, 4));
  painter.setPen(kInk);
  painter.setFont(LogoFont(20, true));
  // The text box starts at x 40, clear of the face's right edge at 33, and runs to the canvas edge
  // at 144.
  painter.drawText(QRectF(40, 0, 104, kStripHeight), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Zorvat"));
  return picture;
}

QPixmap MakerLogo() {
  QPixmap picture = Canvas(172);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // Six petals round a cup: the maker's flower.
  const QPointF centre(20, 18.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xf4, 0xf1, 0xde));
  for (int petal = 0; petal < 6; ++petal) {
    // save/restore undoes each petal's translate and rotate, so the rotations do not add up; six
    // steps of 60° make the full circle.
    painter.save();
    painter.translate(centre);
    painter.rotate(60.0 * petal);
    painter.drawEllipse(QRectF(-4.5, -15, 9, 13));
    painter.restore();
  }
  painter.setPen(QPen(kInk, 1));
  painter.setBrush(kAccent);
  // Drawn after the petals, the cup covers their inner ends, which reach to y -2 from the centre.
  painter.drawEllipse(centre, 5, 5);
  painter.setPen(kInk);
  painter.setFont(LogoFont(17, true));
  painter.drawText(QRectF(42, 2, 130, 21), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Nardis"));
  painter.setFont(LogoFont(9, false));
  painter.drawText(QRectF(43, 22, 129, 13), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("software"));
  return picture;
}

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Emits only when the release falls inside the label, so pressing and dragging off cancels the
  // click; the base handler still runs.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
  QLabel::mouseReleaseEvent(event);
}

ClickImage::ClickImage(const QPixmap& picture, QWidget* parent) : ClickLabel(parent) {
  setPixmap(picture);
  // A fixed size keeps the layout from stretching or squeezing the picture.
  setFixedSize(picture.size());
  setAlignment(Qt::AlignCenter);
}

BrandedWindow::BrandedWindow(const WindowServices& services, QWidget* parent) : RtlWindow(services, parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  client_ = new QWidget(this);
  layout->addWidget(client_, 1);

  pnlLogos = new QFrame(this);
  pnlLogos->setObjectName(QStringLiteral("pnlLogos"));
  pnlLogos->setFrameShape(QFrame::NoFrame);
  pnlLogos->setFixedHeight(kStripHeight);
  auto* strip = new QHBoxLayout(pnlLogos);
  strip->setContentsMargins(0, 0, 0, 0);
  const QString site = QString::fromStdString(ini_->ReadString("Settings", "WebSite", kDefaultWebSite));
  // In a right-to-left window the first picture sits at the right edge.
  imgProgramLogo = new ClickImage(ProgramLogo(), pnlLogos);
  imgMakerLogo = new ClickImage(MakerLogo(), pnlLogos);
  for (ClickImage* image : {imgProgramLogo, imgMakerLogo}) {
    image->setToolTip(site);
    // Capturing `image` lets the shared handler know which logo was clicked.
    connect(image, &ClickImage::Clicked, this, [this, image] { img2Click(image); });
  }
  strip->addWidget(imgProgramLogo);
  // The stretch pushes the two logos to opposite ends of the strip.
  strip->addStretch(1);
  strip->addWidget(imgMakerLogo);
  layout->addWidget(pnlLogos);
}

void BrandedWindow::img2Click(QWidget* sender) { OpenWithDesktop(sender->toolTip()); }

}  // namespace zorvat
