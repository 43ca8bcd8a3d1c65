#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace zorvat {
namespace {

// Held, and so locked, until the process ends, like the mutex it stands for.
struct LockFile {
  int fd = -1;
  ~LockFile() {
    if (fd >= 0) ::close(fd);
  }
};
LockFile& HeldLock() {
  static LockFile lock;
  return lock;
}

std::optional<std::string> RuntimeDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return std::nullopt;
  return std::string(runtime);
}

std::string FallbackFolder() {
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  return ((error ? std::filesystem::path("/tmp") : temp) / ("zorvat-" + std::to_string(::geteuid()))).string();
}

// A shared temporary folder could hold a folder or link planted by another user: the folder
// must be a real one, this user's and closed to others.
bool IsPrivateFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 0077) == 0;
}

}  // namespace

std::string SingleInstanceFolder() { return RuntimeDir().value_or(FallbackFolder()); }

Instance ClaimSingleInstance(const std::string& title) {
  const std::optional<std::string> runtime = RuntimeDir();
  const std::string folder = runtime.value_or(FallbackFolder());
  if (!runtime && !IsPrivateFolder(folder)) return Instance::First;
  const std::string path = folder + "/Only one instance of " + title;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Instance::First;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    return taken ? Instance::Second : Instance::First;
  }
  HeldLock().fd = fd;
  return Instance::First;
}

}  // namespace zorvat
