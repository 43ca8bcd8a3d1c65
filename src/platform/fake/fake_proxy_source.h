#pragma once
// A system proxy set by the test.

#include <mutex>

#include "platform/proxy_source.h"

namespace zorvat::fake {

class FakeProxySource final : public ProxySource {
 public:
  explicit FakeProxySource(ProxyAddress address = {}) : FAddress(std::move(address)) {}
  ProxyAddress HttpProxy(const std::string& url) override {
    const std::lock_guard lock(FMutex);
    FAsked = url;
    return FAddress;
  }
  // The address of the last question.
  std::string Asked() {
    const std::lock_guard lock(FMutex);
    return FAsked;
  }
  void Set(ProxyAddress address) {
    const std::lock_guard lock(FMutex);
    FAddress = std::move(address);
  }

 private:
  std::mutex FMutex;
  ProxyAddress FAddress;
  std::string FAsked;
};

}  // namespace zorvat::fake
