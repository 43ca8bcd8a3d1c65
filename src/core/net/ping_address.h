#pragma once
// PingAddress: is a host answering ICMP echo, and how fast.

#include <stop_token>
#include <string>

namespace zorvat {

// Resolves `host` (a name or a dotted IPv4 address) and sends it one echo request with 32 bytes
// of data and time-to-live 128. Returns the round trip in milliseconds (0 or more) when the
// reply comes within 5000 ms, else -1: the name does not resolve, nothing came, or the answer
// was an error (unreachable, time exceeded and the like). Blocks the calling thread; safe from
// any thread.
int PingAddress(const std::string& host);

// The same; -1 as soon as `stop` is requested.
int PingAddress(const std::string& host, std::stop_token stop);

}  // namespace zorvat
