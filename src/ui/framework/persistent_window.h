#pragma once
// PersistentWindow: a window that remembers its position and size in the settings file, in a
// section named after its caption ("X", "Y", "W", "H"). A window without a caption keeps no
// bounds and opens centred on the main window. While child windows exist, the main window's
// background panel (a child named "pnlBG", when it has one) is hidden. Every child window of
// the process shares one settings-file object on the settings file of its first use.
//
// The program's main window is no frame for child windows, so the window state the original
// kept for the last child ("LastWindowState") has nothing to refer to and is not kept.

#include "ui/framework/rtl_window.h"

namespace zorvat {

class PersistentWindow : public RtlWindow {
  Q_OBJECT

 public:
  explicit PersistentWindow(const WindowServices& services, QWidget* parent = nullptr);
  ~PersistentWindow() override;

 protected:
  void OnShow() override;
  bool OnCloseRequest() override;

 private:
  // The settings-file object all child windows share.
  static IniFile& SharedIni();
  std::string Section() const;
};

}  // namespace zorvat
