#pragma once
// A tray item's menu read and clicked over com.canonical.dbusmenu, as a desktop shell does.
//
// What Qt 6.4 does, checked against a real QSystemTrayIcon:
// - Labels arrive as UTF-8 as written, Persian included; the first "&" (a mnemonic) becomes
//   "_" ("&خروج" arrives as "_خروج"). A separator has type "separator" and no label; a
//   submenu has children-display "submenu", and so has the root (id 0).
// - Event "clicked" triggers the item's QAction on its own: no AboutToShow is needed first.
//   AboutToShow emits the menu's QMenu::aboutToShow, Event "closed" its aboutToHide; "opened"
//   does nothing. AboutToShow always answers false (no update needed).
// - TextDirection follows QLocale()'s direction, not QGuiApplication::layoutDirection(): a
//   right-to-left layout alone leaves it "ltr"; QLocale::setDefault to Persian, or LANG=fa_IR
//   (even with no such locale installed), makes it "rtl".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/sd_bus_handles.h"

namespace zorvat::test {

// One node of GetLayout's tree; absent properties keep the defaults dbusmenu gives them.
struct MenuItem {
  std::int32_t id = 0;
  std::string label;
  std::string type = "standard";
  bool visible = true;
  bool enabled = true;
  std::string childrenDisplay;
  std::string toggleType;
  std::int32_t toggleState = -1;
  std::vector<MenuItem> children;

  bool IsSeparator() const { return type == "separator"; }
  bool IsSubmenu() const { return childrenDisplay == "submenu"; }
  // The children's labels in order, "-" for a separator.
  std::vector<std::string> Labels() const;
  // The item reached by following `labels` down from here; null when one is missing.
  const MenuItem* Find(const std::vector<std::string>& labels) const;
};

class DbusMenuClient {
 public:
  DbusMenuClient(std::string busName, std::string menuPath);

  // The tree below `parentId` (0: the whole menu), every level.
  MenuItem Layout(std::int32_t parentId = 0);
  std::string TextDirection();

  // The shell is about to show the menu `id`; true when the menu says its layout must be read
  // again first.
  bool AboutToShow(std::int32_t id);
  void SendEvent(std::int32_t id, const std::string& eventId);
  void Click(std::int32_t id) { SendEvent(id, "clicked"); }

  // Opens the menus on the way as a shell does (AboutToShow and "opened", from the root down),
  // clicks the item `labels` lead to, then closes the menus. Throws naming a label not found.
  void ClickPath(const std::vector<std::string>& labels);

 private:
  std::string busName_;
  std::string path_;
  linux_backend::BusPtr bus_;
};

}  // namespace zorvat::test
