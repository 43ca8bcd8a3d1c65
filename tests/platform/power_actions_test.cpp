// The power and session actions against python-dbusmock's logind on a private system bus.

#include "core/system/power_actions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/error.h"
#include "support/private_bus.h"

namespace zorvat {
namespace {

using Calls = std::vector<std::vector<std::string>>;
// The two refusal errors the mock is made to return; the refusal test runs every action once with
// each of them.
constexpr const char* kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
constexpr const char* kAuthorisationNeeded = "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired";

// Members are built in declaration order, so the private bus exists before the logind mock is
// made, and they are torn down in reverse, once for each test.
class PowerActionsTest : public ::testing::Test {
 protected:
  test::PrivateSystemBus bus_;
  test::LogindMock logind_;
};

// One row per action: the logind method it must call, that method's D-Bus signature (given to
// SetError), the arguments the mock records for it as strings, and whether a refusal throws.
struct ActionCase {
  const char* name;
  std::function<bool()> action;
  const char* method;
  const char* signature;
  std::vector<std::string> arguments;
  bool raisesWhenRefused;  // the actions with a privilege step
};

// Each action is exactly one logind call: nothing interactive, and the session actions act on
// the caller's own session, which logind resolves from "auto".
const std::vector<ActionCase>& Actions() {
  // Built once on first use and handed out by reference, so every loop over the actions sees the
  // same six rows in the same order.
  static const std::vector<ActionCase> cases = {
      {"shut down", ShutdownSystem, "PowerOff", "b", {"false"}, true},
      {"restart", RestartSystem, "Reboot", "b", {"false"}, true},
      {"log off", LogOffUser, "TerminateSession", "s", {"auto"}, true},
      {"lock", LockSystem, "LockSession", "s", {"auto"}, false},
      {"standby", StandbySystem, "Suspend", "b", {"false"}, false},
      {"hibernate", HibernateSystem, "Hibernate", "b", {"false"}, false},
  };
  return cases;
}

TEST_F(PowerActionsTest, EachActionCallsItsLogindMethodWithItsArguments) {
  for (const ActionCase& c : Actions()) {
    SCOPED_TRACE(c.name);
    // Each action is called exactly once here, so its method's record must equal a one-element
    // list, e.g. ShutdownSystem gives PowerOff with {"false"}.
    EXPECT_TRUE(c.action());
    EXPECT_EQ(logind_.Calls(c.method), Calls{c.arguments});
  }
  // and no action ran another's method
  for (const ActionCase& c : Actions()) EXPECT_EQ(logind_.Calls(c.method).size(), 1u) << c.method;
}

// Shut down, restart and log off raise the refusal with logind's message; the other actions
// only report false.
TEST_F(PowerActionsTest, ARefusalIsRaisedForTheSessionAndTheMachinesEndAndElseGivesFalse) {
  for (const ActionCase& c : Actions()) {
    for (const char* error : {kAccessDenied, kAuthorisationNeeded}) {
      SCOPED_TRACE(std::string(c.name) + ": " + error);
      // The message carries the method name, so a thrown Error can be matched to the call that was
      // refused.
      const std::string message = std::string("Refused ") + c.method;
      logind_.SetError(c.method, c.signature, error, message);
      // Lock, standby and hibernate return false on a refusal, so the try block is skipped for
      // them.
      if (!c.raisesWhenRefused) {
        EXPECT_FALSE(c.action());
        continue;
      }
      try {
        c.action();
        // This is reached only if the action returned instead of throwing.
        ADD_FAILURE() << "no error raised";
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), message);
      }
    }
    // Two calls per method, one for each error name, whether the action threw or returned false.
    EXPECT_EQ(logind_.Calls(c.method).size(), 2u) << c.method;
  }
}

