#include "platform/linux/desktop_proxy.h"

#include <proxy.h>

#include <memory>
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

}  // namespace

ProxyAddress DesktopProxy::HttpProxy() {
  ProxyAddress found;
  {
    const std::lock_guard lock(FMutex);
    if (pxProxyFactory* const factory = Factory()) {
      // A web address of no one's: the settings' answer for the web at large.
      const std::unique_ptr<char*, ProxiesDeleter> proxies(px_proxy_factory_get_proxies(factory, "http://zorvat.invalid/"));
      found = FirstHttpProxy(proxies.get());
    }
  }
  if (!found.host.empty()) return found;
  return EnvProxy().HttpProxy();
}

}  // namespace zorvat::linux_backend
