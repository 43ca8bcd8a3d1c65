#pragma once
// The HTTP proxy of the desktop's settings as libproxy reads them (the desktop's own settings,
// a proxy auto-configuration script, the environment); where it names none, or cannot be
// asked, the environment's $http_proxy as command-line tools take it.

#include <mutex>

#include "platform/proxy_source.h"

namespace zorvat::linux_backend {

class DesktopProxy final : public ProxySource {
 public:
  ProxyAddress HttpProxy() override;

 private:
  std::mutex FMutex;  // one question at a time to the library's factory
};

}  // namespace zorvat::linux_backend
