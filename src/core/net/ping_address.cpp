#include "core/net/ping_address.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "platform/icmp_echo.h"
#include "platform/ipv4_address.h"

namespace zorvat {
namespace {

// Told once per run: the cause does not change between calls, and a watch asks every second.
void TellUnavailable(const IcmpUnavailable& error) {
  static std::once_flag told;
  std::call_once(told, [&error] { std::fprintf(stderr, "zorvat: %s\n", error.what()); });
}

}  // namespace

int PingAddress(const std::string& host) { return PingAddress(host, std::stop_token()); }

int PingAddress(const std::string& host, std::stop_token stop) {
  const std::optional<Ipv4Address> address = ResolveIpv4(host);
  if (!address) return -1;
  std::unique_ptr<IcmpEchoSocket> socket;
  try {
    socket = OpenIcmpEchoSocket();
  } catch (const IcmpUnavailable& error) {
    TellUnavailable(error);
    return -1;
  }
  const auto roundTrip = socket->Echo(EchoRequest{*address}, std::move(stop));
  if (!roundTrip) return -1;
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(*roundTrip).count());
}

}  // namespace zorvat
