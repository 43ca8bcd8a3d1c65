#pragma once
// A release's archive as the packager makes it: the files of an install prefix packed with tar
// and gzip.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/temp_dir.h"

namespace zorvat::test {

// Packs `files` (paths under the prefix and their contents) from the new folder `tree`; the
// launcher bin/zorvat is made executable. Random bytes of its own keep the archive past 1000
// bytes once compressed. Empty when tar failed.
inline std::string ReleaseArchive(const std::filesystem::path& tree, const std::map<std::string, std::string>& files) {
  namespace fs = std::filesystem;
  for (const auto& [path, content] : files) {
    fs::create_directories((tree / path).parent_path());
    WriteFile(tree / path, content);
  }
  if (fs::exists(tree / "bin" / "zorvat")) {
    fs::permissions(tree / "bin" / "zorvat", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
  }
  std::string noise(3000, '\0');
  std::ifstream("/dev/urandom", std::ios::binary).read(noise.data(), static_cast<std::streamsize>(noise.size()));
  fs::create_directories(tree / "share" / "doc" / "zorvat");
  WriteFile(tree / "share" / "doc" / "zorvat" / "noise", noise);
  const fs::path archive = tree.string() + ".tar.gz";
  if (std::system(("tar -czf '" + archive.string() + "' -C '" + tree.string() + "' .").c_str()) != 0) return {};
  return ReadFile(archive);
}

}  // namespace zorvat::test
