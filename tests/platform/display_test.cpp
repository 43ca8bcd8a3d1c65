// Monitor power on each kind of session: none, an X server without DPMS (Xvfb), GNOME's mutter
// and sway headless, and KDE's global shortcut service played by python-dbusmock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "core/system/power_actions.h"
#include "support/child_process.h"
#include "support/desktop_session.h"
#include "support/private_bus.h"
#include "support/session_bus.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

// Only the session a test sets up is seen: no X display, no Wayland socket, a bus of its own.
struct NoDesktop {
  test::ScopedEnv display{"DISPLAY", nullptr};
  test::ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
  test::PrivateSessionBus bus;
};

TEST(Display, WithoutAnyDesktopNothingIsSwitched) {
  const NoDesktop session;
  EXPECT_FALSE(MonitorOff());
  EXPECT_FALSE(DisplayOn());
}

TEST(Display, AnXServerWithoutDpmsHasNoLowPowerButCanBeWoken) {
  const NoDesktop session;
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  // Xvfb picks a free display and tells its number once it accepts connections. Without
  // -noreset it would reset, refusing connections for a moment, whenever its last client
  // leaves, as each call's connection does here.
  const test::ChildProcess server({ZORVAT_TEST_XVFB, "-displayfd", "1", "-nolisten", "tcp", "-noreset"}, ends[1]);
  ::close(ends[1]);
  const std::string number = test::ReadLine(ends[0], 30);
  ::close(ends[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string name = ":" + number;
  const test::ScopedEnv display("DISPLAY", name.c_str());

  EXPECT_FALSE(MonitorOff());
  EXPECT_TRUE(DisplayOn());
}

TEST(Display, OnGnomeMuttersPowerSaveModeSwitchesTheMonitors) {
  const NoDesktop session;
  const test::Compositor mutter(test::Compositor::Kind::Mutter);
  ASSERT_EQ(test::MutterPowerSaveMode(), 0);
  EXPECT_TRUE(MonitorOff());
  EXPECT_EQ(test::MutterPowerSaveMode(), 3);
  EXPECT_TRUE(DisplayOn());
  EXPECT_EQ(test::MutterPowerSaveMode(), 0);
}

TEST(Display, AMutterWithoutPowerControlIsNeverSetAndNothingElseIsTried) {
  const NoDesktop session;
  test::MockService mutter(test::BusKind::Session, "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                           "org.gnome.Mutter.DisplayConfig");
  mutter.AddIntProperty("PowerSaveMode", -1);
  EXPECT_FALSE(MonitorOff());
  EXPECT_FALSE(DisplayOn());
  EXPECT_EQ(test::MutterPowerSaveMode(), -1);
}

TEST(Display, OnKdePowerDevilsShortcutTurnsTheScreensOffAndInputWakesThem) {
  const NoDesktop session;
  test::MockService accel(test::BusKind::Session, "org.kde.kglobalaccel", "/component/org_kde_powerdevil",
                          "org.kde.kglobalaccel.Component");
  accel.AddMethod("invokeShortcut", "s", "", "");
  EXPECT_TRUE(MonitorOff());
  EXPECT_EQ(accel.Calls("invokeShortcut"), (std::vector<std::vector<std::string>>{{"Turn Off Screen"}}));
  EXPECT_TRUE(DisplayOn());
  EXPECT_EQ(accel.Calls("invokeShortcut").size(), 1u);
}

// sway's headless outputs cannot really be powered down by this wlroots, but sway logs that it
// turns each one off and on as asked through the output power protocol.
TEST(Display, OnSwayEveryOutputIsSwitchedThroughTheCompositor) {
  const NoDesktop session;
  const test::Compositor sway(test::Compositor::Kind::Sway);
  const test::ScopedEnv wayland("WAYLAND_DISPLAY", sway.WaylandDisplay().c_str());
  EXPECT_TRUE(MonitorOff());
  EXPECT_NE(sway.Log().find("Turning off output HEADLESS-1"), std::string::npos) << sway.Log();
  EXPECT_TRUE(DisplayOn());
  EXPECT_NE(sway.Log().find("Turning on output HEADLESS-1"), std::string::npos) << sway.Log();
}

}  // namespace
}  // namespace zorvat