// "no" and "na" both mean not permitted: the Can* query reads false and the action returns false
// without calling its method; "challenge" counts as permitted and adds one call.
TEST_F(PowerActionsTest, SuspendAndHibernateAreNotAskedForUnlessPermitted) {
  struct Case {
    const char* query;
    const char* answer;
    std::function<bool()> action;
    std::function<bool()> allowed;
    const char* method;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"CanSuspend", "no", StandbySystem, IsPwrSuspendAllowed, "Suspend", false},
      {"CanSuspend", "na", StandbySystem, IsPwrSuspendAllowed, "Suspend", false},
      {"CanSuspend", "challenge", StandbySystem, IsPwrSuspendAllowed, "Suspend", true},
      {"CanHibernate", "no", HibernateSystem, IsPwrHibernateAllowed, "Hibernate", false},
      {"CanHibernate", "na", HibernateSystem, IsPwrHibernateAllowed, "Hibernate", false},
      {"CanHibernate", "challenge", HibernateSystem, IsPwrHibernateAllowed, "Hibernate", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " = " + c.answer);
    logind_.SetAnswer(c.query, c.answer);
    // Calls pile up across the cases that share a method, so the count is taken before each case;
    // after Suspend's "challenge" case it must be the earlier count plus one.
    const std::size_t before = logind_.Calls(c.method).size();
    EXPECT_EQ(c.allowed(), c.expected);
    EXPECT_EQ(c.action(), c.expected);
    EXPECT_EQ(logind_.Calls(c.method).size(), before + (c.expected ? 1 : 0));
  }
}

// Where logind would allow the action after the user authenticates, it is asked for with the
// interactive flag, so the desktop's agent can ask; a call without it is refused for certain.
TEST_F(PowerActionsTest, AChallengedActionIsAskedForInteractively) {
  struct Case {
    const char* query;
    std::function<bool()> action;
    const char* method;
  };
  const std::vector<Case> cases = {
      {"CanPowerOff", ShutdownSystem, "PowerOff"},
      {"CanReboot", RestartSystem, "Reboot"},
      {"CanSuspend", StandbySystem, "Suspend"},
      {"CanHibernate", HibernateSystem, "Hibernate"},
  };
  for (const Case& c : cases) {
    // Each answer is paired with the single argument expected: "challenge" gives the interactive
    // flag "true", "yes" gives "false".
    for (const auto& [answer, interactive] : {std::pair{"challenge", "true"}, std::pair{"yes", "false"}}) {
      SCOPED_TRACE(std::string(c.query) + " = " + answer);
      logind_.SetAnswer(c.query, answer);
      EXPECT_TRUE(c.action());
      ASSERT_FALSE(logind_.Calls(c.method).empty());
      // back() reads only the latest call, since the earlier answer's call is still on record.
      EXPECT_EQ(logind_.Calls(c.method).back(), std::vector<std::string>{interactive});
    }
  }
}

TEST_F(PowerActionsTest, ShutdownPermissionFollowsCanPowerOff) {
  for (const auto& [answer, expected] :
       std::vector<std::pair<const char*, bool>>{{"yes", true}, {"challenge", true}, {"no", false}, {"na", false}}) {
    logind_.SetAnswer("CanPowerOff", answer);
    EXPECT_EQ(IsPwrShutdownAllowed(), expected) << answer;
  }
}

TEST_F(PowerActionsTest, OtherLogindErrorsGiveFalse) {
  // An error other than the two refusal names throws nothing, even for an action that throws on a
  // refusal.
  logind_.SetError("PowerOff", "b", "org.freedesktop.login1.OperationInProgress", "Busy");
  EXPECT_FALSE(ShutdownSystem());
}

TEST(PowerActionsWithoutLogind, ActionsGiveFalseAndNothingIsPermitted) {
  test::TempDir dir;
  // The address names a socket in a fresh temporary folder that is never made, so no system bus
  // can be reached.
  const std::string address = "unix:path=" + (dir / "no-bus").string();
  const test::ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", address.c_str());
  EXPECT_FALSE(ShutdownSystem());
  EXPECT_FALSE(LockSystem());
  EXPECT_FALSE(StandbySystem());
  EXPECT_FALSE(IsPwrShutdownAllowed());
  EXPECT_FALSE(IsPwrHibernateAllowed());
}

}  // namespace
}  // namespace zorvat
