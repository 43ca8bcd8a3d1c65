/*
 * Tests the path helpers: files named after the application title beside the executable, the XDG
 * configuration and cache folders, the holiday file list, the account name, and the version tag
 * read from a file. The title is process-wide, so its state before it is set and after termination
 * is checked in a child process through EXPECT_EXIT. Environment variables changed by ScopedEnv
 * are restored at scope end.
 */
#include "core/settings/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/error.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using test::ScopedEnv;
using test::TempDir;

// /proc/self/exe links to the running binary; canonical resolves the link so the comparison with
// GetExeDir holds through symlinks.
std::string SelfPath() { return std::filesystem::canonical("/proc/self/exe").string(); }

TEST(Paths, FilesBesideTheExecutableAreNamedAfterTheTitle) {
  const std::string self = SelfPath();
  EXPECT_EQ(GetExeDir(), self.substr(0, self.rfind('/')));
  // Before a title is set it is the executable's own name, the rest after its first letter
  // lower-cased (checked in a freshly started child, as the title is process-wide).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(GetAppTitle() == "zorvat_core_tests" ? 0 : 1), testing::ExitedWithCode(0), "");
  SetAppTitle("Zorvat");
  EXPECT_EQ(GetAppFile("dat"), GetExeDir() + "/Zorvat.dat");
  EXPECT_EQ(GetAppFile("qch"), GetExeDir() + "/Zorvat.qch");
}

// The folder is made with its missing parent and mode 0700, and created is true only on the call
// that made it.
TEST(Paths, TheConfigurationFolderIsCreatedWhenMissing) {
  TempDir dir;
  SetAppTitle("Zorvat");
  const std::string config = (dir / "deep" / "config").string();
  const ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
  bool created = false;
  EXPECT_EQ(GetAppDataDir(created), config);
  EXPECT_TRUE(created);
  struct stat st{};
  ASSERT_EQ(::stat(config.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(GetAppDataDir(created), config);
  EXPECT_FALSE(created);
  EXPECT_EQ(GetSettingsFileName(), config + "/Zorvat.ini");
}

TEST(Paths, HolidaysAreReadFromTheDeliveredFileThenFromTheUsersBesideTheSettings) {
  TempDir dir;
  SetAppTitle("Zorvat");
  const std::string config = (dir / "config").string();
  const ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
  const std::string settingsFolder = GetSettingsFileName().substr(0, GetSettingsFileName().rfind('/'));
  // The build delivers the file beside the executables, as it does the database.
  EXPECT_EQ(GetHolidayFiles(), (std::vector<std::string>{GetExeDir() + "/holidays.txt", settingsFolder + "/" + GetAppTitle() + "-holidays.txt"}));
  EXPECT_EQ(settingsFolder, config);
}

// With XDG_CONFIG_HOME unset, the folder is .config under HOME, and it gets created.
TEST(Paths, WithoutXdgConfigHomeTheFolderIsDotConfigInHome) {
  TempDir dir;
  const ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  const ScopedEnv home("HOME", dir.Path().c_str());
  EXPECT_EQ(GetAppDataDir(), (dir / ".config").string());
  EXPECT_TRUE(std::filesystem::is_directory(dir / ".config"));
  // A relative XDG_CONFIG_HOME is to be ignored, as the base directory specification says.
  const ScopedEnv relative("XDG_CONFIG_HOME", "relative/path");
  EXPECT_EQ(GetAppDataDir(), (dir / ".config").string());
}

// Trailing slashes are dropped, and a relative or unset XDG_CACHE_HOME falls back to .cache under
// HOME.
TEST(Paths, TheCacheFolderIsNamedAfterTheTitleUnderXdgCacheHomeOrDotCache) {
  TempDir dir;
  SetAppTitle("Zorvat");
  const ScopedEnv home("HOME", dir.Path().c_str());
  const std::string cache = (dir / "cache").string();
  const std::string slashed = cache + "//";
  const std::pair<const char*, std::string> cases[] = {{cache.c_str(), cache + "/Zorvat"},
                                                       {slashed.c_str(), cache + "/Zorvat"},
                                                       {"relative/path", (dir / ".cache" / "Zorvat").string()},
                                                       {nullptr, (dir / ".cache" / "Zorvat").string()}};
  for (const auto& [variable, folder] : cases) {
    SCOPED_TRACE(variable == nullptr ? "unset" : variable);
    const ScopedEnv env("XDG_CACHE_HOME", variable);
    EXPECT_EQ(GetAppCacheDir(), folder);
  }
  // Made by the one who writes there, not here.
  EXPECT_FALSE(std::filesystem::exists(dir / ".cache"));
}

// The Error carries a fixed prefix plus the strerror text; a path through a regular file gives
// ENOTDIR.
TEST(Paths, AFolderThatCannotBeMadeRaisesTheProgramsError) {
  TempDir dir;
  test::WriteFile(dir / "file", "x");
  const std::string config = (dir / "file" / "config").string();
  const ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
  try {
    GetAppDataDir();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "no folder for the user's settings: " + std::string(std::strerror(ENOTDIR)));
  }
}

TEST(Paths, UserName) {
  const std::string name = GetUserAccountName();
  EXPECT_FALSE(name.empty());
  // The name contains no blank, tab or line break; when running as root it must be root.
  EXPECT_EQ(name.find_first_of(" \t\r\n"), std::string::npos);
  if (::geteuid() == 0) {
    EXPECT_EQ(name, "root");
  }
}

TEST(Paths, FileVersions) {
  EXPECT_EQ(GetFileVersion(true), ZORVAT_TEST_FILE_VERSION);
  const std::string longForm = ZORVAT_TEST_FILE_VERSION;
  EXPECT_EQ(GetFileVersion(false), longForm.substr(0, longForm.find('.', longForm.find('.') + 1)));
  EXPECT_EQ(GetFileVersion(SelfPath(), true), longForm);

  TempDir dir;
  // The tag is put together at run time, so this test's own file holds no second one.
  const std::string tag = std::string("Zorvat") + "FileVersion=";
  // The first tag is followed by NUL and no number, so the second one counts; its leading zeros
  // are dropped, 01.052 giving 1.52.
  test::WriteFile(dir / "tagged", std::string("junk\0", 5) + tag + std::string("\0more ", 6) + tag + "01.052.0.0" +
                                      std::string(1, '\0'));
  EXPECT_EQ(GetFileVersion((dir / "tagged").string(), false), "1.52");
  EXPECT_EQ(GetFileVersion((dir / "tagged").string(), true), "1.52.0.0");
  test::WriteFile(dir / "plain", "no version here");
  // A file with no tag and a missing file both give an empty string.
  EXPECT_EQ(GetFileVersion((dir / "plain").string(), true), "");
  EXPECT_EQ(GetFileVersion((dir / "missing").string(), true), "");
}

// After SetAppTerminating the title reads as empty; this runs in a child so the flag does not leak
// into other tests.
TEST(Paths, TheTitleIsEmptyOnceTheProgramTerminates) {
  SetAppTitle("Zorvat");
  EXPECT_EQ(GetAppTitle(), "Zorvat");
  EXPECT_EXIT(
      {
        SetAppTerminating();
        std::exit(GetAppTitle().empty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zorvat
