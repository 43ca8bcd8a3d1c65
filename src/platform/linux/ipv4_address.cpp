/*
 * Converts Ipv4Address values, held in host byte order, to dotted text, and resolves a name to the
 * first IPv4 address the resolver returns.
 */
#include "platform/ipv4_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

namespace zorvat {

std::string Ipv4Address::ToString() const {
  in_addr address{};
  address.s_addr = htonl(value);
  char text[INET_ADDRSTRLEN] = {};
  return ::inet_ntop(AF_INET, &address, text, sizeof text) != nullptr ? std::string(text) : std::string();
}

std::optional<Ipv4Address> ResolveIpv4(const std::string& host) {
  if (host.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // A socket type is given so that each address is listed once rather than once per socket type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  // Frees the list on return, after the first address has been copied out.
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  return Ipv4Address{ntohl(address->sin_addr.s_addr)};
}

}  // namespace zorvat
