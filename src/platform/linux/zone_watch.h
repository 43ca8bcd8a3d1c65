#pragma once
// Tells when the file the C library reads the local time zone from changes: the link is pointed
// at another zone (the user chose one), or the zone's own file is replaced (its rules were
// updated).

#include <string>
#include <utility>
#include <vector>

#include "platform/linux/unique_fd.h"

namespace zorvat::linux_backend {

class ZoneWatch {
 public:
  // Watches `localtime` (a link or a file) and the file it leads to. Without an inotify
  // instance (the user's limit reached) nothing is watched and Fd() is -1.
  explicit ZoneWatch(std::string localtime);

  int Fd() const { return inotify_.Get(); }
  // Reads the events waiting; true when one concerns the zone. The watches then follow the link
  // to where it leads now.
  bool Changed();

 private:
  void Watch();

  UniqueFd inotify_;
  std::string localtime_;
  // A directory's watch and the name in it that concerns the zone.
  std::vector<std::pair<int, std::string>> names_;
};

}  // namespace zorvat::linux_backend
