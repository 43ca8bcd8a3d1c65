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
  explicit SmallDisk(std::filesystem::path at) : at_(std::move(at)) {
    std::filesystem::create_directories(at_);
    mounted_ = ::geteuid() == 0 &&
               test::RunToEnd({"mount", "-t", "tmpfs", "-o", "size=512k,mode=700", "tmpfs", at_.string()}) == 0;
  }
  ~SmallDisk() {
    if (mounted_) test::RunToEnd({"umount", "-l", at_.string()});
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::filesystem::path& Path() const { return at_; }
  // Takes every byte left, in one file.
  void Fill() {
    std::ofstream filler(at_ / "filler", std::ios::binary);
    const std::string block(4096, '\0');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  void Free() { std::filesystem::remove(at_ / "filler"); }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

}  // namespace zorvat::test
