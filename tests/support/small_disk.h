#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/child_process.h"

namespace zorvat::test {

// A file system of half a megabyte mounted for the test (root only), gone with it: a disk that
// can be filled to the last byte.
class SmallDisk {
 public:
  explicit SmallDisk(std::filesystem::path at) : FAt(std::move(at)) {
    std::filesystem::create_directories(FAt);
    FMounted = ::geteuid() == 0 &&
               test::RunToEnd({"mount", "-t", "tmpfs", "-o", "size=512k,mode=700", "tmpfs", FAt.string()}) == 0;
  }
  ~SmallDisk() {
    if (FMounted) test::RunToEnd({"umount", "-l", FAt.string()});
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return FMounted; }
  const std::filesystem::path& Path() const { return FAt; }
  // Takes every byte left, in one file.
  void Fill() {
    std::ofstream filler(FAt / "filler", std::ios::binary);
    const std::string block(4096, '\0');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  void Free() { std::filesystem::remove(FAt / "filler"); }

 private:
  std::filesystem::path FAt;
  bool FMounted = false;
};

}  // namespace zorvat::test
