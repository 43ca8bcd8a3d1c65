#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/linux/unique_fd.h"

namespace zorvat {
namespace {

using linux_backend::UniqueFd;

std::error_code LastError() { return {errno, std::generic_category()}; }

mode_t ModeBits(std::filesystem::perms mode) { return static_cast<mode_t>(mode & std::filesystem::perms::mask); }

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// A file of a unique name beside the target that goes away unless it took the target's name.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target)
      : path_((FolderOf(target) / ("." + target.filename().string() + ".XXXXXX")).string()) {
    // mkostemp creates it with O_EXCL and owner-only: nobody else can open it meanwhile.
    fd_.Reset(::mkostemp(path_.data(), O_CLOEXEC));
    created_ = fd_.Valid();
  }
  ~TemporaryFile() {
    if (created_ && !moved_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool Valid() const { return fd_.Valid(); }

  std::error_code Fill(std::string_view content, std::filesystem::perms mode) {
    // The umask may have taken rights the mode asks for; the mode is meant exactly.
    if (::fchmod(fd_.Get(), ModeBits(mode)) != 0) return LastError();
    for (std::size_t done = 0; done < content.size();) {
      const ssize_t n = ::write(fd_.Get(), content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = EIO;
      if (n <= 0) return LastError();
      done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd_.Get()) != 0) return LastError();
    return ::close(fd_.Release()) == 0 ? std::error_code() : LastError();
  }

  std::error_code MoveTo(const std::filesystem::path& target, ExistingFile existing) {
    const std::error_code error =
        existing == ExistingFile::Replace ? Rename(target) : RenameWithoutReplacing(target);
    moved_ = !error;
    return error;
  }

 private:
  std::error_code Rename(const std::filesystem::path& target) const {
    return ::rename(path_.c_str(), target.c_str()) == 0 ? std::error_code() : LastError();
  }

  std::error_code RenameWithoutReplacing(const std::filesystem::path& target) {
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) return LastError();
    // A file system without the flag: a hard link never replaces either.
    if (::link(path_.c_str(), target.c_str()) != 0) return LastError();
    ::unlink(path_.c_str());
    return {};
  }

  std::string path_;
  UniqueFd fd_;
  bool created_ = false;
  bool moved_ = false;
};

// As open() would judge it: by the effective user, not the real one.
bool MayAccess(const std::filesystem::path& path, int mode) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

void SyncFolder(const std::filesystem::path& folder) {
  // The new name is durable once the folder is; a failure here loses nothing already written.
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Valid()) ::fsync(fd.Get());
}

}  // namespace

std::error_code CheckWritable(const std::filesystem::path& path) {
  // Rights alone say nothing of a folder in the file's place (root may write in any).
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) return std::make_error_code(std::errc::is_a_directory);
  // A rename would replace a file its owner made read-only; the file's own rights count.
  if (!MayAccess(path, W_OK) && errno != ENOENT) return LastError();
  if (!MayAccess(FolderOf(path), W_OK | X_OK)) return LastError();
  return {};
}

std::error_code WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                                    std::filesystem::perms mode, ExistingFile existing) {
  if (existing == ExistingFile::Replace && !MayAccess(path, W_OK) && errno != ENOENT) return LastError();
  TemporaryFile temporary(path);
  if (!temporary.Valid()) return LastError();
  if (const std::error_code error = temporary.Fill(content, mode)) return error;
  if (const std::error_code error = temporary.MoveTo(path, existing)) return error;
  SyncFolder(FolderOf(path));
  return {};
}

std::error_code MakePrivateFolder(const std::filesystem::path& folder) {
  std::filesystem::path made;
  for (const auto& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) == 0) {
      // As for files: the mode is meant exactly, whatever the umask.
      if (::chmod(made.c_str(), 0700) != 0) return LastError();
    } else if (errno != EEXIST) {
      return LastError();
    }
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return LastError();
  if (!S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  return {};
}

std::filesystem::path MakeUniquePrivateFolder(const std::filesystem::path& parent, std::string_view prefix,
                                              std::error_code& error) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  error.clear();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = LastError();
    return {};
  }
  return pattern;
}

FileLock::~FileLock() { Release(); }

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

FileLock::Result FileLock::Acquire(const std::filesystem::path& path, std::error_code& error) {
  Release();
  error.clear();
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    error = LastError();
    return Result::Failed;
  }
  while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Result::Busy;
    error = LastError();
    return Result::Failed;
  }
  handle_ = fd.Get();
  fd.Release();
  return Result::Held;
}

void FileLock::Release() {
  if (handle_ >= 0) ::close(static_cast<int>(std::exchange(handle_, -1)));
}

}  // namespace zorvat
