// The real program on the desktops people run, beyond a bare X server: sway, a wlroots
// compositor, headless with its bar as the tray host, where the program runs natively on
// Wayland; and an X11 desktop of openbox with lxqt-panel, whose status notifier plugin hosts
// the tray; and GNOME's compositor, mutter, headless, whose display configuration the program
// asks to switch the monitors.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/task/occurrence.h"
#include "core/store/task_runner_interface.h"
#include "e2e/desktop_program.h"
#include "support/dbus_menu_client.h"
#include "support/desktop_session.h"
#include "support/session_bus.h"
#include "support/status_notifier.h"
#include "support/task_rows.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kTimeout;

const SolarMoment kMonitorOffDue{"1405/09/21", "10:00"};
const SolarMoment kLockDue{"1405/09/21", "10:00"};
const std::string kWarningCaption = "تعويق";

class Desktops : public test::DesktopProgram {
 protected:
  // The program on the compositor's Wayland socket, with the session bus the compositor and its
  // bar use, its clock reading `now`.
  std::unique_ptr<test::Child> StartOnWayland(const fs::path& program, const test::Compositor& compositor,
                                              time_point now) {
    SetProgramClock(now);
    std::vector<std::string> env = ProgramEnvironment();
    std::erase_if(env, [](const std::string& entry) {
      return entry.starts_with("DISPLAY=") || entry.starts_with("QT_QPA_PLATFORM=") ||
             entry.starts_with("DBUS_SESSION_BUS_ADDRESS=");
    });
    env.push_back("WAYLAND_DISPLAY=" + compositor.WaylandDisplay());
    env.push_back("QT_QPA_PLATFORM=wayland");
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + sessionBus_.Address());
    errors_ = program.string() + ".stderr";
    return std::make_unique<test::Child>(program, env, errors_);
  }

  std::string Report() const { return test::ReadFile(errors_); }

  // The items the bar's StatusNotifierWatcher has registered.
  std::vector<std::string> TrayItems() const {
    try {
      return test::RegisteredStatusNotifierItems(test::OpenPrivateSessionBus().get());
    } catch (const std::runtime_error&) {
      return {};  // the bar has not put up its watcher yet
    }
  }

  // The program on the test's X server, with the session bus of the desktop's panel.
  std::unique_ptr<test::Child> StartOnX(const fs::path& program, time_point now) {
    SetProgramClock(now);
    std::vector<std::string> env = ProgramEnvironment();
    std::erase_if(env, [](const std::string& entry) { return entry.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + sessionBus_.Address());
    errors_ = program.string() + ".stderr";
    return std::make_unique<test::Child>(program, env, errors_);
  }

  // The windows openbox manages, bottom to top.
  static std::vector<std::string> Stacking() {
    const std::string text = test::OutputOf({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    std::vector<std::string> ids;
    for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2)) {
      ids.push_back(std::to_string(std::stoul(text.substr(at, text.find_first_of(", \n", at) - at), nullptr, 16)));
    }
    return ids;
  }

  test::PrivateSessionBus sessionBus_;
  fs::path errors_;
};

// A window manager and a panel of their own: openbox draws the frames and keeps the stacking,
// lxqt-panel's default panel hosts tray icons through its status notifier plugin.
class X11Desktop {
 public:
  explicit X11Desktop(const fs::path& config) {
    windowManager_ = std::make_unique<test::ChildProcess>(std::vector<std::string>{"openbox"});
    fs::create_directories(config);
    const test::ScopedEnv home("XDG_CONFIG_HOME", config.c_str());
    const test::ScopedEnv dirs("XDG_CONFIG_DIRS", "/etc/xdg:/usr/share");
    // The tests themselves draw off screen; the panel belongs on the X server.
    const test::ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
    panel_ = std::make_unique<test::ChildProcess>(std::vector<std::string>{"lxqt-panel"});
    // The panel claims the X11 system tray as well: a program started before its status notifier
    // host is up would dock there instead, which this desktop shows too but the test cannot read.
    const linux_backend::BusPtr bus = test::OpenPrivateSessionBus();
    for (const auto end = std::chrono::steady_clock::now() + kTimeout; !HostRegistered(bus.get());) {
      if (std::chrono::steady_clock::now() >= end) throw std::runtime_error("lxqt-panel's tray host did not come up");
      std::this_thread::sleep_for(50ms);
    }
  }

