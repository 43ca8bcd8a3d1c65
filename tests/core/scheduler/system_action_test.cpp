/*
 * Checks that PerformSystemAction sends each Action to the right backend and reports in its
 * ActionResult whether the action took place. Each test installs fakes for session power, display
 * power and the program opener through ScopedBackend, calls PerformSystemAction with a Task, and
 * then inspects both the result and the calls each fake recorded. The second test sets the fakes
 * up to refuse and expects a failure that always carries a non-empty reason.
 */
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
  // Maps each Action to the PowerAction that the session fake should record; nullopt means the
  // action must not touch session power at all.
  const std::pair<Action, std::optional<PowerAction>> types[] = {
      {Action::Restart, PowerAction::Reboot},
      {Action::Shutdown, PowerAction::PowerOff},
      {Action::Lock, PowerAction::LockSession},
      {Action::Standby, PowerAction::Suspend},
      {Action::Hibernate, PowerAction::Hibernate},
      {Action::LogOff, PowerAction::TerminateSession},
      {Action::MonitorOff, std::nullopt},
      {Action::RunProgram, std::nullopt},
      {Action::PowerOn, std::nullopt},
      {Action::ModemReboot, std::nullopt},
  };
  for (const auto& [type, power] : types) {
    SCOPED_TRACE(CodeOf(type));
    fake::FakeSessionPower session;
    fake::FakeDisplayPower display;
    fake::FakeProgramOpener opener;
    // The fakes and their backends are created anew on each turn of the loop, so every type starts
    // with no recorded calls.
    const ScopedBackend<SessionPower> s(session);
    const ScopedBackend<DisplayPower> d(display);
    const ScopedBackend<ProgramOpener> o(opener);

    const bool done = PerformSystemAction(Task{.action = type,
                                               .repeat = Repeat::Daily,
                                               .dueDate = "1405/09/21",
                                               .dueTime = "10:00",
                                               .program = "https://example.org/"})
                          .done;
    // Done is expected exactly for types whose enum value lies from Restart to RunProgram
    // inclusive. A new Action placed in that range must therefore take effect through one of the
    // fakes.
    EXPECT_EQ(done, type >= Action::Restart && type <= Action::RunProgram);
    EXPECT_EQ(session.Performed(), power ? std::vector{*power} : std::vector<PowerAction>{});
    EXPECT_EQ(display.LowPowerCalls(), type == Action::MonitorOff ? 1 : 0);
    EXPECT_EQ(opener.OpenedSoFar().size(), type == Action::RunProgram ? 1u : 0u);
  }
}

TEST(PerformSystemAction, AnActionThatDoesNotTakePlaceSaysWhy) {
  struct Case {
    const char* name;
    Action type;
    PowerResult result;
    PowerPermission permission;
    std::string reason;  // empty: any text but an empty one
  };
  // In the third case the outcome is Done but permission is No, so the action must still fail.
  const Case cases[] = {
      {"the system's own words",
       Action::Lock,
       {PowerResult::Outcome::Failed, "Unit lock is masked"},
       PowerPermission::Yes,
       "Unit lock is masked"},
      {"a failure without words", Action::Restart, {PowerResult::Outcome::Failed, ""}, PowerPermission::Yes, ""},
      {"not permitted, so never asked", Action::Standby, {PowerResult::Outcome::Done, ""}, PowerPermission::No, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakeSessionPower session;
    const ScopedBackend<SessionPower> s(session);
    // These three PowerActions are the ones the cases use: Lock maps to LockSession, Restart to
    // Reboot and Standby to Suspend.
    for (const PowerAction action : {PowerAction::LockSession, PowerAction::Reboot, PowerAction::Suspend}) {
      session.SetResult(action, c.result);
      session.SetPermission(action, c.permission);
    }
    const ActionResult result = PerformSystemAction(
        Task{.action = c.type, .repeat = Repeat::Once, .dueDate = "1405/09/21", .dueTime = "10:00"});
    EXPECT_FALSE(result.done);
    if (c.reason.empty()) {
      EXPECT_FALSE(result.reason.empty());
    } else {
      EXPECT_EQ(result.reason, c.reason);
    }
  }
  // Built with false so that these fakes refuse; the failure must then come with a non-empty
  // reason.
  fake::FakeDisplayPower display(false);
  fake::FakeProgramOpener opener(false);
  const ScopedBackend<DisplayPower> d(display);
  const ScopedBackend<ProgramOpener> o(opener);
  for (const Action type : {Action::MonitorOff, Action::RunProgram}) {
    const ActionResult result = PerformSystemAction(Task{.action = type,
                                                         .repeat = Repeat::Once,
                                                         .dueDate = "1405/09/21",
                                                         .dueTime = "10:00",
                                                         .program = "https://example.org/"});
    EXPECT_FALSE(result.done) << CodeOf(type);
    EXPECT_FALSE(result.reason.empty()) << CodeOf(type);
  }
}

}  // namespace
}  // namespace zorvat
