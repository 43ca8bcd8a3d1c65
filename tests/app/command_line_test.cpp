// The real program's command line without a running copy: commands on the database, their
// output, exit statuses and messages; and while a copy runs: commands it carries out, through
// its service on a private session bus, and the single-instance lock between them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/control/control_texts.h"
#include "core/task/occurrence.h"
#include "core/store/schema_upgrade.h"
#include "core/store/sqlite.h"
#include "core/store/store_texts.h"
#include "platform/control_service.h"
#include "platform/files.h"
#include "support/old_database.h"
#include "support/private_bus.h"
#include "support/session_bus.h"
#include "support/zorvat_process.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using test::ZorvatProcess;
using namespace std::chrono_literals;
using namespace std::string_literals;

// A status of -1 means the command could not be started or did not end with an exit status of its
// own.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class CommandLine : public ZorvatProcess {
 protected:
  // `program` with `arguments`, typed in `where` (the program's folder when not given), in the
  // test's folders, to its end.
  Outcome Run(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& where = {}) {
    // The command changes into the folder, and env -i drops the inherited environment so that only
    // the fixture's entries and the zone reach the program. Each word is wrapped in single quotes
    // so that spaces and Persian text pass as one argument.
    std::string command = "cd '" + (where.empty() ? program.parent_path() : where).string() + "' && env -i";
    for (const std::string& entry : Environment()) command += " '" + entry + "'";
    // The zone is fixed so that the solar dates and clock times the program prints and stores
    // match the ones the tests expect, whatever zone the machine is in.
    command += " TZ=Asia/Tehran '" + program.string() + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    // Standard error goes to a file in the test folder and standard output comes through the pipe,
    // so each can be checked on its own. The file is read only after pclose, once the command has
    // ended.
    command += " 2>'" + (dir / "err").string() + "'";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[4096];
    // Standard output is read to its end before pclose, so the program never blocks on a full pipe
    // while the test waits for it to exit.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.out.append(buffer, n);
    const int status = ::pclose(pipe);
    // The shell's exit status is the program's, since the program runs last. A failed cd ends the
    // chain early with the shell's own nonzero status.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.err = test::ReadFile(dir / "err");
    return outcome;
  }

  // `check` on the database, then through a running copy of `program`, which ends after it.
  void OnTheDatabaseAndThroughARunningCopy(const fs::path& program, const std::function<void(bool running)>& check) {
    // The database is always checked first and the running copy second, against the same installed
    // files. Whatever the first pass leaves stays for the second: in the relative-program test,
    // the first pass adds task 1, so the second pass finds one row after its refusals and stores
    // its own task as id 2.
    for (const bool running : {false, true}) {
      SCOPED_TRACE(running ? "through the running copy" : "on the database");
      std::unique_ptr<test::Child> copy;
      if (running) {
        copy = Start(program);
        // An assertion failure here only leaves this helper. The check is then never called for
        // the running pass.
        ASSERT_TRUE(WaitUntilRunning(program, *copy));
      }
      check(running);
      if (running) {
        // The copy is stopped through the command line, not by a signal, and must then exit with 0
        // within the fixture's timeout.
        EXPECT_EQ(Run(program, {"quit"}).status, 0);
        EXPECT_EQ(copy->Exit(test::kTimeout), 0);
      }
    }
  }

  // Opens the file directly, without the program, so the test sees what was actually stored rather
  // than what a command reports.
  static Value Stored(const fs::path& database, const std::string& sql) {
    return Connection::OpenExisting(database.string()).QueryValue(sql);
  }
};

