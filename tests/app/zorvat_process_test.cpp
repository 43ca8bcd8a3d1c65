// The real program, started as a user starts it: the single-instance guard, a missing or bad
// database, and the orderly end on a termination signal. Each test runs copies of the
// executable in a folder of its own with a copy of the delivered database.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "core/store/sqlite.h"
#include "support/zorvat_process.h"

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
