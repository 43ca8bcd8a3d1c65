#pragma once
// TfrmChild: a window that remembers its position and size in the settings file, in a
// section named after its caption ("X", "Y", "W", "H"). A window without a caption keeps no
// bounds and opens centred on the main window. While child windows exist, the main window's
// background panel (a child named "pnlBG", when it has one) is hidden. Every child window of
// the process shares one settings-file object on the settings file of its first use.
//
// The program's main window is no frame for child windows, so the window state the original
// kept for the last child ("LastWindowState") has nothing to refer to and is not kept.

#include "ui/forms/rtl_form.h"

namespace zorvat {

class TfrmChild : public TfrmRTL {
  Q_OBJECT

 public:
  explicit TfrmChild(const FormServices& services, QWidget* parent = nullptr);
  ~TfrmChild() override;

 protected:
  void FormShow() override;
  bool FormClose() override;

 private:
  // The settings-file object all child windows share.
  static IniFile& SharedIni();
  std::string Section() const;
};

}  // namespace zorvat
