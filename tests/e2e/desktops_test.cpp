// The real program on the desktops people run, beyond a bare X server: sway, a wlroots
// compositor, headless with its bar as the tray host. The program runs there natively on
// Wayland.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/scheduler/occurrence.h"
#include "core/store/task_runner_interface.h"
#include "e2e/desktop_program.h"
#include "support/desktop_session.h"
#include "support/session_bus.h"
#include "support/task_rows.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::kTimeout;

const SolarMoment kMonitorOffDue{"1405/09/21", "10:00"};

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
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + FSessionBus.Address());
    FErrors = program.string() + ".stderr";
    return std::make_unique<test::Child>(program, env, FErrors);
  }

  std::string Report() const { return test::ReadFile(FErrors); }

  // The items the bar's StatusNotifierWatcher has registered.
  std::vector<std::string> TrayItems() const {
    const linux_backend::BusPtr bus = test::OpenPrivateSessionBus();
    linux_backend::BusError error;
    char** items = nullptr;
    if (sd_bus_get_property_strv(bus.get(), "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                 "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems", error.Get(),
                                 &items) < 0) {
      return {};
    }
    std::vector<std::string> found;
    for (char** item = items; item != nullptr && *item != nullptr; ++item) {
      found.emplace_back(*item);
      std::free(*item);
    }
    std::free(items);
    return found;
  }

  test::PrivateSessionBus FSessionBus;
  fs::path FErrors;
};

// sway's headless outputs cannot really be powered down by this wlroots, but sway logs that it
// turns each one off and on as the program asks through the output power protocol.
TEST_F(Desktops, OnSwayTheProgramIsNativeWithItsTrayIconAndSwitchesTheOutputOffAndOnAfterAResume) {
  const test::Compositor sway(test::Compositor::Kind::Sway, "bar {\n  tray_output *\n}\n");
  const fs::path program = Install("sway");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  SetConfig(database, "ShowAbout = 0, RunMinimized = 0, Snooze = 0");
  test::InsertTasks(database, {{1, kMonitorOffDue.date, kMonitorOffDue.clock, ttMonitorOff, stDaily, "", ""}});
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
  FLogind.EmitPrepareForSleep(true);
  FLogind.EmitPrepareForSleep(false);
  EXPECT_TRUE(WaitFor(*running, [&] { return sway.Log().find("Turning on output HEADLESS-1") != std::string::npos; }))
      << Report();

  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0) << Report();
}

}  // namespace
}  // namespace zorvat
