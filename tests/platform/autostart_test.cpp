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
    return FMachine / "autostart" / (GetAppTitle() + suffix + ".desktop");
  }
  fs::path UserEntry(const char* suffix = "") const {
    return FUser / "autostart" / (GetAppTitle() + suffix + ".desktop");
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
    test::WriteFile(FDir / "file", "");
    FDirs.reset();  // first, so that the original value is what the next one restores
    FDirs = std::make_unique<test::ScopedEnv>("XDG_CONFIG_DIRS", (FDir / "file" / "xdg").c_str());
  }

  test::TempDir FDir;
  fs::path FBin = Folder(FDir / "bin");
  fs::path FMachine = FDir / "machine";
  fs::path FUser = FDir / "user";
  fs::path FProgram = FBin / "zorvat";
  std::string FSearch = FMachine.string() + ":" + (FDir / "second").string();
  std::unique_ptr<test::ScopedEnv> FDirs = std::make_unique<test::ScopedEnv>("XDG_CONFIG_DIRS", FSearch.c_str());
  test::ScopedEnv FHome{"XDG_CONFIG_HOME", FUser.c_str()};
};

TEST_F(AutostartTest, RegistersForEveryUserInTheFirstMachineFolderWhereItMayWrite) {
  test::WriteFile(FProgram, "");
  SetStartupEntry(FProgram.string(), false, false);
  EXPECT_EQ(test::ReadFile(MachineEntry()), Entry(FProgram.string()));
  EXPECT_FALSE(fs::exists(UserEntry()));
  EXPECT_FALSE(fs::exists(FDir / "second"));

  // Registered again, as every start and exit does: an entry that says so already is not
  // written anew (a new file would take its name).
  const ino_t before = Inode();
  SetStartupEntry(FProgram.string(), false, false);
  EXPECT_EQ(Inode(), before);
}

TEST_F(AutostartTest, AnEntryOfAnOlderCopyIsBroughtUpToDate) {
  test::WriteFile(FProgram, "");
  fs::create_directories(MachineEntry().parent_path());
  // as copies wrote it before the session's start went to the tray
  test::WriteFile(MachineEntry(), "[Desktop Entry]\nType=Application\nName=" + GetAppTitle() + "\nExec=" +
                                      FProgram.string() + "\n");
  SetStartupEntry(FProgram.string(), false, false);
  EXPECT_EQ(test::ReadFile(MachineEntry()), Entry(FProgram.string()));
}

TEST_F(AutostartTest, RegistersForThisUserWhenTheMachineFolderCannotBeWritten) {
  MakeMachineFolderUnwritable();
  test::WriteFile(FProgram, "");
  SetStartupEntry(FProgram.string(), false, false);
  EXPECT_EQ(test::ReadFile(UserEntry()), Entry(FProgram.string()));
}

TEST_F(AutostartTest, AnEmptyOrMissingPathRegistersTheRunningExecutable) {
  for (const std::string& path : {std::string(), (FDir / "missing").string()}) {
    SetStartupEntry(path, false, false);
    EXPECT_EQ(test::ReadFile(MachineEntry()), Entry(GetExePath())) << path;
  }
}

TEST_F(AutostartTest, RemovingPrefersTheMachineFolderWhereItMayChangeIt) {
  test::WriteFile(FProgram, "");
  SetStartupEntry(FProgram.string(), false, false);
  fs::create_directories(UserEntry().parent_path());
  test::WriteFile(UserEntry(), Entry(FProgram.string()));

  SetStartupEntry("", false, true);
  EXPECT_FALSE(fs::exists(MachineEntry()));
  EXPECT_TRUE(fs::exists(UserEntry()));
  SetStartupEntry("", false, true);  // already gone: no failure, and the user's entry stays
  EXPECT_TRUE(fs::exists(UserEntry()));
}

TEST_F(AutostartTest, RemovingFallsBackToTheUserEntryWhenTheMachineFolderCannotBeChanged) {
  MakeMachineFolderUnwritable();
  test::WriteFile(FProgram, "");
  SetStartupEntry(FProgram.string(), false, false);
  ASSERT_TRUE(fs::exists(UserEntry()));
  SetStartupEntry("", false, true);
  EXPECT_FALSE(fs::exists(UserEntry()));
  SetStartupEntry("", false, true);
  EXPECT_FALSE(fs::exists(FUser / "autostart" / (GetAppTitle() + ".desktop")));
}

TEST_F(AutostartTest, TheRunOnceEntryIsSeparate) {
  test::WriteFile(FProgram, "");
  SetStartupEntry(FProgram.string(), true, false);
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
  fs::path FOddProgram = FDir / "it's \"$HOME\" 100% `id` \\ (1) ; |&<>~*?#" / "zorvat";
  // gio looks for the program of an entry before it turns "%%" back into "%", so it cannot
  // load an entry whose program's path holds "%". The run-once entry's program is /bin/sh,
  // with the path as an argument, so that test keeps it.
  fs::path FOddProgramWithoutPercent = FDir / "it's \"$HOME\" `id` \\ (1) ; |&<>~*?#" / "zorvat";
  StartRecord FRecord{FDir / "record"};
};

TEST_F(LaunchedAutostartTest, ALauncherStartsTheRegisteredProgramWhateverItsPath) {
  StartRecord::MakeRecorder(FOddProgramWithoutPercent);
  SetStartupEntry(FOddProgramWithoutPercent.string(), false, false);
  Launch(MachineEntry());
  const test::Started started = FRecord.Wait();
  EXPECT_EQ(started.program, FOddProgramWithoutPercent.string());
  EXPECT_EQ(started.arguments, std::vector<std::string>{"--minimized"});
  EXPECT_TRUE(fs::exists(MachineEntry())) << "the lasting entry stays";
}

TEST_F(LaunchedAutostartTest, TheRunOnceEntryRemovesItselfAndStartsTheProgram) {
  StartRecord::MakeRecorder(FOddProgram);
  SetStartupEntry(FOddProgram.string(), true, false);
  Launch(MachineEntry("-once"));
  const test::Started started = FRecord.Wait();
  EXPECT_EQ(started.program, FOddProgram.string());
  EXPECT_EQ(started.arguments, std::vector<std::string>{"--minimized"});
  EXPECT_FALSE(fs::exists(MachineEntry("-once")));
}

}  // namespace
}  // namespace zorvat
