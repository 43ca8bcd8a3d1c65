#include "platform/linux/zone_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace zorvat::linux_backend {
namespace {

// A link is replaced by renaming a new one over it or by deleting and creating it; a file is
// rewritten or renamed into place.
constexpr std::uint32_t kReplaced = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE;

}  // namespace

ZoneWatch::ZoneWatch(std::string localtime)
    : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), localtime_(std::move(localtime)) {
  Watch();
}

// Directories are watched rather than the files: a file replaced by a rename is a new file,
// which a watch on the old one would never see. Watches of directories the link no longer
// leads to stay; they only wake the thread now and then for a name it ignores.
void ZoneWatch::Watch() {
  if (!inotify_.Valid()) return;
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<fs::path> files{fs::absolute(localtime_, error)};
  const fs::path target = fs::canonical(localtime_, error);
  if (!error && target != files.front()) files.push_back(target);
  names_.clear();
  for (const fs::path& file : files) {
    const int watch = ::inotify_add_watch(inotify_.Get(), file.parent_path().c_str(), kReplaced);
    if (watch >= 0) names_.emplace_back(watch, file.filename());
  }
}

bool ZoneWatch::Changed() {
  if (!inotify_.Valid()) return false;
  bool changed = false;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t length; (length = ::read(inotify_.Get(), buffer, sizeof buffer)) > 0;) {
    for (const char* at = buffer; at < buffer + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // Events lost to a full queue may have been ours.
      if ((event->mask & IN_Q_OVERFLOW) != 0) changed = true;
      if (event->len > 0) {
        const std::pair<int, std::string> name{event->wd, event->name};
        changed = changed || std::find(names_.begin(), names_.end(), name) != names_.end();
      }
      at += sizeof(inotify_event) + event->len;
    }
  }
  if (changed) Watch();
  return changed;
}

}  // namespace zorvat::linux_backend
