#include "platform/linux/env_proxy.h"

#include <cstdlib>
#include <string>

namespace zorvat::linux_backend {
namespace {

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

ProxyAddress ParseProxyUrl(std::string_view url) {
  url = Trim(url);
  if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (const std::size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  if (url.empty()) return {};

  std::string_view host = url;
  std::string_view port;
  if (url.front() == '[') {  // an IPv6 literal
    const std::size_t close = url.find(']');
    if (close == std::string_view::npos) return {};
    host = url.substr(1, close - 1);
    if (close + 1 < url.size() && url[close + 1] == ':') port = url.substr(close + 2);
  } else if (const std::size_t colon = url.find(':'); colon != std::string_view::npos) {
    host = url.substr(0, colon);
    port = url.substr(colon + 1);
  }
  if (host.empty()) return {};
  return {std::string(host), port.empty() ? std::string("80") : std::string(port)};
}

ProxyAddress EnvProxy::HttpProxy() {
  for (const char* name : {"http_proxy", "HTTP_PROXY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && !Trim(value).empty()) return ParseProxyUrl(value);
  }
  return {};
}

}  // namespace zorvat::linux_backend
