// Start at log-in with XDG_CONFIG_DIRS and XDG_CONFIG_HOME in temporary folders, and the
// entries run by a real desktop-entry launcher (GLib's gio).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/paths.h"
#include "core/system/program_launch.h"
#include "platform/linux/desktop_entry.h"
#include "platform/support/start_record.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using test::StartRecord;

fs::path Folder(const fs::path& path) {
  fs::create_directories(path);
  return path;
}

class AutostartTest : public ::testing::Test {
 protected:
  fs::path MachineEntry(const char* suffix = "") const {
    return machine_ / "autostart" / (GetAppTitle() + suffix + ".desktop");
  }
  fs::path UserEntry(const char* suffix = "") const {
    return user_ / "autostart" / (GetAppTitle() + suffix + ".desktop");
  }
  std::string Entry(const std::string& program) const {
    return "[Desktop Entry]\nType=Application\nName=" + GetAppTitle() + "\nExec=" + program + " --minimized\n";
  }
  ino_t Inode() const {
    struct stat st {};
    return ::stat(MachineEntry().c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Below a regular file no folder can be made, not even by root.
  void MakeMachineFolderUnwritable() {
    test::WriteFile(dir_ / "file", "");
    dirs_.reset();  // first, so that the original value is what the next one restores
    dirs_ = std::make_unique<test::ScopedEnv>("XDG_CONFIG_DIRS", (dir_ / "file" / "xdg").c_str());
  }

  test::TempDir dir_;
  fs::path bin_ = Folder(dir_ / "bin");
  fs::path machine_ = dir_ / "machine";
  fs::path user_ = dir_ / "user";
  fs::path program_ = bin_ / "zorvat";
  std::string search_ = machine_.string() + ":" + (dir_ / "second").string();
  std::unique_ptr<test::ScopedEnv> dirs_ = std::make_unique<test::ScopedEnv>("XDG_CONFIG_DIRS", search_.c_str());
  test::ScopedEnv home_{"XDG_CONFIG_HOME", user_.c_str()};
};

TEST_F(AutostartTest, RegistersForEveryUserInTheFirstMachineFolderWhereItMayWrite) {
  test::WriteFile(program_, "");
  SetStartupEntry(program_.string(), false, false);
  EXPECT_EQ(test::ReadFile(MachineEntry()), Entry(program_.string()));
  EXPECT_FALSE(fs::exists(UserEntry()));
  EXPECT_FALSE(fs::exists(dir_ / "second"));

  // Registered again, as every start and exit does: an entry that says so already is not
  // written anew (a new file would take its name).
  const ino_t before = Inode();
  SetStartupEntry(program_.string(), false, false);
  EXPECT_EQ(Inode(), before);
}

TEST_F(AutostartTest, AnEntryOfAnOlderCopyIsBroughtUpToDate) {
  test::WriteFile(program_, "");
  fs::create_directories(MachineEntry().parent_path());
  // as copies wrote it before the session's start went to the tray
  test::WriteFile(MachineEntry(),
                  "[Desktop Entry]\nType=Application\nName=" + GetAppTitle() + "\nExec=" + program_.string() + "\n");
  SetStartupEntry(program_.string(), false, false);
  EXPECT_EQ(test::ReadFile(MachineEntry()), Entry(program_.string()));
}

TEST_F(AutostartTest, RegistersForThisUserWhenTheMachineFolderCannotBeWritten) {
  MakeMachineFolderUnwritable();
  test::WriteFile(program_, "");
  SetStartupEntry(program_.string(), false, false);
  EXPECT_EQ(test::ReadFile(UserEntry()), Entry(program_.string()));
}

TEST_F(AutostartTest, AnEmptyOrMissingPathRegistersTheRunningExecutable) {
  for (const std::string& path : {std::string(), (dir_ / "missing").string()}) {
    SetStartupEntry(path, false, false);
    EXPECT_EQ(test::ReadFile(MachineEntry()), Entry(GetExePath())) << path;
  }
}

TEST_F(AutostartTest, RemovingPrefersTheMachineFolderWhereItMayChangeIt) {
  test::WriteFile(program_, "");
  SetStartupEntry(program_.string(), false, false);
  fs::create_directories(UserEntry().parent_path());
  test::WriteFile(UserEntry(), Entry(program_.string()));

  SetStartupEntry("", false, true);
  EXPECT_FALSE(fs::exists(MachineEntry()));
  EXPECT_TRUE(fs::exists(UserEntry()));
  SetStartupEntry("", false, true);  // already gone: no failure, and the user's entry stays
  EXPECT_TRUE(fs::exists(UserEntry()));
}

TEST_F(AutostartTest, RemovingFallsBackToTheUserEntryWhenTheMachineFolderCannotBeChanged) {
  MakeMachineFolderUnwritable();
  test::WriteFile(program_, "");
  SetStartupEntry(program_.string(), false, false);
  ASSERT_TRUE(fs::exists(UserEntry()));
  SetStartupEntry("", false, true);
  EXPECT_FALSE(fs::exists(UserEntry()));
  SetStartupEntry("", false, true);
  EXPECT_FALSE(fs::exists(user_ / "autostart" / (GetAppTitle() + ".desktop")));
}

TEST_F(AutostartTest, TheRunOnceEntryIsSeparate) {
  test::WriteFile(program_, "");
  SetStartupEntry(program_.string(), true, false);
  EXPECT_TRUE(fs::exists(MachineEntry("-once")));
  EXPECT_FALSE(fs::exists(MachineEntry()));
  SetStartupEntry("", false, true);
  EXPECT_TRUE(fs::exists(MachineEntry("-once")));
  SetStartupEntry("", true, true);
  EXPECT_FALSE(fs::exists(MachineEntry("-once")));
}

TEST(DesktopEntry, ExecValueQuotesReservedCharactersAndEscapesForTheStringType) {
  struct Case {
    std::vector<std::string> argv;
    std::string exec;
  };
  const std::vector<Case> cases = {
      {{"/opt/zorvat/zorvat"}, "/opt/zorvat/zorvat"},
      {{"/opt/my apps/zorvat"}, R"("/opt/my apps/zorvat")"},
      {{"/opt/a\"b`c$d\\e"}, R"("/opt/a\\"b\\`c\\$d\\\\e")"},
      {{"/opt/100%/z"}, "/opt/100%%/z"},
      {{"/opt/it's"}, R"("/opt/it's")"},
      {{"/opt/x", ""}, R"(/opt/x "")"},
      {{"/opt/line\nbreak"}, R"("/opt/line\nbreak")"},
  };
  for (const Case& c : cases) EXPECT_EQ(linux_backend::ExecValue(c.argv), c.exec) << c.argv[0];
}

class LaunchedAutostartTest : public AutostartTest {
 protected:
  void Launch(const fs::path& entry) { ASSERT_EQ(test::RunToEnd({ZORVAT_TEST_GIO, "launch", entry.string()}), 0); }

  // Every character that the entry format reserves, and "%", which it doubles.
  fs::path oddProgram_ = dir_ / "it's \"$HOME\" 100% `id` \\ (1) ; |&<>~*?#" / "zorvat";
  // gio looks for the program of an entry before it turns "%%" back into "%", so it cannot
  // load an entry whose program's path holds "%". The run-once entry's program is /bin/sh,
  // with the path as an argument, so that test keeps it.
  fs::path oddProgramWithoutPercent_ = dir_ / "it's \"$HOME\" `id` \\ (1) ; |&<>~*?#" / "zorvat";
  StartRecord record_{dir_ / "record"};
};

TEST_F(LaunchedAutostartTest, ALauncherStartsTheRegisteredProgramWhateverItsPath) {
  StartRecord::MakeRecorder(oddProgramWithoutPercent_);
  SetStartupEntry(oddProgramWithoutPercent_.string(), false, false);
  Launch(MachineEntry());
  const test::Started started = record_.Wait();
  EXPECT_EQ(started.program, oddProgramWithoutPercent_.string());
  EXPECT_EQ(started.arguments, std::vector<std::string>{"--minimized"});
  EXPECT_TRUE(fs::exists(MachineEntry())) << "the lasting entry stays";
}

TEST_F(LaunchedAutostartTest, TheRunOnceEntryRemovesItselfAndStartsTheProgram) {
  StartRecord::MakeRecorder(oddProgram_);
  SetStartupEntry(oddProgram_.string(), true, false);
  Launch(MachineEntry("-once"));
  const test::Started started = record_.Wait();
  EXPECT_EQ(started.program, oddProgram_.string());
  EXPECT_EQ(started.arguments, std::vector<std::string>{"--minimized"});
  EXPECT_FALSE(fs::exists(MachineEntry("-once")));
}

}  // namespace
}  // namespace zorvat
