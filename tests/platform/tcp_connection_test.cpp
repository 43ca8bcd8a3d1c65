// The telnet exchange's TCP client on loopback.

#include "platform/tcp_connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/linux/unique_fd.h"

namespace zorvat {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using linux_backend::UniqueFd;

const Ipv4Address kLoopback{0x7f000001};

// A listener on a free loopback port that never accepts; its port.
std::uint16_t Listen(const UniqueFd& listener, int backlog) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(kLoopback.value);
  socklen_t size = sizeof at;
  EXPECT_EQ(::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
  EXPECT_EQ(::listen(listener.Get(), backlog), 0);
  EXPECT_EQ(::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&at), &size), 0);
  return ntohs(at.sin_port);
}

TEST(TcpConnection, ARefusedConnectionSaysWhereAndWhy) {
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const std::uint16_t port = Listen(listener, 1);
  // Closed: nothing listens on the port any more.
  listener.Reset();
  try {
    ConnectTcp(kLoopback, port, 5000ms);
    ADD_FAILURE() << "connected to a closed port";
  } catch (const TcpError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << what;
    EXPECT_NE(what.find("refused"), std::string::npos) << what;
  }
}

TEST(TcpConnection, AConnectNobodyAnswersEndsAfterItsTimeOut) {
  // A full accept queue: the system drops further SYNs, as a modem that has gone away does.
  const UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const std::uint16_t port = Listen(listener, 0);
  std::vector<std::unique_ptr<TcpConnection>> queued;
  const auto start = Clock::now();
  try {
    for (int i = 0; i < 8; ++i) queued.push_back(ConnectTcp(kLoopback, port, 5000ms));
    ADD_FAILURE() << "every connect went through";
  } catch (const TcpError& e) {
    EXPECT_NE(std::string(e.what()).find("timed out"), std::string::npos) << e.what();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("a connect nobody answered gave up after %.2f s\n", seconds);
  EXPECT_LT(Clock::now() - start, 6s);
}

TEST(TcpConnection, AStopEndsAConnectNobodyAnswers) {
  const UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const std::uint16_t port = Listen(listener, 0);
  std::stop_source stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(300ms);
    stop.request_stop();
  });
  std::vector<std::unique_ptr<TcpConnection>> queued;
  const auto start = Clock::now();
  try {
    for (int i = 0; i < 8; ++i) queued.push_back(ConnectTcp(kLoopback, port, 5000ms, stop.get_token()));
    ADD_FAILURE() << "every connect went through";
  } catch (const TcpError& e) {
    EXPECT_NE(std::string(e.what()).find("canceled"), std::string::npos) << e.what();
  }
  const auto took = Clock::now() - start;
  stopper.join();
  // Before its time-out could have run out.
  EXPECT_LT(took, 4s);
  // A stop already requested connects to nothing.
  EXPECT_THROW(ConnectTcp(kLoopback, port, 5000ms, stop.get_token()), TcpError);
}

}  // namespace
}  // namespace zorvat
