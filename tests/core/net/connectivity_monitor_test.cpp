// The watch of the modem's address against a namespace the test makes, its link taken down and
// up again; the notifications come through a UI thread the test runs.

#include "core/net/connectivity_monitor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "fakes/queued_main_thread.h"
#include "support/network_namespace.h"

namespace zorvat {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ConnectivityMonitorTest : public testing::Test {
 protected:
  void SetUp() override {
    // Skips unless running as root; `ns` is made only after this check, so a skipped test never
    // builds a namespace.
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    ns = std::make_unique<test::NetworkNamespace>();
  }

  // The callbacks hold a reference to `told`, so the vector must outlive the monitor; the tests
  // declare it first, so it is destroyed last.
  std::unique_ptr<ConnectivityMonitor> Watch(const std::string& host, std::vector<std::string>& told) {
    auto monitor = std::make_unique<ConnectivityMonitor>(mainThread);
    monitor->Host = host;
    monitor->OnConnected = [&told] { told.push_back("CONNECTED"); };
    monitor->OnDisconnected = [&told] { told.push_back("DISCONNECTED"); };
    monitor->Start();
    return monitor;
  }

  // Runs the UI thread's share until `told` has `count` entries; how long that took.
  Clock::duration RunUntil(const std::vector<std::string>& told, std::size_t count, Clock::duration limit) {
    const auto start = Clock::now();
    while (told.size() < count && Clock::now() - start < limit) {
      mainThread.RunPending();
      std::this_thread::sleep_for(10ms);
    }
    return Clock::now() - start;
  }

  static double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

  QueuedMainThread mainThread;
  std::unique_ptr<test::NetworkNamespace> ns;
};

TEST_F(ConnectivityMonitorTest, TellsOnlyChangesAndNothingForAnAddressThatNeverAnswered) {
  std::vector<std::string> modem;
  std::vector<std::string> silent;
  // `modem` watches the namespace's answering address, and `silent` watches one that nothing
  // answers.
  const auto modemWatch = Watch(ns->Address(), modem);
  const auto silentWatch = Watch(ns->VacantAddress(), silent);

  const Clock::duration connected = RunUntil(modem, 1, 3s);
  std::printf("CONNECTED after %.2f s\n", Seconds(connected));
  EXPECT_EQ(modem, std::vector<std::string>{"CONNECTED"});
  // Answering for a while: nothing more is told.
  RunUntil(modem, 2, 2500ms);
  EXPECT_EQ(modem.size(), 1u);

  ns->SetLinkUp(false);
  const Clock::duration disconnected = RunUntil(modem, 2, 8s);
  std::printf("DISCONNECTED %.2f s after the link went down\n", Seconds(disconnected));
  // A loss must be noticed within seven seconds of the link going down.
  EXPECT_LT(disconnected, 7s);
  ns->SetLinkUp(true);
  const Clock::duration back = RunUntil(modem, 3, 8s);
  std::printf("CONNECTED again %.2f s after the link came up\n", Seconds(back));
  EXPECT_EQ(modem, (std::vector<std::string>{"CONNECTED", "DISCONNECTED", "CONNECTED"}));
  // An address that never answered is never reported, not even as disconnected.
  EXPECT_EQ(silent, std::vector<std::string>{});
}

TEST_F(ConnectivityMonitorTest, EndsPromptlyWhileAnEchoWaitsAndDropsWhatItHadNotTold) {
  // The link is down from the start, so the monitor is still waiting on an echo when it is
  // destroyed.
  ns->SetLinkUp(false);
  std::vector<std::string> told;
  auto monitor = Watch(ns->Address(), told);
  std::this_thread::sleep_for(300ms);
  const auto start = Clock::now();
  monitor.reset();
  // Destruction must return within a second.
  EXPECT_LT(Clock::now() - start, 1s);
  mainThread.RunPending();
  // Running the UI thread afterwards must add nothing to `told`.
  EXPECT_EQ(told, std::vector<std::string>{});
}

}  // namespace
}  // namespace zorvat
