// The free functions over installed backends: the recording fakes stand where the real
// service cannot show the rule (logind never refuses the privilege step itself).

#include "platform/backends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/settings/paths.h"
#include "core/system/power_actions.h"
#include "core/system/program_launch.h"
#include "core/system/system_proxy.h"
#include "fakes/fake_autostart.h"
#include "fakes/fake_display_power.h"
#include "fakes/fake_program_opener.h"
#include "fakes/fake_proxy_source.h"
#include "fakes/fake_session_power.h"
#include "fakes/fake_sleep_watch.h"

namespace zorvat {
namespace {

// Scopes nest: the inner backend answers while it is installed, the outer one answers again after
// the inner scope ends, and the default answers once both are gone.
TEST(Backends, AnInstalledBackendHoldsUntilItsScopeEnds) {
  fake::FakeDisplayPower outer(true);
  fake::FakeDisplayPower inner(false);
  {
    const ScopedBackend<DisplayPower> first(outer);
    {
      const ScopedBackend<DisplayPower> second(inner);
      // The inner fake, built with false, is the one answering, so MonitorOff reports failure.
      EXPECT_FALSE(MonitorOff());
    }
    EXPECT_TRUE(MonitorOff());
    EXPECT_TRUE(DisplayOn());
  }
  // Once both scopes are gone, InEffect returns the default backend object itself, not a copy of
  // it.
  EXPECT_EQ(&InEffect<DisplayPower>(), &DefaultBackend<DisplayPower>());
  // Each fake saw only the MonitorOff made while it was innermost, and DisplayOn reached only the
  // outer fake.
  EXPECT_EQ(inner.LowPowerCalls(), 1);
  EXPECT_EQ(outer.LowPowerCalls(), 1);
  EXPECT_EQ(outer.OnCalls(), 1);
}

TEST(Backends, SleepCallbacksRunOnlyWhileSubscribed) {
  fake::FakeSleepWatch watch;
  const ScopedBackend<SleepWatch> installed(watch);
  int slept = 0;
  int resumed = 0;
  auto subscription = WatchSleep({[&] { ++slept; }, [&] { ++resumed; }, {}});
  // The subscription identifies itself to the watch by the program's title.
  EXPECT_EQ(watch.Who(), GetAppTitle());
  watch.Sleep();
  watch.Resume();
  // Dropping the subscription detaches the callbacks, so the second Sleep leaves slept at 1.
  subscription.reset();
  watch.Sleep();
  EXPECT_EQ(slept, 1);
  EXPECT_EQ(resumed, 1);
}

TEST(Backends, LaunchStartupAndProxyReachTheirBackends) {
  fake::FakeProgramOpener opener;
  fake::FakeAutostart autostart;
  fake::FakeProxySource proxy({"127.0.0.1", "3128"});
  const ScopedBackend<ProgramOpener> a(opener);
  const ScopedBackend<Autostart> b(autostart);
  const ScopedBackend<ProxySource> c(proxy);

  EXPECT_TRUE(RunProgram("https://example.com/", "x"));
  // Only the address reaches the opener; the "x" shows up in neither of the two other recorded
  // fields.
  EXPECT_EQ(opener.OpenedSoFar(), (std::vector<fake::FakeProgramOpener::Opened>{{"https://example.com/", "", ""}}));
  SetStartupEntry("", false, false);
  // An empty path registers the running executable, and removal (third argument true) leaves no
  // program for the title.
  EXPECT_EQ(autostart.Program(GetAppTitle(), false), GetExePath());
  SetStartupEntry("", false, true);
  EXPECT_EQ(autostart.Program(GetAppTitle(), false), "");
  EXPECT_EQ(SystemProxy(), (ProxyAddress{"127.0.0.1", "3128"}));
}

}  // namespace
}  // namespace zorvat
