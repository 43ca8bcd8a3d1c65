/*
 * Each of the three calls becomes an Opened record appended under one mutex and answers the fixed
 * result_, so a test compares the calls with OpenedSoFar in order.
 */
#pragma once
// Records what would be started or opened instead of starting it.

#include <mutex>
#include <string>
#include <vector>

#include "platform/program_opener.h"

namespace zorvat::fake {

class FakeProgramOpener final : public ProgramOpener {
 public:
  struct Opened {
    std::string target;  // the web address or the file
    std::string parameters;
    std::string folder;
    bool operator==(const Opened&) const = default;
  };

  explicit FakeProgramOpener(bool result = true) : result_(result) {}
  // An address has no parameters or folder, so both stay empty in its record.
  bool OpenAddress(const std::string& address) override { return Record({address, {}, {}}); }
  bool OpenFile(const std::string& file, const std::string& parameters, const std::string& folder) override {
    return Record({file, parameters, folder});
  }
  bool StartProgram(const std::string& file, const std::string& parameters, const std::string& folder) override {
    return Record({file, parameters, folder});
  }
  // Returns a copy taken under the lock, so the caller can compare it while other threads keep
  // recording.
  std::vector<Opened> OpenedSoFar() const {
    const std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  bool Record(Opened opened) {
    const std::lock_guard lock(mutex_);
    opened_.push_back(std::move(opened));
    return result_;
  }

  mutable std::mutex mutex_;
  bool result_;
  std::vector<Opened> opened_;
};

}  // namespace zorvat::fake
