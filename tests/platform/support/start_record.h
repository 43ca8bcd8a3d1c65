#pragma once
// Small programs that record how they were started, for tests of code that starts programs
// detached and does not wait for them.

#include <filesystem>
#include <string>
#include <vector>

namespace zorvat::test {

struct Started {
  std::string program;  // its argv[0]
  std::string folder;   // its working folder, symbolic links resolved
  std::vector<std::string> arguments;
};

class StartRecord {
 public:
  // Every recorder made here writes to `record` (through $ZORVAT_RECORD, which it sets).
  explicit StartRecord(std::filesystem::path record);
  ~StartRecord();
  StartRecord(const StartRecord&) = delete;
  StartRecord& operator=(const StartRecord&) = delete;

  // An executable shell script at `path` (folders created) that uses built-ins only, so it
  // runs whatever $PATH holds.
  static void MakeRecorder(const std::filesystem::path& path);
  // Waits for the next recorder to finish and takes its record; after a generous while it
  // fails the test instead of hanging it.
  Started Wait();
  bool Empty() const;

 private:
  std::filesystem::path record_;
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace zorvat::test
