#pragma once
// Where a secret stands in the clear: a check that a password went nowhere but into the
// secret store looks at every file the program may have written, not at the one it expects.

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace zorvat::test {

// The regular files under `places` (files, or folders searched through) whose bytes hold
// `text` as it is.
inline std::vector<std::string> FilesHolding(std::initializer_list<std::filesystem::path> places,
                                             std::string_view text) {
  std::vector<std::string> holding;
  const auto check = [&](const std::filesystem::path& file) {
    if (ReadFile(file).find(text) != std::string::npos) holding.push_back(file.string());
  };
  for (const std::filesystem::path& place : places) {
    if (std::filesystem::is_regular_file(place)) check(place);
    if (!std::filesystem::is_directory(place)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(place)) {
      if (entry.is_regular_file()) check(entry.path());
    }
  }
  return holding;
}

}  // namespace zorvat::test
