#pragma once
// The HTTP proxy of the desktop's settings as libproxy reads them (the desktop's own settings,
// a proxy auto-configuration script, the environment), asked for the request's own address;
// where the settings name no proxy at all, or cannot be asked, the environment's as
// command-line tools take it.

#include <mutex>
#include <optional>
#include <string>

#include "platform/proxy_source.h"

namespace zorvat::linux_backend {

class DesktopProxy final : public ProxySource {
 public:
  ProxyAddress HttpProxy(const std::string& url) override;

 private:
  // The settings' proxy for `url`, empty for direct; nothing when the library cannot answer.
  std::optional<ProxyAddress> Ask(const std::string& url);

  std::mutex mutex_;  // one question at a time to the library's factory
};

}  // namespace zorvat::linux_backend
