// ICMP echo against loopback and network namespaces the test makes: no other address is ever
// asked. Both kinds of socket are used, each where the system allows it.

#include "core/net/ping_address.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform/icmp_echo.h"
#include "support/network_namespace.h"

namespace zorvat {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class PingAddressTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    ns = std::make_unique<test::NetworkNamespace>();
  }

  std::unique_ptr<test::NetworkNamespace> ns;
};

// This thread gives up the right to raw sockets; other threads keep theirs.
void DropRawSockets() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
  data[CAP_NET_RAW / 32].effective &= ~(1U << (CAP_NET_RAW % 32));
  ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
}

TEST_F(PingAddressTest, AnswersFromLoopbackAndTheNamespaceSilenceWhenItsLinkIsDown) {
  EXPECT_GE(PingAddress("127.0.0.1"), 0);
  EXPECT_GE(PingAddress("localhost"), 0);
  const auto start = Clock::now();
  const int roundTrip = PingAddress(ns->Address());
  std::printf("echo round trip to the namespace: %d ms (%.3f ms measured around the call)\n", roundTrip,
              std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  EXPECT_GE(roundTrip, 0);

  ns->SetLinkUp(false);
  const auto silent = Clock::now();
  EXPECT_EQ(PingAddress(ns->Address()), -1);
  const auto waited = Clock::now() - silent;
  std::printf("-1 for a silent address after %.0f ms\n", std::chrono::duration<double, std::milli>(waited).count());
  EXPECT_LT(waited, 6s);
  EXPECT_EQ(PingAddress(""), -1);
}

TEST_F(PingAddressTest, AnUnresolvableNameIsMinusOne) {
  // Inside the namespace the resolver reaches no server outside it.
  ns->Run([] { EXPECT_EQ(PingAddress("modem.zorvat-test.invalid"), -1); });
}

TEST_F(PingAddressTest, EachKindOfSocketWhereTheSystemAllowsIt) {
  // The raw socket, as root may open one.
  const auto raw = OpenIcmpEchoSocket(IcmpSocketKind::Raw);
  EXPECT_TRUE(raw->Echo(EchoRequest{*ResolveIpv4(ns->Address())}).has_value());
  EXPECT_TRUE(raw->Echo(EchoRequest{*ResolveIpv4("127.0.0.1")}).has_value());

  // A new namespace starts with ping_group_range "1 0": no datagram socket for any group.
  ns->Run([] {
    try {
      OpenIcmpEchoSocket(IcmpSocketKind::Datagram);
      ADD_FAILURE() << "a datagram socket opened against ping_group_range";
    } catch (const IcmpUnavailable& e) {
      EXPECT_NE(std::string(e.what()).find("ping_group_range"), std::string::npos) << e.what();
    }
  });
  ns->Sysctl("net.ipv4.ping_group_range", "0 0");
  ns->Run([] {
    const auto datagram = OpenIcmpEchoSocket(IcmpSocketKind::Datagram);
    EXPECT_EQ(datagram->Kind(), IcmpSocketKind::Datagram);
    EXPECT_TRUE(datagram->Echo(EchoRequest{*ResolveIpv4("127.0.0.1")}).has_value());
    // The datagram socket is the first choice, so a process without raw sockets echoes too.
    DropRawSockets();
    EXPECT_EQ(OpenIcmpEchoSocket()->Kind(), IcmpSocketKind::Datagram);
    EXPECT_GE(PingAddress("127.0.0.1"), 0);
  });
}

TEST_F(PingAddressTest, NeitherSocketAllowedIsMinusOneWithTheReason) {
  ns->Run([] {
    DropRawSockets();
    try {
      OpenIcmpEchoSocket();
      ADD_FAILURE() << "an ICMP socket opened without the right to either kind";
    } catch (const IcmpUnavailable& e) {
      const std::string why = e.what();
      EXPECT_NE(why.find("ping_group_range"), std::string::npos) << why;
      EXPECT_NE(why.find("CAP_NET_RAW"), std::string::npos) << why;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(PingAddress("127.0.0.1"), -1);
    EXPECT_EQ(PingAddress("127.0.0.1"), -1);
    const std::string log = testing::internal::GetCapturedStderr();
    // One line for the run, however often it is asked.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("ICMP echo is not possible"), std::string::npos) << log;
  });
}

TEST_F(PingAddressTest, AStopEndsTheWaitForASilentAddress) {
  ns->SetLinkUp(false);
  std::stop_source stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(200ms);
    stop.request_stop();
  });
  const auto start = Clock::now();
  EXPECT_EQ(PingAddress(ns->Address(), stop.get_token()), -1);
  stopper.join();
  EXPECT_LT(Clock::now() - start, 2s);
}

}  // namespace
}  // namespace zorvat