 private:
  static bool HostRegistered(sd_bus* bus) {
    linux_backend::BusError error;
    int registered = 0;
    return sd_bus_get_property_trivial(bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                       "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered", error.Get(),
                                       'b', &registered) >= 0 &&
           registered != 0;
  }

  std::unique_ptr<test::ChildProcess> windowManager_;
  std::unique_ptr<test::ChildProcess> panel_;
};

// sway's headless outputs cannot really be powered down by this wlroots, but sway logs that it
// turns each one off and on as the program asks through the output power protocol.
TEST_F(Desktops, OnSwayTheProgramIsNativeWithItsTrayIconAndSwitchesTheOutputOffAndOnAfterAResume) {
  const test::Compositor sway(test::Compositor::Kind::Sway, "bar {\n  tray_output *\n}\n");
  const fs::path program = Install("sway");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  SetConfig(database, "ShowAbout = 0, RunMinimized = 0, Snooze = 0");
  test::InsertTasks(database,
                    {{1, kMonitorOffDue.date, kMonitorOffDue.clock, Action::MonitorOff, Repeat::Daily, "", ""}});
  const time_point due = *FromSolarMoment(kMonitorOffDue);
  const std::unique_ptr<test::Child> running = StartOnWayland(program, sway, due - 40s);

  EXPECT_TRUE(WaitFor(*running, [&] {
    return sway.SwayMsg({"-t", "get_tree"}).find("\"app_id\": \"org.zorvat.Zorvat\"") != std::string::npos;
  })) << "the main window is not in sway's tree\n"
      << Report();
  EXPECT_NE(sway.SwayMsg({"-t", "get_tree"}).find("\"shell\": \"xdg_shell\""), std::string::npos);
  EXPECT_TRUE(WaitFor(*running, [&] { return !TrayItems().empty(); })) << "no icon with swaybar\n" << Report();
  const fs::path screens = fs::path(ZORVAT_TEST_SCREENS);
  fs::create_directories(screens);
  test::RunToEnd({"env", "WAYLAND_DISPLAY=" + sway.WaylandDisplay(), "grim", (screens / "sway.png").string()});

  EXPECT_EQ(sway.Log().find("Turning off output HEADLESS-1"), std::string::npos);
  SetProgramClock(due - 2s);
  EXPECT_TRUE(WaitFor(*running, [&] { return sway.Log().find("Turning off output HEADLESS-1") != std::string::npos; }))
      << Report();
  logind_.EmitPrepareForSleep(true);
  logind_.EmitPrepareForSleep(false);
  EXPECT_TRUE(WaitFor(*running, [&] { return sway.Log().find("Turning on output HEADLESS-1") != std::string::npos; }))
      << Report();

  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

// A compositor that goes away takes the program's display with it: the program ends, and its log
// says why.
TEST_F(Desktops, OnSwayACompositorThatGoesEndsTheProgramSayingSo) {
  auto sway = std::make_unique<test::Compositor>(test::Compositor::Kind::Sway);
  const fs::path program = Install("sway-gone");
  SetConfig(program.parent_path() / "Zorvat.dat", "ShowAbout = 0, RunMinimized = 0");
  const std::unique_ptr<test::Child> running = StartOnWayland(program, *sway, std::chrono::system_clock::now());
  ASSERT_TRUE(WaitFor(*running, [&] {
    return sway->SwayMsg({"-t", "get_tree"}).find("\"app_id\": \"org.zorvat.Zorvat\"") != std::string::npos;
  })) << Report();
  sway.reset();
  EXPECT_EQ(running->Exit(kTimeout), 1) << Report();
  EXPECT_NE(Report().find("zorvat: ending: the display connection was lost"), std::string::npos) << Report();
}

TEST_F(Desktops, OnAnX11DesktopThePanelShowsTheIconWithItsMenuAndTheWarningComesAboveTheMainWindow) {
  const X11Desktop desktop(dir / "panel-config");
  const fs::path program = Install("x11");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  SetConfig(database, "ShowAbout = 0, RunMinimized = 0, Snooze = 5");
  test::InsertTasks(database, {{1, kLockDue.date, kLockDue.clock, Action::Lock, Repeat::Daily, "", ""}});
  const time_point due = *FromSolarMoment(kLockDue);
  const std::unique_ptr<test::Child> running = StartOnX(program, due - 60s);

  std::vector<std::string> items;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(items = TrayItems()).empty(); })) << "no icon in the panel\n" << Report();
  const std::string& item = items.front();
  test::DbusMenuClient menu(item.substr(0, item.find('/')), test::StatusNotifierItemClient(
      {item.substr(0, item.find('/')), item.substr(item.find('/')), "", item}).Menu());
  EXPECT_EQ(menu.Layout().Labels(),
            (std::vector<std::string>{"تنظیمات", "زمان بندی جدید", "لیست زمان بندیها", "تاريخچه", "تقويم",
                                      "اجرای عملیات", "-", "درباره ...", "خروج"}));

  std::vector<std::string> main;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(main = Windows(test::kMainCaption)).empty(); })) << Report();
  std::this_thread::sleep_for(1s);
  fs::create_directories(ZORVAT_TEST_SCREENS);
  test::RunToEnd({"import", "-window", "root", (fs::path(ZORVAT_TEST_SCREENS) / "x11-panel.png").string()});

  // The warning's minute: the window comes above the main window, which had the focus.
  SetProgramClock(due - 8s);
  std::vector<std::string> warning;
  ASSERT_TRUE(WaitFor(*running, [&] { return !(warning = Windows(kWarningCaption)).empty(); })) << Report();
  EXPECT_TRUE(WaitFor(*running, [&] {
    const std::vector<std::string> stack = Stacking();
    const auto top = std::find(stack.begin(), stack.end(), warning.front());
    const auto below = std::find(stack.begin(), stack.end(), main.front());
    return top != stack.end() && below != stack.end() && top > below;
  })) << "stacking, bottom to top: " << test::OutputOf({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
  EXPECT_NE(test::OutputOf({"xprop", "-root", "_NET_ACTIVE_WINDOW"}).find(
                [&] {
                  char hex[32];
                  std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(warning.front()));
                  return std::string(hex);
                }()),
            std::string::npos);

  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

TEST_F(Desktops, OnGnomeAMonitorOffTaskSetsMuttersPowerSaveModeAndAResumeSetsItBack) {
  const test::Compositor mutter(test::Compositor::Kind::Mutter);
  const fs::path program = Install("gnome");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  SetConfig(database, "ShowAbout = 0, RunMinimized = 0, Snooze = 0");
  test::InsertTasks(database,
                    {{1, kMonitorOffDue.date, kMonitorOffDue.clock, Action::MonitorOff, Repeat::Daily, "", ""}});
  const time_point due = *FromSolarMoment(kMonitorOffDue);
  const std::unique_ptr<test::Child> running = StartOnX(program, due - 60s);
  ASSERT_TRUE(WaitFor(*running, [] { return !Windows(test::kMainCaption).empty(); })) << Report();
  EXPECT_EQ(test::MutterPowerSaveMode(), 0);

  SetProgramClock(due - 2s);
  EXPECT_TRUE(WaitFor(*running, [] { return test::MutterPowerSaveMode() == 3; })) << Report();
  logind_.EmitPrepareForSleep(true);
  logind_.EmitPrepareForSleep(false);
  EXPECT_TRUE(WaitFor(*running, [] { return test::MutterPowerSaveMode() == 0; })) << Report();

  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

}  // namespace
}  // namespace zorvat
