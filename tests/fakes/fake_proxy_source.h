#pragma once
// A system proxy set by the test.

#include <mutex>

#include "platform/proxy_source.h"

namespace zorvat::fake {

class FakeProxySource final : public ProxySource {
 public:
  explicit FakeProxySource(ProxyAddress address = {}) : address_(std::move(address)) {}
  ProxyAddress HttpProxy(const std::string& url) override {
    const std::lock_guard lock(mutex_);
    asked_ = url;
    return address_;
  }
  // The address of the last question.
  std::string Asked() {
    const std::lock_guard lock(mutex_);
    return asked_;
  }
  void Set(ProxyAddress address) {
    const std::lock_guard lock(mutex_);
    address_ = std::move(address);
  }

 private:
  std::mutex mutex_;
  ProxyAddress address_;
  std::string asked_;
};

}  // namespace zorvat::fake
