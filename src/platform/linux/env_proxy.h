#pragma once
// The HTTP proxy from the environment, as command-line tools take it: $http_proxy, else
// $HTTP_PROXY ($https_proxy first for an https address), none for a host that $no_proxy names.

#include <string>
#include <string_view>

#include "platform/proxy_source.h"

namespace zorvat::linux_backend {

class EnvProxy final : public ProxySource {
 public:
  ProxyAddress HttpProxy(const std::string& url) override;
};

// "[scheme://][user[:password]@]host[:port][/...]" to host and port; the port defaults to 80.
ProxyAddress ParseProxyUrl(std::string_view url);

// Whether a $no_proxy list (names separated by commas or blanks, each with an optional port
// and leading dot; "*" for all) sends `host` direct: a name matches itself and its subdomains.
bool GoesDirect(std::string_view host, std::string_view noProxy);

}  // namespace zorvat::linux_backend
