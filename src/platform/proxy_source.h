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
  // The proxy for a request to `url` (the settings may send some addresses direct, or choose
  // the proxy by the address): host and port, both empty when the request goes direct.
  virtual ProxyAddress HttpProxy(const std::string& url) = 0;
};

}  // namespace zorvat
