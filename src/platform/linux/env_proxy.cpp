/*
 * Takes the HTTP proxy from environment variables. HttpProxy first checks the address's host
 * against $no_proxy, then picks the https or http variables and parses the first one set.
 * ParseProxyUrl removes the scheme, any path and any user part, and unwraps bracketed IPv6
 * literals.
 */
#include "platform/linux/env_proxy.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace zorvat::linux_backend {
namespace {

std::string_view Trim(std::string_view text) {
  // An all-blank string yields an empty view.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

ProxyAddress ParseProxyUrl(std::string_view url) {
  url = Trim(url);
  if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  // rfind, so an '@' within the user part does not cut into the host.
  if (const std::size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  if (url.empty()) return {};

  std::string_view host = url;
  std::string_view port;
  // "[::1]:8080" gives host ::1 and port 8080; "[::1]" with no colon after it gets port 80.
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
  // An empty port, as in "proxy:", also becomes 80.
  return {std::string(host), port.empty() ? std::string("80") : std::string(port)};
}

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  // Goes through unsigned char, because tolower on a negative char value is undefined.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The host of "scheme://[user@]host[:port]/...", in lower case, without the brackets of an
// IPv6 literal.
std::string UrlHost(std::string_view url) {
  if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (const std::size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  if (!url.empty() && url.front() == '[') return Lower(url.substr(1, url.find(']') - 1));
  return Lower(url.substr(0, url.find(':')));
}

const char* FirstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    // A variable holding only blanks counts as unset, so the next name is tried.
    if (value != nullptr && !Trim(value).empty()) return value;
  }
  return nullptr;
}

}  // namespace

bool GoesDirect(std::string_view host, std::string_view noProxy) {
  const std::string name = Lower(host);
  while (!noProxy.empty()) {
    // Entries end at a comma or a blank, so "a.com, b.org" yields an empty entry between them,
    // which is skipped below.
    const std::size_t comma = noProxy.find_first_of(", ");
    std::string entry = Lower(Trim(noProxy.substr(0, comma)));
    noProxy.remove_prefix(comma == std::string_view::npos ? noProxy.size() : comma + 1);
    if (entry == "*") return true;
    if (!entry.empty() && entry.front() == '[') entry = entry.substr(1, entry.find(']') - 1);
    else if (std::count(entry.begin(), entry.end(), ':') == 1) entry = entry.substr(0, entry.find(':'));
    if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    if (entry.empty()) continue;
    if (name == entry || (name.size() > entry.size() && name.ends_with("." + entry))) return true;
  }
  return false;
}

ProxyAddress EnvProxy::HttpProxy(const std::string& url) {
  if (const char* noProxy = FirstSet({"no_proxy", "NO_PROXY"}); noProxy != nullptr && GoesDirect(UrlHost(url), noProxy)) {
    return {};
  }
  // A case-insensitive scheme test on the first eight characters. An https address falls back to
  // the http variables.
  const bool secure = Lower(url.substr(0, std::min(url.size(), std::size_t{8}))) == "https://";
  const char* proxy = secure ? FirstSet({"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"})
                             : FirstSet({"http_proxy", "HTTP_PROXY"});
  return proxy != nullptr ? ParseProxyUrl(proxy) : ProxyAddress{};
}

}  // namespace zorvat::linux_backend
