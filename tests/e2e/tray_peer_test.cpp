// The tray peers against Qt's own tray icon: a small Qt program with a QSystemTrayIcon, on an X
// server of its own, registers with the watcher mock on a private session bus, and the item
// and menu clients read and click it as a desktop shell does. The program's tray tests rest on
// what these show.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/unique_fd.h"
#include "support/child_process.h"
#include "support/dbus_menu_client.h"
#include "support/private_bus.h"
#include "support/status_notifier.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using namespace std::chrono_literals;

const std::string kSettings = "تنظیمات";
const std::string kActions = "اجرای عملیات";
const std::string kLock = "قفل";

class TrayPeers : public testing::Test {
 protected:
  void SetUp() override {
    const linux_backend::UniqueFd output(
        ::open((dir_ / "probe.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(output.Valid());
    probe_ = std::make_unique<test::ChildProcess>(std::vector<std::string>{ZORVAT_TEST_TRAY_PROBE}, output.Get());
    const std::optional<test::ItemAddress> item = watcher_.WaitForItem();
    ASSERT_TRUE(item) << "the probe's tray icon did not register; it said:\n" << test::ReadFile(dir_ / "probe.out");
    item_ = *item;
  }

  // What the probe has told so far, line by line.
  std::vector<std::string> ProbeLines() const {
    std::istringstream text(test::ReadFile(dir_ / "probe.out"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

  // The lines after the first `skip`, once `last` is among them; what there is after the time-out.
  std::vector<std::string> ProbeLinesUntil(std::size_t skip, const std::string& last) const {
    for (const auto end = std::chrono::steady_clock::now() + test::kTrayTimeout;;) {
      std::vector<std::string> lines = ProbeLines();
      lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(skip, lines.size())));
      if (std::find(lines.begin(), lines.end(), last) != lines.end()) return lines;
      if (std::chrono::steady_clock::now() >= end) return lines;
      std::this_thread::sleep_for(20ms);
    }
  }

  test::TempDir dir_;
  // Qt keeps a runtime folder; never the one of whoever runs the tests.
  test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.Path().c_str()};
  test::XServer xConnection_;
  test::ScopedEnv display_{"DISPLAY", xConnection_.Display().c_str()};
  test::ScopedEnv platform_{"QT_QPA_PLATFORM", "xcb"};
  test::PrivateSessionBus bus_;
  // Up before the probe starts: Qt looks for a watcher once, at its first tray icon.
  test::StatusNotifierWatcherMock watcher_;
  std::unique_ptr<test::ChildProcess> probe_;
  test::ItemAddress item_;
};

TEST_F(TrayPeers, ReadTheItemAndItsMenuAsRegistered) {
  EXPECT_EQ(item_.objectPath, "/StatusNotifierItem");
  EXPECT_EQ(watcher_.RegisteredItems(), std::vector<std::string>{item_.busName + item_.objectPath});

  test::StatusNotifierItemClient item(item_);
  EXPECT_EQ(item.ToolTip().title, "Zorvat");
  EXPECT_EQ(item.Status(), "Active");
  EXPECT_FALSE(item.ItemIsMenu());
  EXPECT_EQ(item.IconName(), "");
  const std::vector<test::IconPixmap> pixmaps = item.IconPixmaps();
  ASSERT_FALSE(pixmaps.empty());
  for (const test::IconPixmap& pixmap : pixmaps) {
    EXPECT_EQ(pixmap.bytes, 4u * static_cast<std::size_t>(pixmap.width) * static_cast<std::size_t>(pixmap.height));
  }

  test::DbusMenuClient menu(item_.busName, item.Menu());
  EXPECT_EQ(menu.TextDirection(), "rtl");
  const test::MenuItem root = menu.Layout();
  // Qt sends a mnemonic's "&" as "_".
  EXPECT_EQ(root.Labels(), (std::vector<std::string>{kSettings, "-", kActions, "_خروج"}));
  const test::MenuItem* actions = root.Find({kActions});
  ASSERT_NE(actions, nullptr);
  EXPECT_TRUE(actions->IsSubmenu());
  EXPECT_EQ(actions->Labels(), std::vector<std::string>{kLock});
  const test::MenuItem* lock = root.Find({kActions, kLock});
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(lock->visible);
  EXPECT_TRUE(lock->enabled);
  EXPECT_FALSE(lock->IsSubmenu());
  EXPECT_EQ(root.Find({kLock}), nullptr);
}

TEST_F(TrayPeers, ClicksReachTheProgram) {
  test::StatusNotifierItemClient item(item_);
  test::DbusMenuClient menu(item_.busName, item.Menu());

  std::size_t told = ProbeLines().size();
  menu.ClickPath({kActions, kLock});
  EXPECT_EQ(ProbeLinesUntil(told, "about to hide Zorvat"),
            (std::vector<std::string>{"about to show Zorvat", "about to show " + kActions, "triggered " + kLock,
                                      "about to hide " + kActions, "about to hide Zorvat"}));
  EXPECT_THROW(menu.ClickPath({kActions, kSettings}), std::runtime_error);

  // A bare click on an item, and the icon's own clicks.
  const std::pair<std::function<void()>, std::string> clicks[] = {
      {[&] { menu.Click(menu.Layout().Find({kSettings})->id); }, "triggered " + kSettings},
      {[&] { item.Activate(10, 10); }, "activated Trigger"},
      {[&] { item.ContextMenu(10, 10); }, "activated Context"},
      {[&] { item.SecondaryActivate(10, 10); }, "activated MiddleClick"},
  };
  for (const auto& [click, line] : clicks) {
    told = ProbeLines().size();
    click();
    EXPECT_EQ(ProbeLinesUntil(told, line), std::vector<std::string>{line});
  }
}

TEST_F(TrayPeers, ItemRegistersAgainWhenTheShellRestarts) {
  watcher_.Restart();
  const std::optional<test::ItemAddress> again = watcher_.WaitForItem();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->busName, item_.busName);
  EXPECT_EQ(again->objectPath, item_.objectPath);
  EXPECT_EQ(test::StatusNotifierItemClient(*again).ToolTip().title, "Zorvat");
}

TEST_F(TrayPeers, WatcherForgetsTheItemOfAProgramThatEnded) {
  probe_.reset();
  std::vector<std::string> items = watcher_.RegisteredItems();
  for (const auto end = std::chrono::steady_clock::now() + test::kTrayTimeout;
       !items.empty() && std::chrono::steady_clock::now() < end; items = watcher_.RegisteredItems()) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(items, std::vector<std::string>{});
}

}  // namespace
}  // namespace zorvat
