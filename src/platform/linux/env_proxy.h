#pragma once
// The HTTP proxy from the environment, as command-line tools take it: $http_proxy, else
// $HTTP_PROXY.

#include <string_view>

#include "platform/proxy_source.h"

namespace zorvat::linux_backend {

class EnvProxy final : public ProxySource {
 public:
  ProxyAddress HttpProxy() override;
};

// "[scheme://][user[:password]@]host[:port][/...]" to host and port; the port defaults to 80.
ProxyAddress ParseProxyUrl(std::string_view url);

}  // namespace zorvat::linux_backend
