#pragma once
// BrandedWindow: the base window with the maker's logo strip along its bottom edge. Both logos
// show the maker's web address as their hint and open it in the desktop's browser when
// clicked. Descendants lay out their controls in ClientArea().

#include <QLabel>

#include "ui/framework/rtl_window.h"

class QFrame;

namespace zorvat {

// A label that answers a click, with the hand cursor.
class ClickLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickLabel(QWidget* parent);

 signals:
  void Clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A picture that answers a click.
class ClickImage final : public ClickLabel {
  Q_OBJECT

 public:
  ClickImage(const QPixmap& picture, QWidget* parent);
};

// The web address the logos open when the settings file names none: a host name without a
// scheme, as the hint shows it.
inline constexpr char kDefaultWebSite[] = "zorvat.example.org";

class BrandedWindow : public RtlWindow {
  Q_OBJECT

 public:
  explicit BrandedWindow(const WindowServices& services, QWidget* parent = nullptr);

  // Opens the web address of the clicked logo's hint.
  void img2Click(QWidget* sender);

  QWidget* ClientArea() const { return client_; }

  QFrame* pnlLogos;
  ClickImage* imgProgramLogo;
  ClickImage* imgMakerLogo;

 private:
  QWidget* client_;
};

// The logos, drawn in code: the program's mark (144 × 37) and the maker's (172 × 37).
QPixmap ProgramLogo();
QPixmap MakerLogo();

}  // namespace zorvat
