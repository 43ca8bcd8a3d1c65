// The real program, started as a user starts it: the single-instance guard, a missing or bad
// database, and the orderly end on a termination signal. Each test runs copies of the
// executable in a folder of its own with a copy of the delivered database.

#include "support/zorvat_process.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "core/store/sqlite.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
const std::string kInvalidDatabase = "فايل اطلاعات نا معتبر است";

using test::Child;
using test::kTimeout;
using test::ZorvatProcess;

TEST_F(ZorvatProcess, ASecondCopyOfTheSameNameEndsAtOnceWithZeroWhileTheFirstRuns) {
  for (const bool runtimeDir : {true, false}) {
    SCOPED_TRACE(runtimeDir ? "XDG_RUNTIME_DIR" : "TMPDIR");
    fs::create_directories(dir / "tmp");
    const fs::path first = Install("first");
    auto running = Start(first, runtimeDir);
    ASSERT_TRUE(WaitUntilRunning(first, *running)) << test::ReadFile(first.string() + ".stderr");

    // Beside the second copy there is no database: had it opened one, it would have failed.
    const fs::path second = Install("second", "zorvat", false);
    EXPECT_EQ(Start(second, runtimeDir)->Exit(kTimeout), 0);
    EXPECT_EQ(test::ReadFile(second.string() + ".stderr"), "");
    EXPECT_EQ(Files(second.parent_path()), std::vector<std::string>{"zorvat"});

    // Another executable name is another program: it goes on to its (missing) database.
    const fs::path other = Install("second", "zorvat2", false);
    EXPECT_EQ(Start(other, runtimeDir)->Exit(kTimeout), 1);

    EXPECT_EQ(running->Exit(0ms), std::nullopt);  // the first copy is unchanged
    running->Signal(SIGTERM);
    EXPECT_EQ(running->Exit(kTimeout), 0);
    fs::remove_all(dir / "first");
    fs::remove_all(dir / "second");
  }
}

TEST_F(ZorvatProcess, AMissingOrInvalidDatabaseEndsWithTheMessageAndStaysAsItWas) {
  struct Case {
    const char* name;
    std::optional<std::string> contents;  // nothing: no file
  };
  const Case cases[] = {{"missing", std::nullopt}, {"empty", ""}, {"text", "not a database\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path program = Install(c.name, "zorvat", false);
    const fs::path database = program.parent_path() / "Zorvat.dat";
    if (c.contents) test::WriteFile(database, *c.contents);
    const std::vector<std::string> before = Files(program.parent_path());

    const auto code = Start(program)->Exit(kTimeout);
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    const std::string errors = test::ReadFile(program.string() + ".stderr");
    EXPECT_NE(errors.find("\n" + kInvalidDatabase + "\n"), std::string::npos) << errors;
    EXPECT_EQ(Files(program.parent_path()), before);
    if (c.contents) {
      EXPECT_EQ(test::ReadFile(database), *c.contents);
    }
  }
}

// Root may write in any folder, so as root the program runs as an account that may not write
// in its folder.
// A folder the user cannot write is an installed copy's: the user's own database would be made
// in their data folder, and where that cannot be made either the start ends with the message.
TEST_F(ZorvatProcess, ACopyInAFolderThatCannotBeWrittenWithoutAUserDataFolderEndsWithTheMessage) {
  const fs::path program = Install("locked");
  const fs::path folder = program.parent_path();
  const fs::path database = folder / "Zorvat.dat";
  std::vector<std::string> wrapper;
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const std::string uid = std::to_string(nobody->pw_uid);
    const std::string gid = std::to_string(nobody->pw_gid);
    fs::permissions(dir.Path(), fs::perms::others_exec, fs::perm_options::add);
    ASSERT_EQ(::chown(database.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chown((dir / "run").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    wrapper = {ZORVAT_TEST_SETPRIV, "--reuid=" + uid, "--regid=" + gid, "--clear-groups", "--"};
  } else {
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
  }
  const std::string contents = test::ReadFile(database);
  const std::vector<std::string> before = Files(folder);
  test::WriteFile(dir / "data", "");  // where the user's data folder would be

  EXPECT_EQ(Start(program, true, wrapper)->Exit(kTimeout), 1);
  const std::string errors = test::ReadFile(program.string() + ".stderr");
  EXPECT_NE(errors.find("\n" + kInvalidDatabase + "\n"), std::string::npos) << errors;
  // The reason says what failed.
  EXPECT_NE(errors.find("zorvat: no folder for the user's data"), std::string::npos) << errors;
  EXPECT_EQ(Files(folder), before);
  EXPECT_EQ(test::ReadFile(database), contents);
  fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
}

// Another program amid a write holds the file for a moment; the start waits for it, whether
// the other is still writing or already committing.
TEST_F(ZorvatProcess, AStartWaitsForAnotherProgramsWriteToEnd) {
  for (const char* begin : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
    SCOPED_TRACE(begin);
    const fs::path program = Install("busy");
    const fs::path database = program.parent_path() / "Zorvat.dat";
    const Connection other = Connection::OpenExisting(database.string());
    other.Execute(begin);
    other.Execute("UPDATE Config SET Snooze = 45");
    auto running = Start(program);
    // Held a second longer once the program has the file open, so it meets the lock.
    const fs::path descriptors = "/proc/" + std::to_string(running->Pid()) + "/fd";
    const auto opened = [&] {
      for (const auto& entry : fs::directory_iterator(descriptors, ec)) {
        if (fs::read_symlink(entry.path(), ec) == database) return true;
      }
      return false;
    };
    for (const auto end = std::chrono::steady_clock::now() + kTimeout;
         !opened() && !running->Exit(0ms) && std::chrono::steady_clock::now() < end;) {
      std::this_thread::sleep_for(5ms);
    }
    std::this_thread::sleep_for(1s);
    other.Execute("COMMIT");
    ASSERT_TRUE(WaitUntilRunning(program, *running)) << test::ReadFile(program.string() + ".stderr");
    running->Signal(SIGTERM);
    EXPECT_EQ(running->Exit(kTimeout), 0);
    EXPECT_EQ(other.QueryValue("SELECT Snooze FROM Config"), Value(45));
    fs::remove_all(program.parent_path());
  }
}

TEST_F(ZorvatProcess, ATerminationSignalEndsTheProgramInOrderKeepingEveryTask) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const fs::path program = Install("signal" + std::to_string(signal));
    const fs::path database = program.parent_path() / "Zorvat.dat";
    Connection::OpenExisting(database.string())
        .Execute(
            "INSERT INTO Tasks (TaskID, DueDate, DueTime, TaskType, SchType, Active) VALUES "
            "(1, '1403/05/10', '22:30', 3, 2, 1), (2, '1403/06/01', '08:00', 9, 3, 0)");
    auto running = Start(program);
    ASSERT_TRUE(WaitUntilRunning(program, *running)) << test::ReadFile(program.string() + ".stderr");
    running->Signal(signal);
    EXPECT_EQ(running->Exit(kTimeout), 0);

    EXPECT_EQ(Files(program.parent_path()), (std::vector<std::string>{"Zorvat.dat", "zorvat"}));
    const Connection check = Connection::OpenExisting(database.string());
    EXPECT_EQ(check.QueryValue("SELECT group_concat(TaskID) FROM Tasks"), Value("1,2"));
    EXPECT_EQ(check.QueryValue("PRAGMA journal_mode"), Value("delete"));
    struct stat st {};
    ASSERT_EQ(::stat(database.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

}  // namespace
}  // namespace zorvat
