/*
 * Keeps a window's position and size between runs in one settings object shared by these windows.
 * While any of them is alive, the main window's background panel is hidden. A count of live
 * windows rises in each constructor and falls in each destructor, and the last window to go shows
 * the panel again.
 */
#include "ui/framework/persistent_window.h"

#include "core/settings/paths.h"
#include "ui/framework/application.h"

namespace zorvat {
namespace {

int& LiveChildren() {
  static int count = 0;
  return count;
}

QWidget* BackgroundPanel() {
  RtlWindow* main = RtlWindow::ApplicationWindow();
  return main == nullptr ? nullptr : main->findChild<QWidget*>(QStringLiteral("pnlBG"));
}

}  // namespace

PersistentWindow::PersistentWindow(const WindowServices& services, QWidget* parent) : RtlWindow(services, parent) {
  // Called here so the shared object is opened, on the settings file named at that moment, before
  // the first window needs it.
  SharedIni();
  ++LiveChildren();
}

PersistentWindow::~PersistentWindow() {
  // The background comes back with the last child window.
  if (--LiveChildren() > 0) return;
  if (QWidget* background = BackgroundPanel()) background->show();
}

IniFile& PersistentWindow::SharedIni() {
  static IniFile ini(GetSettingsFileName());
  return ini;
}

std::string PersistentWindow::Section() const { return windowTitle().toStdString(); }

void PersistentWindow::OnShow() {
  RtlWindow::OnShow();
  if (QWidget* background = BackgroundPanel()) background->hide();
  const std::string section = Section();
  // Nothing is read for a maximised window or one without a section, so it keeps the size and
  // place its showing gave it.
  if (section.empty() || isMaximized() || !SharedIni().SectionExists(section)) return;
  // Each read keeps the current value when the key is missing or not a number.
  const int x = SharedIni().ReadInteger(section, "X", pos().x());
  const int y = SharedIni().ReadInteger(section, "Y", pos().y());
  const int w = SharedIni().ReadInteger(section, "W", width());
  const int h = SharedIni().ReadInteger(section, "H", height());
  move(x, y);
  resize(w, h);
}

bool PersistentWindow::OnCloseRequest() {
  const std::string section = Section();
  if (!section.empty() && !isMaximized()) {
    WriteRemembered([&] {
      IniFile& ini = SharedIni();
      ini.WriteInteger(section, "X", pos().x());
      ini.WriteInteger(section, "Y", pos().y());
      ini.WriteInteger(section, "W", width());
      ini.WriteInteger(section, "H", height());
    });
  }
  return RtlWindow::OnCloseRequest();
}

}  // namespace zorvat
