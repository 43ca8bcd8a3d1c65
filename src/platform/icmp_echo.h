#pragma once
// One ICMP echo request and its answer, through a socket of the operating system: an
// unprivileged ICMP datagram socket where the system allows one to this process, else a raw
// socket where the process may open one.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>

#include "platform/ipv4_address.h"

namespace zorvat {

enum class IcmpSocketKind { Datagram, Raw };

// Neither kind of socket may be opened; the message says why for each kind tried.
class IcmpUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct EchoRequest {
  Ipv4Address to;
  std::size_t dataSize = 32;
  int timeToLive = 128;
  std::chrono::milliseconds timeout{5000};
};

class IcmpEchoSocket {
 public:
  virtual ~IcmpEchoSocket() = default;
  virtual IcmpSocketKind Kind() const = 0;
  // Sends one request and waits for its reply: the round trip, or nothing when no reply came
  // within the time-out, an error answered (unreachable, time exceeded and the like), the send
  // failed or `stop` was requested.
  virtual std::optional<std::chrono::steady_clock::duration> Echo(const EchoRequest& request,
                                                                  std::stop_token stop = {}) = 0;
};

// The datagram socket, else the raw one. Throws IcmpUnavailable when neither may be opened.
std::unique_ptr<IcmpEchoSocket> OpenIcmpEchoSocket();
// Only the kind asked for. Throws IcmpUnavailable with the system's reason.
std::unique_ptr<IcmpEchoSocket> OpenIcmpEchoSocket(IcmpSocketKind kind);

}  // namespace zorvat
