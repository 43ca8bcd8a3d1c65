#pragma once
// AboutWindow, the about window: the program's title and version, a line on what it is, a
// picture and the contact links, in a frameless 448 × 253 window. Shown modally in two ways:
// at start (Config.ShowAbout) with its timer, so that it closes by itself on the tenth tick,
// and on request (the support page's about button, the tray) without, so that it stays until
// the user closes it. Each showing makes a window of its own.
//
// The addresses and the partner's name are settings of the settings file, so a packager can
// put the real ones there: "Settings"/"WebSite" (the maker's host, the one the logos show),
// and in the section "About" the keys "EMail", "PartnerName", "PartnerSite", "PartnerEMail".

#include <QTimer>
#include <string>

#include "ui/framework/branded_window.h"
#include "ui/framework/rtl_window.h"

class QFrame;
class QGroupBox;
class QLabel;

namespace zorvat {

// Defaults of the settings the contact box reads: placeholders of our own until a packager
// gives the real ones.
inline constexpr char kDefaultEmail[] = "info@zorvat.example.org";
inline constexpr char kDefaultPartnerName[] = "شرکت همکار نمونه";
inline constexpr char kDefaultPartnerSite[] = "partner.example.org";
inline constexpr char kDefaultPartnerEmail[] = "info@partner.example.org";

class AboutWindow final : public RtlWindow {
  Q_OBJECT

 public:
  // Initialise. `version`: the short file version shown after the title.
  explicit AboutWindow(const WindowServices& services, std::string version, QWidget* parent = nullptr);

  // Makes the window and shows it modally until it closes: with the closing countdown when
  // `timed`, without it otherwise.
  static void Execute(const WindowServices& services, bool timed);

  // ---- handlers ----
  void timMainTimer();
  void btnOkClick();
  void btnHelpClick();
  // The sender's hint is the address to open.
  void lblSiteClick(QWidget* sender);
  void lblEmailClick(QWidget* sender);

  QFrame* pnlWhole;
  QFrame* pnlAbout;
  QFrame* pnlPicture;
  QLabel* imgPicture;
  QFrame* pnlText;
  QLabel* lblTitle;
  QLabel* lblDescription;
  QGroupBox* grpContact;
  ClickLabel* lblSite;
  ClickLabel* lblEmail;
  QLabel* lblEmailCaption;
  QLabel* lblSiteCaption;
  QLabel* lblPartnerCaption;
  ClickLabel* lblPartnerSite;
  ClickLabel* lblPartnerEmail;
  QPushButton* btnOk;
  QPushButton* btnHelp;
  QTimer* timMain;

  // Timer ticks left before the window closes itself.
  int countDown_ = 0;

 protected:
  void OnShow() override;

 private:
  void Initialise();
  QFrame* CreatePicturePanel();
  QFrame* CreateTextPanel();
  QGroupBox* CreateContactBox();
  ClickLabel* Link(QWidget* parent, const QString& caption, const QString& hint);

  std::string version_;
};

}  // namespace zorvat
