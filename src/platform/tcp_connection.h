#pragma once
// A plain outgoing TCP connection that only sends.

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string_view>

#include "platform/ipv4_address.h"

namespace zorvat {

// A connection could not be made, or a send failed; the message names the address, the port
// and the system's reason.
class TcpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TcpConnection {
 public:
  // Closes the connection; what the peer sent is thrown away unread.
  virtual ~TcpConnection() = default;
  // Sends every byte; throws TcpError when the connection fails.
  virtual void Send(std::string_view bytes) = 0;
};

// Connects to `port` of `address`, giving up after `timeout` (the system's own can be minutes)
// or as soon as `stop` is requested. Throws TcpError when refused, unreachable, timed out or
// stopped.
std::unique_ptr<TcpConnection> ConnectTcp(const Ipv4Address& address, std::uint16_t port,
                                          std::chrono::milliseconds timeout, const std::stop_token& stop = {});

}  // namespace zorvat
