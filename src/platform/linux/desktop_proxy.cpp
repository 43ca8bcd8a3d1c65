#include "platform/linux/desktop_proxy.h"

#include <proxy.h>

#include <memory>
#include <optional>
#include <string_view>

#include "platform/linux/env_proxy.h"

namespace zorvat::linux_backend {
namespace {

struct FactoryDeleter {
  void operator()(pxProxyFactory* factory) const { px_proxy_factory_free(factory); }
};
struct ProxiesDeleter {
  void operator()(char** proxies) const { px_proxy_factory_free_proxies(proxies); }
};

// Made once: it loads the library's modules for the desktop.
pxProxyFactory* Factory() {
  static const std::unique_ptr<pxProxyFactory, FactoryDeleter> factory(px_proxy_factory_new());
  return factory.get();
}

// The first HTTP proxy of the answer; none when the first way out is direct.
ProxyAddress FirstHttpProxy(char** proxies) {
  for (; proxies != nullptr && *proxies != nullptr; ++proxies) {
    const std::string_view proxy = *proxies;
    if (proxy.rfind("direct://", 0) == 0) return {};
    if (proxy.rfind("http://", 0) == 0) return ParseProxyUrl(proxy);
  }
  return {};
}

// An address of no one's: the settings' answer for every address that no rule singles out.
constexpr char kAnyAddress[] = "http://zorvat.invalid/";

}  // namespace

std::optional<ProxyAddress> DesktopProxy::Ask(const std::string& url) {
  const std::lock_guard lock(mutex_);
  pxProxyFactory* const factory = Factory();
  if (factory == nullptr) return std::nullopt;
  const std::unique_ptr<char*, ProxiesDeleter> proxies(px_proxy_factory_get_proxies(factory, url.c_str()));
  if (!proxies) return std::nullopt;
  return FirstHttpProxy(proxies.get());
}

ProxyAddress DesktopProxy::HttpProxy(const std::string& url) {
  const std::optional<ProxyAddress> forThis = Ask(url);
  if (forThis && !forThis->host.empty()) return *forThis;
  // Direct for this address. Settings that send every address direct name no proxy at all, and
  // the environment's is then the fall-back; settings that send only this one direct (an
  // exception, a rule of the configuration script) are obeyed.
  if (forThis && url != kAnyAddress) {
    const std::optional<ProxyAddress> forAny = Ask(kAnyAddress);
    if (forAny && !forAny->host.empty()) return {};
  }
  return EnvProxy().HttpProxy(url);
}

}  // namespace zorvat::linux_backend
