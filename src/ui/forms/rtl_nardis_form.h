#pragma once
// TfrmRTLNardis: the base form with the maker's logo strip along its bottom edge. Both logos
// show the maker's web address as their hint and open it in the desktop's browser when
// clicked. Descendants lay out their controls in ClientArea().

#include <QLabel>

#include "ui/forms/rtl_form.h"

class QFrame;

namespace zorvat {

// A label that answers a click, with the hand cursor.
class TClickLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TClickLabel(QWidget* parent);

 signals:
  void Clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A picture that answers a click.
class TImage final : public TClickLabel {
  Q_OBJECT

 public:
  TImage(const QPixmap& picture, QWidget* parent);
};

// The web address the logos open when the settings file names none: a host name without a
// scheme, as the hint shows it.
inline constexpr char kDefaultWebSite[] = "zorvat.example.org";

class TfrmRTLNardis : public TfrmRTL {
  Q_OBJECT

 public:
  explicit TfrmRTLNardis(const FormServices& services, QWidget* parent = nullptr);

  // Opens the web address of the clicked logo's hint.
  void img2Click(QWidget* sender);

  QWidget* ClientArea() const { return FClient; }

  QFrame* pnl6;
  TImage* img1;
  TImage* img2;

 private:
  QWidget* FClient;
};

// The logos, drawn in code: the program's mark (144 × 37) and the maker's (172 × 37).
QPixmap ProgramLogo();
QPixmap MakerLogo();

}  // namespace zorvat
