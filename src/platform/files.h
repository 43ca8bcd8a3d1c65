#pragma once
// Files written so that nobody ever meets half of one: the content goes to a new file beside
// the target, reaches the disk, and only then takes the target's name. A reader sees the old
// file or the whole new one; a crash leaves the old one or none, never a torn one. Folders
// made here are the user's alone.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace zorvat {

// What a write does when the target already exists.
enum class ExistingFile {
  Replace,  // the new content takes its place in one step, unless it may not be written
  Keep,     // the target stays as it is and the write answers std::errc::file_exists
};

// Writes `content` to `path` with exactly the permissions `mode` (whatever the umask). The
// folder must exist. A failure leaves no temporary file behind and `path` as it was.
std::error_code WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                                    std::filesystem::perms mode, ExistingFile existing);

// Whether `path` could be written now: the file where there is one, and its folder, where the
// new file is made. Nothing when it can; else why not.
std::error_code CheckWritable(const std::filesystem::path& path);

// Makes each missing folder of `folder`, owner-only; folders already there are left as they
// are. Fails with std::errc::not_a_directory when `folder` is something else.
std::error_code MakePrivateFolder(const std::filesystem::path& folder);

// A new folder only this user may enter, inside `parent`, its name `prefix` and a unique tail.
// Empty, with `error` set, when none can be made.
std::filesystem::path MakeUniquePrivateFolder(const std::filesystem::path& parent, std::string_view prefix,
                                              std::error_code& error);

// An exclusive lock on an existing file, for one process at a time: held until the object goes
// or the process ends (the system lets go of it also when the process is killed). It keeps no
// one from reading or writing the file, and is independent of the byte-range locks a database
// engine takes on it.
class FileLock {
 public:
  enum class Result { Held, Busy, Failed };

  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Busy: another process holds it. Failed: `error` tells why the file could not be locked
  // (no_such_file_or_directory: there is none; a link is followed).
  Result Acquire(const std::filesystem::path& path, std::error_code& error);
  void Release();

 private:
  std::intptr_t handle_ = -1;
};

}  // namespace zorvat
