#pragma once
// Keeps start-at-log-in entries in memory instead of in the desktop's folders.

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/autostart.h"

namespace zorvat::fake {

class FakeAutostart final : public Autostart {
 public:
  bool Register(const std::string& name, const std::string& program, bool once) override {
    const std::lock_guard lock(mutex_);
    entries_[{name, once}] = program;
    return true;
  }
  bool Unregister(const std::string& name, bool once) override {
    const std::lock_guard lock(mutex_);
    entries_.erase({name, once});
    return true;
  }
  // The registered program of entry (name, once); empty when there is none.
  std::string Program(const std::string& name, bool once) const {
    const std::lock_guard lock(mutex_);
    const auto entry = entries_.find({name, once});
    return entry != entries_.end() ? entry->second : std::string();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, bool>, std::string> entries_;
};

}  // namespace zorvat::fake
