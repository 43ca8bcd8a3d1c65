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
    const std::lock_guard lock(FMutex);
    FEntries[{name, once}] = program;
    return true;
  }
  bool Unregister(const std::string& name, bool once) override {
    const std::lock_guard lock(FMutex);
    FEntries.erase({name, once});
    return true;
  }
  // The registered program of entry (name, once); empty when there is none.
  std::string Program(const std::string& name, bool once) const {
    const std::lock_guard lock(FMutex);
    const auto entry = FEntries.find({name, once});
    return entry != FEntries.end() ? entry->second : std::string();
  }

 private:
  mutable std::mutex FMutex;
  std::map<std::pair<std::string, bool>, std::string> FEntries;
};

}  // namespace zorvat::fake
