#include "core/scheduler/system_action.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/backends.h"
#include "platform/fake/fake_display_power.h"
#include "platform/fake/fake_program_opener.h"
#include "platform/fake/fake_session_power.h"

namespace zorvat {
namespace {

TEST(PerformSystemAction, EachTypeReachesItsAction) {
  const std::pair<std::uint8_t, std::optional<PowerAction>> types[] = {
      {ttRestart, PowerAction::Reboot},           {ttShutdown, PowerAction::PowerOff},
      {ttLock, PowerAction::LockSession},         {ttStandby, PowerAction::Suspend},
      {ttHibernate, PowerAction::Hibernate},      {ttLogOff, PowerAction::TerminateSession},
      {ttMonitorOff, std::nullopt},               {ttRunProgram, std::nullopt},
      {ttPowerOn, std::nullopt},                  {ttModemReboot, std::nullopt},
  };
  for (const auto& [type, power] : types) {
    SCOPED_TRACE(int{type});
    fake::FakeSessionPower session;
    fake::FakeDisplayPower display;
    fake::FakeProgramOpener opener;
    const ScopedBackend<SessionPower> s(session);
    const ScopedBackend<DisplayPower> d(display);
    const ScopedBackend<ProgramOpener> o(opener);

    const bool done = PerformSystemAction(TaskRule{"1405/09/21", "10:00", type, stDaily, "https://example.org/", ""}).done;
    EXPECT_EQ(done, type >= ttRestart && type <= ttRunProgram);
    EXPECT_EQ(session.Performed(), power ? std::vector{*power} : std::vector<PowerAction>{});
    EXPECT_EQ(display.LowPowerCalls(), type == ttMonitorOff ? 1 : 0);
    EXPECT_EQ(opener.OpenedSoFar().size(), type == ttRunProgram ? 1u : 0u);
  }
}

}  // namespace
}  // namespace zorvat
