// The file service every writer of the program goes through, on real files in a fresh folder.

#include "platform/files.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "support/temp_dir.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Mode 0600, read and write for the owner alone, used by most writes below.
constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

// Only the named files: a write that failed or succeeded leaves no temporary file beside them.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Sorted so that comparisons do not depend on the order the directory is listed in.
  std::sort(names.begin(), names.end());
  return names;
}

// Sets the process's umask for the lifetime of the object.
class ScopedUmask {
 public:
  // umask returns the mask it replaces, and the destructor puts that mask back; the mask is
  // process-wide, so it holds for every thread meanwhile.
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

// Each case starts in a fresh folder holding "old". Replace swaps in "new", while Keep leaves
// "old" and reports file_exists.
TEST(WriteFileAtomically, ReplacesOrKeepsAnExistingFileAsAsked) {
  struct Case {
    ExistingFile existing;
    std::error_code result;
    std::string content;
  };
  for (const Case& c : {Case{ExistingFile::Replace, {}, "new"},
                        Case{ExistingFile::Keep, std::make_error_code(std::errc::file_exists), "old"}}) {
    const TempDir dir;
    WriteFile(dir / "Zorvat.dat", "old");
    EXPECT_EQ(WriteFileAtomically(dir / "Zorvat.dat", "new", kOwnerOnly, c.existing), c.result);
    EXPECT_EQ(ReadFile(dir / "Zorvat.dat"), c.content);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"Zorvat.dat"});
  }
}

TEST(WriteFileAtomically, AMissingFileIsMadeEitherWay) {
  for (const ExistingFile existing : {ExistingFile::Replace, ExistingFile::Keep}) {
    const TempDir dir;
    // An empty error_code converts to false, so EXPECT_FALSE here means the write succeeded.
    EXPECT_FALSE(WriteFileAtomically(dir / "a.offer", "message", kOwnerOnly, existing));
    EXPECT_EQ(ReadFile(dir / "a.offer"), "message");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.offer"});
  }
}

TEST(WriteFileAtomically, TheModeIsExactWhateverTheUmask) {
  // Under umask 0077 a plain create would strip the group and others read bits from 0644.
  // Expecting exactly 0644 shows the mode is applied regardless of the mask.
  const ScopedUmask mask(0077);
  const TempDir dir;
  const fs::perms entry = kOwnerOnly | fs::perms::group_read | fs::perms::others_read;
  ASSERT_FALSE(WriteFileAtomically(dir / "Zorvat.desktop", "[Desktop Entry]\n", entry, ExistingFile::Replace));
  EXPECT_EQ(fs::status(dir / "Zorvat.desktop").permissions(), entry);
  // Keep on a file that does not exist still creates it, here with mode 0700.
  ASSERT_FALSE(WriteFileAtomically(dir / "update", "#!/bin/sh\n", fs::perms::owner_all, ExistingFile::Keep));
  EXPECT_EQ(fs::status(dir / "update").permissions(), fs::perms::owner_all);
}

TEST(WriteFileAtomically, AFailureSaysWhyAndLeavesNothing) {
  const TempDir dir;
  EXPECT_EQ(WriteFileAtomically(dir / "missing" / "Zorvat.ini", "x", kOwnerOnly, ExistingFile::Replace),
            std::make_error_code(std::errc::no_such_file_or_directory));
  // A folder in the target's place: the temporary file is made and must go again.
  fs::create_directory(dir / "Zorvat.ini");
  // Any error passes here; only the folder listing afterwards is checked exactly.
  EXPECT_TRUE(WriteFileAtomically(dir / "Zorvat.ini", "x", kOwnerOnly, ExistingFile::Replace));
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"Zorvat.ini"});
}

// Runs `check` in a child process as the account "nobody" when this is root, who may write any
// file; the folder is handed to that account first. True when `check` was.
bool AsAnOrdinaryUser(const fs::path& folder, const std::function<bool()>& check) {
  // Without root, the check runs in this process as the current user.
  if (::geteuid() != 0) return check();
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return false;
  // lchown changes each link itself rather than its target; every entry below the folder is handed
  // over before the folder itself.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return false;
  }
  if (::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    // The group is dropped before the user, because after setuid a non-root process can no longer
    // change its group.
    const bool dropped = ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0;
    ::_exit(dropped && check() ? 0 : 1);
  }
  int status = 0;
  // True only when fork succeeded, the child was reaped, it exited normally, and its status was 0;
  // a failed fork returns -1 and gives false.
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The file is made 0400. As an ordinary user, both CheckWritable and Replace report
// permission_denied, a new name in the same folder is writable, and a name under a missing folder
// reports no_such_file_or_directory.
TEST(WriteFileAtomically, AFileMadeReadOnlyIsNotReplaced) {
  const TempDir dir;
  WriteFile(dir / "Zorvat.ini", "[Proxy]\n");
  fs::permissions(dir / "Zorvat.ini", fs::perms::owner_read);
  const auto denied = std::make_error_code(std::errc::permission_denied);
  EXPECT_TRUE(AsAnOrdinaryUser(dir.Path(), [&] {
    return CheckWritable(dir / "Zorvat.ini") == denied &&
           WriteFileAtomically(dir / "Zorvat.ini", "x", kOwnerOnly, ExistingFile::Replace) == denied &&
           !CheckWritable(dir / "other.ini") &&
           CheckWritable(dir / "missing" / "other.ini") == std::errc::no_such_file_or_directory;
  }));
  // Content and listing show that the refused write changed nothing and left no temporary file.
  EXPECT_EQ(ReadFile(dir / "Zorvat.ini"), "[Proxy]\n");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"Zorvat.ini"});
}

