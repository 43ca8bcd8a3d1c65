#include "platform/support/start_record.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "support/temp_dir.h"

namespace zorvat::test {
namespace {

namespace fs = std::filesystem;

// NUL-separated: argv[0], the working folder, each argument and an end mark, so a reader can
// tell a finished record from one being written.
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "{ printf '%s\\0' \"$0\" \"$(pwd -P)\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done;"
    " printf '%s\\0' '<end>'; } > \"$ZORVAT_RECORD\"\n";
constexpr std::string_view kEndMark{"<end>\0", 6};

}  // namespace

StartRecord::StartRecord(fs::path record) : record_(std::move(record)) {
  if (const char* old = std::getenv("ZORVAT_RECORD")) old_ = old, hadOld_ = true;
  ::setenv("ZORVAT_RECORD", record_.c_str(), 1);
}

StartRecord::~StartRecord() { hadOld_ ? ::setenv("ZORVAT_RECORD", old_.c_str(), 1) : ::unsetenv("ZORVAT_RECORD"); }

void StartRecord::MakeRecorder(const fs::path& path) {
  fs::create_directories(path.parent_path());
  WriteFile(path, kRecorder);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

Started StartRecord::Wait() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string text;
  while (!(text = ReadFile(record_)).ends_with(kEndMark)) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "nothing was started";
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  fs::remove(record_);
  std::vector<std::string> fields;
  for (std::size_t start = 0, end = 0; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    fields.push_back(text.substr(start, end - start));
  }
  return {fields[0], fields[1], std::vector<std::string>(fields.begin() + 2, fields.end() - 1)};
}

bool StartRecord::Empty() const { return !fs::exists(record_); }

}  // namespace zorvat::test
