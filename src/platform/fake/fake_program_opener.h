/*
 * Every open or start call is appended, under one mutex, to a list that a test reads back in
 * order, and each call returns the single result chosen at construction.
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

  explicit FakeProgramOpener(bool result = true) : FResult(result) {}
  // An address has no parameters or folder, so both stay empty in its record.
  bool OpenAddress(const std::string& address) override { return Record({address, {}, {}}); }
  bool OpenFile(const std::string& file, const std::string& parameters, const std::string& folder) override {
    return Record({file, parameters, folder});
  }
  // Recorded exactly as OpenFile is, so the list does not show which of the two was called.
  bool StartProgram(const std::string& file, const std::string& parameters, const std::string& folder) override {
    return Record({file, parameters, folder});
  }
  // A copy taken under the lock, so a test can read it while other threads keep recording.
  std::vector<Opened> OpenedSoFar() const {
    const std::lock_guard lock(FMutex);
    return FOpened;
  }

 private:
  bool Record(Opened opened) {
    const std::lock_guard lock(FMutex);
    FOpened.push_back(std::move(opened));
    return FResult;
  }

  mutable std::mutex FMutex;
  bool FResult;
  std::vector<Opened> FOpened;
};

}  // namespace zorvat::fake
