// Suspend and resume notifications from python-dbusmock's logind on a private system bus.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "core/error.h"
#include "core/settings/paths.h"
#include "core/system/power_actions.h"
#include "support/private_bus.h"

namespace zorvat {
namespace {

// Generous: the test fails instead of hanging when a notification never comes.
constexpr auto kPatience = std::chrono::seconds(30);

class SleepWatchTest : public ::testing::Test {
 protected:
  bool HoldsOurLock(const std::string& what = "sleep") {
    for (const test::Inhibitor& inhibitor : logind_.Inhibitors()) {
      if (inhibitor.what == what && inhibitor.mode == "delay" && inhibitor.who == GetAppTitle()) return true;
    }
    return false;
  }

  // logind notices a released lock only when its end of the descriptor hangs up.
  bool EventuallyHoldsOurLock(bool expected, const std::string& what = "sleep") {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (HoldsOurLock(what) != expected) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  test::PrivateSystemBus bus_;
  test::LogindMock logind_;
};

TEST_F(SleepWatchTest, BeforeSleepRunsWhileTheDelayLockIsHeldAndAfterResumeTakesItAgain) {
  std::promise<bool> lockedDuringCallback;
  std::promise<void> resumed;
  const auto subscription = WatchSleep({
      [&] { lockedDuringCallback.set_value(HoldsOurLock()); },
      [&] { resumed.set_value(); },
      {},
  });
  EXPECT_TRUE(HoldsOurLock());

  logind_.EmitPrepareForSleep(true);
  auto before = lockedDuringCallback.get_future();
  ASSERT_EQ(before.wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(before.get());
  EXPECT_TRUE(EventuallyHoldsOurLock(false)) << "the lock was not released after the callback";

  logind_.EmitPrepareForSleep(false);
  auto after = resumed.get_future();
  ASSERT_EQ(after.wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(EventuallyHoldsOurLock(true)) << "no new lock after the resume";
}

TEST_F(SleepWatchTest, AFailingCallbackStillReleasesTheLock) {
  std::promise<void> called;
  const auto subscription = WatchSleep({[&] {
                                          called.set_value();
                                          throw Error("the wake timer could not be armed");
                                        },
                                        {},
                                        {}});
  logind_.EmitPrepareForSleep(true);
  ASSERT_EQ(called.get_future().wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(EventuallyHoldsOurLock(false));
}

TEST_F(SleepWatchTest, EndingTheSubscriptionReleasesTheLock) {
  auto subscription = WatchSleep({});
  EXPECT_TRUE(HoldsOurLock());
  subscription.reset();
  EXPECT_TRUE(EventuallyHoldsOurLock(false));
}

TEST_F(SleepWatchTest, AShutdownIsToldAndWaitsUntilTheSubscriptionEnds) {
  std::promise<void> told;
  auto subscription = WatchSleep({{}, {}, [&] { told.set_value(); }});
  EXPECT_TRUE(HoldsOurLock("shutdown"));
  logind_.EmitPrepareForShutdown(false);  // a shutdown called off is no news
  logind_.EmitPrepareForShutdown(true);
  ASSERT_EQ(told.get_future().wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(HoldsOurLock("shutdown"));
  subscription.reset();
  EXPECT_TRUE(EventuallyHoldsOurLock(false, "shutdown"));
}

TEST(SleepWatchWithoutBus, SubscribingRaises) {
  test::TempDir dir;
  const std::string address = "unix:path=" + (dir / "no-bus").string();
  const test::ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", address.c_str());
  EXPECT_THROW(WatchSleep({}), Error);
}

}  // namespace
}  // namespace zorvat
