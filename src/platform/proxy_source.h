#pragma once
// The HTTP proxy the system tells programs to use.

#include <string>

namespace zorvat {

struct ProxyAddress {
  std::string host;
  std::string port;

  bool operator==(const ProxyAddress&) const = default;
};

class ProxySource {
 public:
  virtual ~ProxySource() = default;
  // Host and port, both empty when no proxy is set.
  virtual ProxyAddress HttpProxy() = 0;
};

}  // namespace zorvat
