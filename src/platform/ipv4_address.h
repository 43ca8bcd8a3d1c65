#pragma once
// IPv4 addresses and the resolution of a host name (or dotted address) to one.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace zorvat {

// An IPv4 address in host byte order.
struct Ipv4Address {
  std::uint32_t value = 0;

  // Dotted form, "192.168.1.1".
  std::string ToString() const;
  auto operator<=>(const Ipv4Address&) const = default;
};

// The first IPv4 address of `host`: a dotted address as it is, a name through the system's
// resolver (hosts file, DNS). Nothing when it cannot be resolved.
std::optional<Ipv4Address> ResolveIpv4(const std::string& host);

}  // namespace zorvat
