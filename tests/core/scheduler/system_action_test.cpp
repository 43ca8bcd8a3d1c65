#include "core/scheduler/system_action.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/backends.h"
#include "fakes/fake_display_power.h"
#include "fakes/fake_program_opener.h"
#include "fakes/fake_session_power.h"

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

TEST(PerformSystemAction, AnActionThatDoesNotTakePlaceSaysWhy) {
  struct Case {
    const char* name;
    std::uint8_t type;
    PowerResult result;
    PowerPermission permission;
    std::string reason;  // empty: any text but an empty one
  };
  const Case cases[] = {
      {"the system's own words", ttLock, {PowerResult::Outcome::Failed, "Unit lock is masked"}, PowerPermission::Yes,
       "Unit lock is masked"},
      {"a failure without words", ttRestart, {PowerResult::Outcome::Failed, ""}, PowerPermission::Yes, ""},
      {"not permitted, so never asked", ttStandby, {PowerResult::Outcome::Done, ""}, PowerPermission::No, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakeSessionPower session;
    const ScopedBackend<SessionPower> s(session);
    for (const PowerAction action : {PowerAction::LockSession, PowerAction::Reboot, PowerAction::Suspend}) {
      session.SetResult(action, c.result);
      session.SetPermission(action, c.permission);
    }
    const ActionResult result = PerformSystemAction(TaskRule{"1405/09/21", "10:00", c.type, stOnce, "", ""});
    EXPECT_FALSE(result.done);
    if (c.reason.empty()) {
      EXPECT_FALSE(result.reason.empty());
    } else {
      EXPECT_EQ(result.reason, c.reason);
    }
  }
  fake::FakeDisplayPower display(false);
  fake::FakeProgramOpener opener(false);
  const ScopedBackend<DisplayPower> d(display);
  const ScopedBackend<ProgramOpener> o(opener);
  for (const std::uint8_t type : {ttMonitorOff, ttRunProgram}) {
    const ActionResult result = PerformSystemAction(TaskRule{"1405/09/21", "10:00", type, stOnce, "https://example.org/", ""});
    EXPECT_FALSE(result.done) << int{type};
    EXPECT_FALSE(result.reason.empty()) << int{type};
  }
}

}  // namespace
}  // namespace zorvat