TEST_F(CommandLine, TasksAreAddedListedAndRemovedOnTheDatabaseWithoutARunningCopy) {
  const fs::path program = Install("cli");
  const fs::path database = program.parent_path() / "Zorvat.dat";

  // Persian digits for the time, a weekly rule.
  Outcome added = Run(program, {"add", "lock", "--date", "1405/09/22", "--time", "۱۰:۳۰", "--weekly", "sat,mon"});
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(Stored(database,
                   "SELECT DueDate || ' ' || DueTime || ' ' || TaskType || ' ' || SchType || ' ' || WeekDays "
                   "FROM Tasks"),
            Value(std::string("1405/09/22 10:30 4 5 5")));
  // The description is written by the program from the weekly rule, not typed by the user, and it
  // names the chosen days.
  EXPECT_NE(Stored(database, "SELECT Des FROM Tasks").AsString().find("هر شنبه و دوشنبه"), std::string::npos);

  const Outcome listed = Run(program, {"list", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  // An rfind starting at position 0 tests only whether the text starts with the string: this
  // output must be a JSON array.
  EXPECT_EQ(listed.out.rfind("[", 0), 0u) << listed.out;
  EXPECT_NE(listed.out.find("\"action\":\"lock\""), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\"time\":\"10:30\""), std::string::npos) << listed.out;

  // The id is read from the database, because without a running copy `add` prints nothing this
  // test relies on.
  const std::string id = std::to_string(Stored(database, "SELECT TaskID FROM Tasks").AsInt32());
  EXPECT_EQ(Run(program, {"disable", id}).status, 0);
  EXPECT_EQ(Stored(database, "SELECT Active FROM Tasks"), Value(0));
  EXPECT_EQ(Run(program, {"remove", id}).status, 0);
  EXPECT_TRUE(Stored(database, "SELECT count(*) FROM Tasks") == Value(0));
}

// `list` and `next` read the rows without the data module where they can; the file's upgrade,
// its refusal and a log left by a killed copy stay as every command meets them.
TEST_F(CommandLine, ListingOnTheDatabaseUpgradesAnOlderFileRefusesALaterOneAndReadsALeftLog) {
  const fs::path program = Install("listing");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const std::string task =
      "INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType) "
      "VALUES (7, 'قفل', '1405/09/22', '10:30', 4, 2)";

  test::MakeVersion2Database(database);
  Connection::OpenExisting(database.string()).Execute(task);
  const Outcome older = Run(program, {"list"});
  EXPECT_EQ(older.status, 0) << older.err;
  // The plain listing is tab-separated: id, state, action, and so on. The row added to the
  // version-2 file appears in it after the upgrade.
  EXPECT_EQ(older.out.rfind("7\ton\tlock\t", 0), 0u) << older.out;
  // Listing alone is enough to upgrade the file to the current schema version.
  EXPECT_EQ(Stored(database, "PRAGMA user_version"), Value(kSchemaVersion));

  // A file marked one version newer than the program knows must be refused, not read or changed.
  Connection::OpenExisting(database.string()).Execute("PRAGMA user_version = " + std::to_string(kSchemaVersion + 1));
  for (const char* command : {"list", "next"}) {
    SCOPED_TRACE(command);
    const Outcome later = Run(program, {command});
    // Both commands end with 2, write nothing to standard output, and start their message with the
    // invalid-database text.
    EXPECT_EQ(later.status, 2);
    EXPECT_EQ(later.out, "");
    EXPECT_EQ(later.err.rfind(texts::kInvalidDatabase, 0), 0u) << later.err;
  }

  // A copy killed after committing a row to the log, before folding it into the file.
  test::CopyDeliveredDatabase(database);
  // A forked child commits a row in WAL mode and leaves through _exit, which runs no destructors.
  // The connection is therefore never closed and the row stays only in the -wal file, as after a
  // killed copy.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const Connection connection = Connection::OpenExisting(database.string());
    connection.Execute("PRAGMA journal_mode = WAL");
    connection.Execute(task);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // This is a precondition: without a -wal file left behind, the check below would prove nothing.
  ASSERT_TRUE(fs::exists(database.string() + "-wal"));
  const Outcome logged = Run(program, {"next", "--json"});
  EXPECT_EQ(logged.status, 0) << logged.err;
  // `next` must find row 7, which exists only in the log, so reading has to take the -wal file
  // into account.
  EXPECT_EQ(logged.out.rfind(R"({"id":7,"active":true,"action":"lock",)", 0), 0u) << logged.out;
  // Reading leaves the log file in place.
  EXPECT_TRUE(fs::exists(database.string() + "-wal"));
}

TEST_F(CommandLine, InputTheRulesRefuseEndsWithOneAndSaysWhyAndAnImpossibleCommandWithTwo) {
  const fs::path program = Install("refused");
  // Each case holds the arguments, the expected exit status and a piece of the expected message.
  // An empty piece is found in any text, which is why the message is also checked for being
  // non-empty.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string said;
  };
  const std::vector<Case> cases{
      {{"add", "explode", "--time", "10:00"}, 1, "explode"},
      {{"add", "lock", "--time", "25:00"}, 1, "تاريخ يا ساعت وارد شده معتبر نمي باشد"},
      {{"add", "lock", "--date", "1405/13/01", "--time", "10:00"}, 1, "1405/13/01"},
      {{"add", "lock", "--time", "10:00", "--weekly"}, 1, "--weekly"},
      {{"history"}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    const Outcome outcome = Run(program, c.arguments);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_FALSE(outcome.err.empty());
  }
  // None of the refused commands left a row behind.
  EXPECT_EQ(Connection::OpenExisting((program.parent_path() / "Zorvat.dat").string())
                .QueryValue("SELECT count(*) FROM Tasks"),
            Value(0));
}

TEST_F(CommandLine, ExportAndImportCarryTheTasksAndOnAskingTheSettingsToAnotherDatabase) {
  const fs::path from = Install("from");
  ASSERT_EQ(Run(from, {"add", "lock", "--date", "1405/09/22", "--time", "10:30", "--weekly", "sat,mon"}).status, 0);
  // A task that runs a program with arguments and work days, so that the export carries more than
  // the action and the time.
  ASSERT_EQ(Run(from, {"add", "run", "--date", "1405/10/01", "--time", "08:00", "--daily", "--workdays", "sat-thu",
                       "--program", "/usr/bin/tool", "--args", "-x 'y'"})
                .status,
            0);
  // Settings that differ from the defaults, including a password, so the test can tell whether the
  // import took them and whether the export leaked the password.
  Connection::OpenExisting((from.parent_path() / "Zorvat.dat").string())
      .Execute("UPDATE Config SET Snooze = 90, TNUser = 'operator', TNPass = 'p4ss-word'");

  const Outcome printed = Run(from, {"export"});
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.out.rfind(R"({"format":1,"program":"Zorvat","tasks":[{"id":1,)", 0), 0u) << printed.out;
  // The password is never written to the export.
  EXPECT_EQ(printed.out.find("p4ss-word"), std::string::npos);
  const fs::path file = dir / "tasks.json";
  const Outcome written = Run(from, {"export", file.string()});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(test::ReadFile(file), printed.out);
  // The written file is readable and writable by its owner only (0600).
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  const fs::path to = Install("to");
  const fs::path database = to.parent_path() / "Zorvat.dat";
  const Outcome imported = Run(to, {"import", file.string()});
  ASSERT_EQ(imported.status, 0) << imported.err;
  // The import prints how many tasks it added.
  EXPECT_EQ(imported.out, "2\n");
  // Both databases must list the same tasks field by field. This assumes the new database numbers
  // them the same way, starting at 1.
  EXPECT_EQ(Run(to, {"list", "--json"}).out, Run(from, {"list", "--json"}).out);
  // Without --settings the target keeps its own settings, still the defaults here.
  EXPECT_EQ(Stored(database, "SELECT Snooze || ' ' || ifnull(TNUser, '-') FROM Config"), Value("60 admin"));

  ASSERT_EQ(Run(to, {"import", file.string(), "--settings"}).status, 0);
  EXPECT_EQ(Stored(database, "SELECT Snooze || ' ' || ifnull(TNUser, '-') FROM Config"), Value("90 operator"));
  // The import with --settings added the same two tasks again: 2 + 2 = 4.
  EXPECT_EQ(Stored(database, "SELECT count(*) FROM Tasks"), Value(4));

  // What cannot be imported ends with 1, says why and adds nothing.
  test::WriteFile(dir / "later.json", R"({"format":2,"program":"Zorvat","tasks":[]})");
  // Half of a valid export gives JSON cut off in the middle, which the parser must reject with a
  // position.
  test::WriteFile(dir / "broken.json", printed.out.substr(0, printed.out.size() / 2));
  struct Case {
    std::string file;
    std::string said;
  };
  // A missing file, a newer format and broken JSON all end with 1. Each message names what was
  // refused before the reason.
  const Case cases[] = {
      {(dir / "missing.json").string(), "FILE \"" + (dir / "missing.json").string() + "\": فايل خوانده نشد"},
      {(dir / "later.json").string(), "format 2: اين فايل با نسخه جديدتر برنامه ساخته شده است"},
      {(dir / "broken.json").string(), "import: محتواي فايل معتبر نمي باشد: line 1, column "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Outcome refused = Run(to, {"import", c.file, "--settings"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
  }
  // Still 4: no refused import added a row, even in part.
  EXPECT_EQ(Stored(database, "SELECT count(*) FROM Tasks"), Value(4));
}

// The running copy owns the data: a command never writes beside it.
TEST_F(CommandLine, WhileACopyRunsACommandWritesNothing) {
  const fs::path program = Install("running");
  const std::unique_ptr<test::Child> running = Start(program);
  ASSERT_TRUE(WaitUntilRunning(program, *running));
  // With a copy running, a command on its database is refused with 2. It is not carried out beside
  // the copy: this test starts no private session bus.
  const Outcome outcome = Run(program, {"add", "lock", "--time", "10:00"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_FALSE(outcome.err.empty());
  // The copy must also end cleanly, with 0, on SIGTERM.
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(test::kTimeout), 0);
  EXPECT_EQ(Connection::OpenExisting((program.parent_path() / "Zorvat.dat").string())
                .QueryValue("SELECT count(*) FROM Tasks"),
            Value(0));
}

TEST_F(CommandLine, WhileACopyRunsItCarriesTheCommandsOutUnderItsRulesAndEndsOnQuit) {
  const test::PrivateSessionBus bus;
  const fs::path program = Install("served");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const std::unique_ptr<test::Child> running = Start(program);

  // At once: the command waits for the starting copy's service.
  const Outcome added = Run(program, {"add", "lock", "--time", "۲۳:۵۰", "--daily"});
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string id = std::to_string(Stored(database, "SELECT TaskID FROM Tasks").AsInt32());
  // Through the running copy, `add` prints the new task's id and a newline.
  EXPECT_EQ(added.out, id + "\n");
  EXPECT_EQ(Stored(database, "SELECT DueTime || ' ' || TaskType || ' ' || SchType FROM Tasks"),
            Value(std::string("23:50 4 2")));

  const Outcome listed = Run(program, {"list", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  for (const std::string& field :
       {"\"id\":" + id, std::string("\"action\":\"lock\""), std::string("\"repeat\":\"daily\""),
        std::string("\"time\":\"23:50\""), std::string("\"next_solar\":\"")}) {
    EXPECT_NE(listed.out.find(field), std::string::npos) << field << " in " << listed.out;
  }
  const Outcome next = Run(program, {"next", "--json"});
  EXPECT_NE(next.out.find("\"id\":" + id), std::string::npos) << next.out;

  EXPECT_EQ(Run(program, {"disable", id}).status, 0);
  EXPECT_EQ(Stored(database, "SELECT Active FROM Tasks"), Value(0));
  // The running copy's change is already in the listing, which starts with the task's line.
  EXPECT_EQ(Run(program, {"list"}).out.find(id + "\toff\tlock"), 0u);

  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string said;
  };
  const std::vector<Case> cases{
      {{"disable", "99"}, 1, "ID \"99\": برنامه اي با اين شماره وجود ندارد"},
      {{"add", "lock", "--time", "25:00"}, 1, "تاريخ يا ساعت وارد شده معتبر نمي باشد"},
      {{"now", "wake"}, 1, "ACTION \"wake\": اين نوع برنامه را نمي توان بي درنگ انجام داد"},
      {{"show", "settings"}, 0, ""},
      {{}, 0, ""},  // a second start: the first copy's window comes to the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(start)" : c.arguments.front() + " " + c.arguments.back());
    const Outcome outcome = Run(program, c.arguments);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
  }
  // A refusal reaches any caller on the bus as the service's own error, in the program's words.
  const ControlAnswer refused = CallControl("EnableTask", {std::int32_t{99}});
  EXPECT_EQ(refused.kind, ControlAnswer::Kind::Refused);
  EXPECT_EQ(refused.text, "ID \"99\": برنامه اي با اين شماره وجود ندارد");

  EXPECT_EQ(Run(program, {"remove", id}).status, 0);
  EXPECT_EQ(Stored(database, "SELECT count(*) FROM Tasks"), Value(0));
  EXPECT_EQ(Run(program, {"quit"}).status, 0);
  EXPECT_EQ(running->Exit(test::kTimeout), 0);
  // After quit no copy runs, so `show` has nothing to show and ends with 2.
  const Outcome after = Run(program, {"show"});
  EXPECT_EQ(after.status, 2);
  EXPECT_FALSE(after.err.empty());
}

// The running copy exports what an export on its database gives, imports under the same rules,
// reads its history, and changes a task as a whole.
TEST_F(CommandLine, ExportImportHistoryAndChangesGoThroughTheRunningCopy) {
  const test::PrivateSessionBus bus;
  const fs::path program = Install("exchange");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  ASSERT_EQ(Run(program, {"add", "lock", "--date", "1405/09/22", "--time", "10:30", "--weekly", "sat,mon"}).status, 0);
  ASSERT_EQ(Run(program, {"add", "shutdown", "--date", "1405/10/01", "--time", "08:00", "--daily"}).status, 0);
  const Outcome onTheDatabase = Run(program, {"export"});
  ASSERT_EQ(onTheDatabase.status, 0) << onTheDatabase.err;

  const std::unique_ptr<test::Child> running = Start(program);
  ASSERT_TRUE(WaitUntilRunning(program, *running));
  // An export through the running copy gives the same bytes as an export read from the database.
  EXPECT_EQ(Run(program, {"export"}).out, onTheDatabase.out);
  const fs::path file = dir / "tasks.json";
  ASSERT_EQ(Run(program, {"export", file.string()}).status, 0);
  EXPECT_EQ(test::ReadFile(file), onTheDatabase.out);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  const Outcome imported = Run(program, {"import", file.string()});
  ASSERT_EQ(imported.status, 0) << imported.err;
  // The running copy imports under the same rules: it prints the count added and refuses a newer
  // format with the same message.
  EXPECT_EQ(imported.out, "2\n");
  test::WriteFile(dir / "later.json", R"({"format":2,"program":"Zorvat","tasks":[]})");
  const Outcome later = Run(program, {"import", (dir / "later.json").string()});
  EXPECT_EQ(later.status, 1);
  EXPECT_NE(later.err.find("format 2: اين فايل با نسخه جديدتر برنامه ساخته شده است"), std::string::npos) << later.err;
  // Two tasks added before the copy started, plus two imported: 2 + 2 = 4.
  EXPECT_EQ(Stored(database, "SELECT count(*) FROM Tasks"), Value(4));

  // The limit is given in Persian digits.
  const Outcome history = Run(program, {"history", "--json", "--limit", "۵"});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_EQ(history.out.rfind("[", 0), 0u) << history.out;

  // ChangeTask replaces the whole task, not just the named fields.
  const std::vector<std::string> changed{"restart", "--time", "22:15", "--monthly", "--inactive"};
  EXPECT_EQ(CallControl("ChangeTask", {std::int32_t{1}, changed}).kind, ControlAnswer::Kind::Done);
  // The weekdays of the old weekly rule do not survive the change, and --inactive is stored as
  // Active = 0.
  EXPECT_EQ(Stored(database,
                   "SELECT TaskType || ' ' || SchType || ' ' || DueTime || ' ' || Active || ' ' || WeekDays "
                   "FROM Tasks WHERE TaskID = 1"),
            Value(std::string("2 3 22:15 0 0")));
  const ControlAnswer badTime =
      CallControl("ChangeTask", {std::int32_t{1}, std::vector<std::string>{"lock", "--time", "25:00"}});
  EXPECT_EQ(badTime.kind, ControlAnswer::Kind::Refused);
  // The refusal names the option and the value it was given before the reason.
  EXPECT_EQ(badTime.text, "--time \"25:00\": تاريخ يا ساعت وارد شده معتبر نمي باشد");
  EXPECT_EQ(CallControl("ChangeTask", {std::int32_t{99}, changed}).kind, ControlAnswer::Kind::Refused);

  EXPECT_EQ(Run(program, {"quit"}).status, 0);
  EXPECT_EQ(running->Exit(test::kTimeout), 0);
}

// One writer at a time: a copy that starts while a command holds the data waits for it, then
// runs and offers its service.
TEST_F(CommandLine, ACopyStartingWhileACommandHoldsTheDataWaitsForIt) {
  const test::PrivateSessionBus bus;
  const fs::path program = Install("waiting");
  FileLock command;
  std::error_code error;
  // The test holds the database's lock itself, as a command on the database would.
  ASSERT_EQ(command.Acquire(program.parent_path() / "Zorvat.dat", error), FileLock::Result::Held) << error.message();
  const std::unique_ptr<test::Child> running = Start(program);
  const linux_backend::BusPtr peer = test::OpenPrivateSessionBus();
  // Not while the lock is held: the copy neither opened the database nor went away.
  EXPECT_FALSE(test::WaitForOwner(peer.get(), kControlService, true, 1s));
  EXPECT_FALSE(fs::exists(program.parent_path() / "Zorvat.dat-wal"));
  EXPECT_FALSE(running->Exit(0ms));

  // Once the lock is released, the waiting copy must start and take the service name.
  command.Release();
  ASSERT_TRUE(WaitUntilRunning(program, *running));
  EXPECT_TRUE(test::WaitForOwner(peer.get(), kControlService, true, test::kTimeout));
  EXPECT_EQ(Run(program, {"quit"}).status, 0);
  EXPECT_EQ(running->Exit(test::kTimeout), 0);
}

// Two portable copies, each with its database, both running: the session bus name is the first
// one's, and a command of the second is not carried out by it.
TEST_F(CommandLine, ACommandActsOnlyOnTheRunningCopyOfItsOwnDatabase) {
  const test::PrivateSessionBus bus;
  const fs::path first = Install("copyA");
  const fs::path second = Install("copyB");
  const std::unique_ptr<test::Child> runningFirst = Start(first);
  const linux_backend::BusPtr peer = test::OpenPrivateSessionBus();
  // The first copy must own the service name before the second starts, so the name is surely the
  // first one's.
  ASSERT_TRUE(test::WaitForOwner(peer.get(), kControlService, true, test::kTimeout));
  const std::unique_ptr<test::Child> runningSecond = Start(second);
  // The second copy still runs, but without the service name.
  ASSERT_TRUE(WaitUntilRunning(second, *runningSecond));

  // Every kind of command is covered, from an empty argument list (a start) through reads, writes
  // and quit.
  const std::vector<std::vector<std::string>> commands{
      {"add", "lock", "--time", "10:00"}, {"list"}, {"disable", "1"}, {"export"}, {"show"}, {"quit"}, {}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.empty() ? "(start)" : command.front());
    const Outcome outcome = Run(second, command);
    // Each command of the second install is refused with 2, prints nothing, and names the first
    // copy's database in its message.
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind(texts::kAnotherDatabase, 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find("copyA/Zorvat.dat"), std::string::npos) << outcome.err;
  }
  // The quit typed for the second install did not stop the first copy.
  EXPECT_FALSE(runningFirst->Exit(0ms));
  EXPECT_EQ(Stored(first.parent_path() / "Zorvat.dat", "SELECT count(*) FROM Tasks"), Value(0));
  EXPECT_EQ(Stored(second.parent_path() / "Zorvat.dat", "SELECT count(*) FROM Tasks"), Value(0));

  // The first copy's own commands are its to carry out.
  EXPECT_EQ(Run(first, {"add", "lock", "--time", "10:00"}).status, 0);
  EXPECT_EQ(Stored(first.parent_path() / "Zorvat.dat", "SELECT count(*) FROM Tasks"), Value(1));
  EXPECT_EQ(Run(first, {"quit"}).status, 0);
  EXPECT_EQ(runningFirst->Exit(test::kTimeout), 0);
  runningSecond->Signal(SIGTERM);
  EXPECT_EQ(runningSecond->Exit(test::kTimeout), 0);
  // The second copy ends on SIGTERM, and its database never got a row.
  EXPECT_EQ(Stored(second.parent_path() / "Zorvat.dat", "SELECT count(*) FROM Tasks"), Value(0));
}

// An export replaces a file only when told to, never the database under any name, and writes
// through a link, which stays a link; with and without a running copy.
TEST_F(CommandLine, ExportKeepsAFileUnlessForcedNeverTheDatabaseAndWritesThroughALink) {
  const test::PrivateSessionBus bus;
  const fs::path program = Install("export");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  ASSERT_EQ(Run(program, {"add", "lock", "--time", "10:00", "--daily"}).status, 0);
  // A hard link and a symbolic link give the database two more names, which exports must also
  // refuse to write over.
  fs::create_hard_link(database, dir / "hard.dat");
  fs::create_symlink(database, dir / "soft.dat");
  const std::string exported = Run(program, {"export"}).out;
  ASSERT_EQ(exported.rfind("{", 0), 0u) << exported;

  OnTheDatabaseAndThroughARunningCopy(program, [&](bool running) {
    const fs::path kept = dir / "kept.json";
    test::WriteFile(kept, "mine");
    const Outcome refused = Run(program, {"export", kept.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(texts::kFileExists), std::string::npos) << refused.err;
    EXPECT_EQ(test::ReadFile(kept), "mine");
    // --force replaces an existing file that is not the database.
    EXPECT_EQ(Run(program, {"export", "--force", kept.string()}).status, 0);
    EXPECT_EQ(test::ReadFile(kept), exported);

    // A relative name counts as well: Run changes into the program's folder, where "Zorvat.dat" is
    // the database.
    for (const std::string& name : {database.string(), std::string("Zorvat.dat"), (dir / "hard.dat").string(),
                                     (dir / "soft.dat").string()}) {
      SCOPED_TRACE(name);
      const Outcome over = Run(program, {"export", "--force", name});
      EXPECT_EQ(over.status, 1);
      EXPECT_NE(over.err.find(texts::kExportOverDatabase), std::string::npos) << over.err;
    }
    EXPECT_EQ(Stored(database, "SELECT count(*) FROM Tasks"), Value(1));

    // A link to a file, and one to a file still to be made: both stay links.
    const fs::path target = dir / (running ? "target1.json" : "target0.json");
    const fs::path link = dir / (running ? "link1.json" : "link0.json");
    fs::create_symlink(target, link);
    EXPECT_EQ(Run(program, {"export", link.string()}).status, 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::ReadFile(target), exported);
    // Once the link's target exists, an export without --force is refused, as for a plain file.
    EXPECT_EQ(Run(program, {"export", link.string()}).status, 1);
    EXPECT_EQ(Run(program, {"export", "--force", link.string()}).status, 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::ReadFile(target), exported);
  });
}

// What `add` cannot work with is refused where it is typed, and a relative program is the file
// in the folder the command was typed in, also when a running copy, in a folder of its own,
// stores it.
TEST_F(CommandLine, AddRefusesWhatCannotRunAndTakesARelativeProgramFromWhereItWasTyped) {
  const test::PrivateSessionBus bus;
  const fs::path program = Install("relative");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  const fs::path typedIn = dir / "work";
  fs::create_directories(typedIn / "bin");
  test::WriteFile(typedIn / "bin" / "backup.sh", "#!/bin/sh\n");

  OnTheDatabaseAndThroughARunningCopy(program, [&](bool running) {
    struct Case {
      std::vector<std::string> arguments;
      std::string said;
    };
    // The expected stderr is exact: the option, the quoted value where there is one, a colon, and
    // the reason.
    const std::vector<Case> refusals{
        {{"add", "run", "--time", "10:00", "--program", "--inactive"}, "--program: "s + texts::kMissingArgument},
        {{"add", "run", "--time", "10:00", "--program", "bin/backup.sh", "--args", "-v \"a b"},
         "--args \"-v \"a b\": "s + texts::kUnclosedQuote},
        {{"add", "run", "--time", "10:00", "--program", "bin/none.sh"}, "--program \"bin/none.sh\": "s +
                                                                           texts::kProgramNotFound},
        {{"add", "run", "--time", "10:00", "--program", "/bin/echo", "--args", "\xFF"},
         "--args \"\\xFF\": "s + texts::kNotUtf8},
    };
    for (const Case& c : refusals) {
      SCOPED_TRACE(c.said);
      // Typed in the work folder, where bin/backup.sh exists and bin/none.sh does not.
      const Outcome refused = Run(program, c.arguments, typedIn);
      EXPECT_EQ(refused.status, 1);
      EXPECT_EQ(refused.err, c.said + "\n");
    }
    // Refusals add nothing. The one row in the running pass is the task the first pass added.
    EXPECT_EQ(Stored(database, "SELECT count(*) FROM Tasks"), Value(running ? 1 : 0));

    const Outcome added = Run(program, {"add", "run", "--time", "10:00", "--program", "./bin/backup.sh"}, typedIn);
    ASSERT_EQ(added.status, 0) << added.err;
    // The relative program is stored as an absolute path into the folder the command was typed in,
    // even when the running copy, which runs in its own folder, stores it.
    EXPECT_EQ(Stored(database, "SELECT ProgPath FROM Tasks WHERE TaskID = " + std::to_string(running ? 2 : 1)),
              Value((typedIn / "bin" / "backup.sh").string()));
  });
}

// A cycle goes in and comes out whole through the real program, on the database and through
// the running copy, whose runner counts the next run from the cycle's first day; a change of
// the task as a whole (the bus's ChangeTask) takes another cycle.
TEST_F(CommandLine, ACycleIsAddedListedAndChangedWhereverTheCommandRuns) {
  const test::PrivateSessionBus bus;
  const fs::path program = Install("cycle");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  OnTheDatabaseAndThroughARunningCopy(program, [&](bool running) {
    // Two days on, one off, from 1409/09/21, a date still ahead: its first run is on it.
    const Outcome added = Run(program, {"add", "wake", "--date", "1409/09/21", "--time", "07:00", "--cycle", "۳",
                                        "--on", "1-2", "--skip-holidays"});
    ASSERT_EQ(added.status, 0) << added.err;
    // The new id is the first line of the output.
    const std::string id = added.out.substr(0, added.out.find('\n'));
    const Outcome listed = Run(program, {"list", "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find(R"({"id":)" + id +
                              R"(,"active":true,"action":"wake","rule":{"repeat":"cycle","every":1,)"
                              R"("cycle":{"length":3,"days":[1,2]},"until":null,"times":0,"runs":0,"workdays":"all",)"
                              R"("skip_holidays":true},"date":"1409/09/21","time":"07:00",)"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find(R"("next_solar":"1409/09/21 07:00","description":" روشن كردن سيستم  چرخه 3 روزه: )"
                              R"(روزهاي 1 و 2  و اگر تعطيل رسمي باشد)"),
              std::string::npos)
        << listed.out;

    // Day 9 cannot be part of an 8-day cycle. This is refused before anything else, even without a
    // date.
    const Outcome refused = Run(program, {"add", "wake", "--time", "07:00", "--cycle", "8", "--on", "1,9"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "--on \"9\": "s + texts::kCycleDayBeyondLength + "\n");

    if (running) {
      const std::vector<std::string> changed{"wake",    "--date", "1409/09/21", "--time", "07:00",
                                             "--cycle", "6",      "--on",       "2,4"};
      EXPECT_EQ(CallControl("ChangeTask", {std::stoi(id), changed}).kind, ControlAnswer::Kind::Done);
      EXPECT_EQ(
          Stored(database, "SELECT SchType || ' ' || CycleLength || ' ' || CycleDays FROM Tasks WHERE TaskID = " + id),
          Value(std::string("8 6 10")));
      // The changed cycle runs on days 2 and 4 counted from 1409/09/21, which is day 1. So the
      // next run is day 2, 1409/09/22.
      EXPECT_NE(Run(program, {"next"}).out.find(id + "\ton\twake\t1409/09/22 07:00\t"), std::string::npos);
    }
    // The task is removed so that the running pass starts from an empty table.
    EXPECT_EQ(Run(program, {"remove", id}).status, 0);
  });
}

// A run put off from its warning is the next run `list` and `next` show, through the running
// copy as on the database, as the window's list shows it.
TEST_F(CommandLine, ListAndNextShowAPostponedRun) {
  const test::PrivateSessionBus bus;
  const fs::path program = Install("postponed");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  // Two days ahead, at the start of a minute: later than the daily rule's next run.
  const std::int64_t postponed = (std::time(nullptr) / 60 + 2 * 24 * 60) * 60;
  // The row is written directly: a daily task due long ago, with PostponedTo as epoch seconds.
  Connection::OpenExisting(database.string())
      .Execute("INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, Active, PostponedTo) "
               "VALUES (1, 'd', '1400/01/01', '03:00', 4, 2, 1, " + std::to_string(postponed) + ")");
  std::string expected;
  {
    // The expected line is worked out in the same zone that Run gives the commands, so both sides
    // print the same solar date and time.
    const test::ScopedZone zone("Asia/Tehran");
    const SolarMoment moment = ToSolarMoment(std::chrono::system_clock::time_point{std::chrono::seconds(postponed)});
    expected = "1\ton\tlock\t" + moment.date + " " + moment.clock + "\td\n";
  }
  EXPECT_EQ(Run(program, {"list"}).out, expected);
  EXPECT_EQ(Run(program, {"next"}).out, expected);
  // The running copy writes the moments in its zone: the commands' own.
  std::vector<std::string> env = Environment();
  env.push_back("TZ=Asia/Tehran");
  // The copy is started with an explicit environment instead of Start, so that the zone can be
  // added; its standard error goes to a file beside the program.
  const auto running = std::make_unique<test::Child>(program, env, program.string() + ".stderr");
  ASSERT_TRUE(WaitUntilRunning(program, *running));
  EXPECT_EQ(Run(program, {"list"}).out, expected);
  EXPECT_EQ(Run(program, {"next"}).out, expected);
  EXPECT_EQ(Run(program, {"quit"}).status, 0);
  EXPECT_EQ(running->Exit(test::kTimeout), 0);
}

TEST_F(CommandLine, HelpAndVersionPrintAndEndWithZero) {
  const fs::path program = Install("help");
  const Outcome help = Run(program, {"--help"});
  EXPECT_EQ(help.status, 0);
  // The help text includes the usage of `list`.
  EXPECT_NE(help.out.find("zorvat list [--json]"), std::string::npos);
  const Outcome version = Run(program, {"--version"});
  EXPECT_EQ(version.status, 0);
  // The version output contains the version the test was built with.
  EXPECT_NE(version.out.find(ZORVAT_TEST_SHORT_VERSION), std::string::npos) << version.out;
}

}  // namespace
}  // namespace zorvat