// A folder in the file's place cannot be written as a file, whoever asks (root may write in it).
TEST(CheckWritable, AFolderInTheFilesPlaceIsNoWritableFile) {
  const TempDir dir;
  fs::create_directory(dir / "Zorvat.ini");
  EXPECT_EQ(CheckWritable(dir / "Zorvat.ini"), std::errc::is_a_directory);
}

TEST(MakePrivateFolder, MakesEachMissingLevelForTheOwnerAlone) {
  // With umask 0 no bits are masked away, so the 0700 expected below must come from
  // MakePrivateFolder itself.
  const ScopedUmask mask(0);
  const TempDir dir;
  ASSERT_FALSE(MakePrivateFolder(dir / "data" / "zorvat"));
  EXPECT_EQ(fs::status(dir / "data").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(dir / "data" / "zorvat").permissions(), fs::perms::owner_all);
  // Made already: fine, and left as it is.
  fs::permissions(dir / "data", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_FALSE(MakePrivateFolder(dir / "data" / "zorvat"));
  EXPECT_EQ(fs::status(dir / "data").permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST(MakePrivateFolder, AFileInThePlaceOfTheFolderIsAnError) {
  const TempDir dir;
  WriteFile(dir / "config", "");
  EXPECT_EQ(MakePrivateFolder(dir / "config"), std::make_error_code(std::errc::not_a_directory));
  // Below a file no folder can be made, so some error is returned; its code is not checked.
  EXPECT_TRUE(MakePrivateFolder(dir / "config" / "zorvat"));
}

TEST(MakeUniquePrivateFolder, EachCallMakesANewFolderOfTheOwners) {
  const TempDir dir;
  std::error_code error;
  // The prefix starts the new folder's name; two calls with the same prefix give different paths,
  // each with mode 0700.
  const fs::path first = MakeUniquePrivateFolder(dir.Path(), "zorvat-update-", error);
  ASSERT_FALSE(error);
  const fs::path second = MakeUniquePrivateFolder(dir.Path(), "zorvat-update-", error);
  ASSERT_FALSE(error);
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.filename().string().starts_with("zorvat-update-"));
  EXPECT_EQ(fs::status(first).permissions(), fs::perms::owner_all);
  // A missing parent yields an empty path and sets error.
  EXPECT_TRUE(MakeUniquePrivateFolder(dir / "missing", "x-", error).empty());
  EXPECT_TRUE(error);
}

TEST(FileLock, OneHolderAtATimeUntilItLetsGo) {
  const TempDir dir;
  WriteFile(dir / "Zorvat.dat", "data");
  std::error_code error;
  FileLock first;
  ASSERT_EQ(first.Acquire(dir / "Zorvat.dat", error), FileLock::Result::Held) << error.message();
  FileLock second;
  EXPECT_EQ(second.Acquire(dir / "Zorvat.dat", error), FileLock::Result::Busy);
  // Moving the lock carries the hold to the new object, so second stays Busy until moved releases
  // it.
  FileLock moved = std::move(first);
  EXPECT_EQ(second.Acquire(dir / "Zorvat.dat", error), FileLock::Result::Busy);
  moved.Release();
  EXPECT_EQ(second.Acquire(dir / "Zorvat.dat", error), FileLock::Result::Held);
  // Taking and releasing the lock leaves the file's content untouched.
  EXPECT_EQ(ReadFile(dir / "Zorvat.dat"), "data");
}

TEST(FileLock, ALinkLeadsToTheSameLockAndNoFileToNone) {
  const TempDir dir;
  WriteFile(dir / "Zorvat.dat", "data");
  fs::create_symlink(dir / "Zorvat.dat", dir / "link.dat");
  std::error_code error;
  FileLock first;
  ASSERT_EQ(first.Acquire(dir / "Zorvat.dat", error), FileLock::Result::Held);
  FileLock second;
  // The link resolves to the same file, so it meets the same hold. A missing file gives Failed
  // with no_such_file_or_directory and is not created.
  EXPECT_EQ(second.Acquire(dir / "link.dat", error), FileLock::Result::Busy);
  EXPECT_EQ(second.Acquire(dir / "missing.dat", error), FileLock::Result::Failed);
  EXPECT_EQ(error, std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_FALSE(fs::exists(dir / "missing.dat"));
}

}  // namespace
}  // namespace zorvat
