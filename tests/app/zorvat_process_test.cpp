// The real program, started as a user starts it: the single-instance guard, a missing or bad
// database, and the orderly end on a termination signal. Each test runs copies of the
// executable in a folder of its own with a copy of the delivered database.

#include "support/zorvat_process.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "core/store/sqlite.h"
#include "support/child_process.h"
#include "support/private_bus.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
const std::string kInvalidDatabase = "فايل اطلاعات نا معتبر است";

using test::Child;
using test::kTimeout;
using test::ZorvatProcess;

// The program's own words on standard error, for the start's messages.
const std::string kDataLockFailed = "قفل اطلاعات برنامه گرفته نشد";
const std::string kConfigFolderUnusable = "پوشه تنظيمات كاربر قابل استفاده نيست";
const std::string kSettingsNotWritable = "فايل تنظيمات قابل نوشتن نيست";
const std::string kDatabaseNotWritable = "پوشه فايل اطلاعات قابل نوشتن نيست";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Root may read and write anything: as root the program runs as "nobody", who is given `owned`
// (and may pass through the test's folder). Empty (as it is) for any other account.
std::vector<std::string> AsOrdinaryUser(const fs::path& testDir, const std::vector<fs::path>& owned) {
  if (::geteuid() != 0) return {};
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) throw std::runtime_error("no account nobody");
  fs::permissions(testDir, fs::perms::others_exec, fs::perm_options::add);
  for (const fs::path& path : owned) {
    if (::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) throw std::runtime_error("chown " + path.string());
    if (!fs::is_directory(fs::symlink_status(path))) continue;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
      if (::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) throw std::runtime_error("chown");
    }
  }
  return {ZORVAT_TEST_SETPRIV, "--reuid=" + std::to_string(nobody->pw_uid), "--regid=" + std::to_string(nobody->pw_gid),
          "--clear-groups", "--"};
}

// Every copy for the same data meets one lock, whatever its environment or file name: a copy
// started from a shell without the session's runtime folder (su, ssh, a cron job) ends like any
// second copy, having asked the first over the session bus to show its window. A copy with a
// database of its own is another program's data and runs beside.
TEST_F(ZorvatProcess, ASecondCopyForTheSameDataEndsAtOnceWithZeroWhileTheFirstRuns) {
  const test::PrivateSessionBus bus;
  struct Case {
    bool firstRuntimeDir;
    bool secondRuntimeDir;
    const char* secondName;
  };
  const Case cases[] = {{true, true, "zorvat"}, {true, false, "zorvat"}, {false, true, "zorvat"}, {true, true, "zorvat2"}};
  fs::create_directories(dir / "tmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.secondName) + (c.firstRuntimeDir ? " first with" : " first without") +
                 (c.secondRuntimeDir ? ", second with XDG_RUNTIME_DIR" : ", second without XDG_RUNTIME_DIR"));
    const fs::path first = Install("first");
    auto running = Start(first, c.firstRuntimeDir);
    ASSERT_TRUE(WaitUntilRunning(first, *running)) << test::ReadFile(first.string() + ".stderr");

    const fs::path second = first.parent_path() / c.secondName;
    if (second != first) fs::copy_file(first, second);
    const std::vector<std::string> before = Files(first.parent_path());
    const fs::path errors = second.string() + ".second.stderr";
    EXPECT_EQ(Child(second, Environment(c.secondRuntimeDir), errors).Exit(kTimeout), 0);
    EXPECT_EQ(test::ReadFile(errors), "");
    EXPECT_EQ(Files(first.parent_path()), before);

    const fs::path other = Install("other");
    auto beside = Start(other, c.secondRuntimeDir);
    EXPECT_TRUE(WaitUntilRunning(other, *beside)) << test::ReadFile(other.string() + ".stderr");
    beside->Signal(SIGTERM);
    EXPECT_EQ(beside->Exit(kTimeout), 0);

    EXPECT_EQ(running->Exit(0ms), std::nullopt);  // the first copy is unchanged
    running->Signal(SIGTERM);
    EXPECT_EQ(running->Exit(kTimeout), 0);
    fs::remove_all(dir / "first");
    fs::remove_all(dir / "other");
  }
}

// Where the first copy cannot be reached, the second says so and ends with 2, leaving the
// first as it was.
TEST_F(ZorvatProcess, ASecondCopyThatCannotReachTheFirstSaysSoAndEndsWithTwo) {
  const test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  const fs::path first = Install("unreachable");
  auto running = Start(first);
  ASSERT_TRUE(WaitUntilRunning(first, *running)) << test::ReadFile(first.string() + ".stderr");
  const fs::path errors = first.string() + ".second.stderr";
  EXPECT_EQ(Child(first, Environment(), errors).Exit(kTimeout), 2);
  EXPECT_NE(test::ReadFile(errors).find("org.zorvat.Zorvat"), std::string::npos) << test::ReadFile(errors);
  EXPECT_EQ(running->Exit(0ms), std::nullopt);
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0);
}

// Installed copies (the executable in bin/, the desktop program it starts in libexec/zorvat/,
// the delivered database in share/zorvat/) keep the user's database in the data folder, whoever
// may write beside the executable; the session's copy and one started without its runtime
// folder meet the same lock there. The desktop program goes by the `zorvat` that started it:
// its process name, and the start-at-log-in entry it writes.
TEST_F(ZorvatProcess, InstalledCopiesShareTheUsersDatabaseAndItsLock) {
  const test::PrivateSessionBus bus;
  const fs::path program = InstallInPrefix(dir / "prefix");
  Connection::OpenExisting(DeliveredIn(dir / "prefix").string())
      .Execute("UPDATE Config SET LoadAtStartup = 1");
  fs::create_directories(dir / "tmp");
  const fs::path data = dir / "data" / "zorvat";
  const auto running = Start(program);
  const auto open = [&] { return fs::exists(data / "Zorvat.dat-wal"); };
  ASSERT_TRUE(WaitFor(*running, open)) << test::ReadFile(program.string() + ".stderr");
  EXPECT_FALSE(fs::exists(program.parent_path() / "Zorvat.dat"));
  EXPECT_EQ(fs::status(data / "Zorvat.dat").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  const std::string proc = "/proc/" + std::to_string(running->Pid());
  EXPECT_EQ(test::ReadFile(proc + "/comm"), "zorvat\n");
  EXPECT_EQ(fs::read_symlink(proc + "/exe"), dir / "prefix" / "libexec" / "zorvat" / "zorvat-desktop");
  // Written once the tasks are read, after the log appears.
  const fs::path entry = dir / "xdg" / "autostart" / "Zorvat.desktop";
  ASSERT_TRUE(WaitFor(*running, [&] { return fs::exists(entry); })) << test::ReadFile(program.string() + ".stderr");
  EXPECT_NE(test::ReadFile(entry).find("\nExec=" + program.string() + " --minimized\n"), std::string::npos)
      << test::ReadFile(entry);

  const fs::path errors = program.string() + ".second.stderr";
  EXPECT_EQ(Child(program, Environment(false), errors).Exit(kTimeout), 0);
  EXPECT_EQ(test::ReadFile(errors), "");
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0);
}

// The same install in a prefix the user owns and may write (cmake --install --prefix ~/.local),
// started by that user.
TEST_F(ZorvatProcess, AnInstallInAPrefixTheUserOwnsStarts) {
  const fs::path prefix = dir / "home" / ".local";
  const fs::path program = InstallInPrefix(prefix);
  for (const char* folder : {"data", "config", "cache"}) fs::create_directories(dir / folder);
  const std::vector<std::string> wrapper =
      AsOrdinaryUser(dir.Path(), {dir / "home", dir / "data", dir / "config", dir / "cache", dir / "run"});
  const auto running = Start(program, true, wrapper);
  const auto open = [&] { return fs::exists(dir / "data" / "zorvat" / "Zorvat.dat-wal"); };
  ASSERT_TRUE(WaitFor(*running, open)) << test::ReadFile(program.string() + ".stderr");
  EXPECT_FALSE(fs::exists(program.parent_path() / "Zorvat.dat"));
  running->Signal(SIGTERM);
  EXPECT_EQ(running->Exit(kTimeout), 0);
}

// Every way the program ends is said in the log, once, with what ended it: the termination
// signals and a hang-up end it in order; a broken pipe (the log's reader gone) does not end it
// at all; a display connection that breaks ends it, said before Qt ends the process.
TEST_F(ZorvatProcess, EveryEndIsToldOnceInTheLogWithItsCause) {
  struct Case {
    const char* name;
    int signal;           // sent once the program runs; 0: the X server goes instead
    std::optional<int> code;
    const char* told;
  };
  const Case cases[] = {{"term", SIGTERM, 0, "zorvat: ending: signal SIGTERM\n"},
                        {"interrupt", SIGINT, 0, "zorvat: ending: signal SIGINT\n"},
                        {"hang-up", SIGHUP, 0, "zorvat: ending: signal SIGHUP\n"},
                        {"broken pipe", SIGPIPE, 0, "zorvat: ending: signal SIGTERM\n"},
                        {"display lost", 0, 1, "zorvat: ending: the display connection was lost"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path program = Install(std::string("end-") + c.name);
    auto server = std::make_unique<test::XServer>();
    std::vector<std::string> env = Environment();
    if (c.signal == 0) {
      env.push_back("DISPLAY=" + server->Display());
      env.push_back("QT_QPA_PLATFORM=xcb");
    }
    const fs::path errors = program.string() + ".stderr";
    Child running(program, env, errors);
    ASSERT_TRUE(WaitUntilRunning(program, running)) << test::ReadFile(errors);
    if (c.signal == 0) {
      server.reset();
    } else {
      running.Signal(c.signal);
    }
    if (c.signal == SIGPIPE) {
      EXPECT_EQ(running.Exit(500ms), std::nullopt) << "a broken pipe ended the program\n" << test::ReadFile(errors);
      running.Signal(SIGTERM);
    }
    EXPECT_EQ(running.Exit(kTimeout), c.code);
    const std::string told = test::ReadFile(errors);
    EXPECT_EQ(Count(told, "zorvat: ending: "), 1u) << told;
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
  }
}

// A database that cannot be locked leaves the copy unguarded: it says so and ends.
TEST_F(ZorvatProcess, ADatabaseThatCannotBeLockedEndsTheStartWithTheMessage) {
  const fs::path program = Install("unlocked");
  const fs::path database = program.parent_path() / "Zorvat.dat";
  fs::permissions(database, fs::perms::owner_write);
  const std::vector<std::string> wrapper = AsOrdinaryUser(dir.Path(), {program.parent_path(), dir / "run"});
  const auto code = Start(program, true, wrapper)->Exit(kTimeout);
  EXPECT_EQ(code, 1);
  const std::string errors = test::ReadFile(program.string() + ".stderr");
  EXPECT_NE(errors.find("zorvat: cannot lock " + database.string()), std::string::npos) << errors;
  EXPECT_EQ(Count(errors, kDataLockFailed), 1u) << errors;
  EXPECT_EQ(Files(program.parent_path()), (std::vector<std::string>{"Zorvat.dat", "zorvat", "zorvat-desktop"}));
}

// A database the user cannot write (its folder read-only, or the file as well): the start tells
// that in its own words, not that the file is invalid, and ends; the reading commands read the
// file as it is, and a command that would change it is refused with the same words. The file
// stays as it was.
TEST_F(ZorvatProcess, ADatabaseThatCannotBeWrittenIsToldSoAndTheReadingCommandsReadIt) {
  struct Case {
    const char* name;
    fs::perms file;
  };
  const Case cases[] = {{"read-only folder", fs::perms::owner_read | fs::perms::owner_write},
                        {"read-only file and folder", fs::perms::owner_read}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path program = Install(std::string("unwritable-") + (c.file == fs::perms::owner_read ? "file" : "folder"));
    const fs::path folder = program.parent_path();
    const fs::path database = folder / "Zorvat.dat";
    Connection::OpenExisting(database.string())
        .Execute("INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, Active) "
                 "VALUES (7, 'lock', '1499/01/01', '10:00', 4, 2, 1)");
    const std::string contents = test::ReadFile(database);
    fs::create_directories(dir / "config");
    const fs::path out = dir / "run" / "listed";
    const std::vector<std::string> wrapper = AsOrdinaryUser(dir.Path(), {folder, dir / "config", dir / "run"});
    fs::permissions(database, c.file);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // A command as the user types it; what it prints goes to `out`. The program is the shell's $0.
    const auto run = [&](const std::string& words) {
      std::vector<std::string> with = wrapper;
      with.insert(with.end(), {"/bin/sh", "-c", "exec \"$0\" " + words + " > '" + out.string() + "'"});
      return Child(program, Environment(), dir / "run" / "command.stderr", with).Exit(kTimeout);
    };

    EXPECT_EQ(Start(program, true, wrapper)->Exit(kTimeout), 1);
    const std::string errors = test::ReadFile(program.string() + ".stderr");
    EXPECT_EQ(Count(errors, kDatabaseNotWritable), 1u) << errors;
    EXPECT_EQ(errors.find(kInvalidDatabase), std::string::npos) << errors;
    EXPECT_NE(errors.find("cannot be written"), std::string::npos) << errors;

    for (const char* reading : {"list", "next"}) {
      SCOPED_TRACE(reading);
      EXPECT_EQ(run(reading), 0) << test::ReadFile(dir / "run" / "command.stderr");
      EXPECT_EQ(test::ReadFile(out).rfind("7\t", 0), 0u) << test::ReadFile(out);
    }
    EXPECT_EQ(run("disable 7"), 2);
    const std::string refused = test::ReadFile(dir / "run" / "command.stderr");
    EXPECT_EQ(Count(refused, kDatabaseNotWritable), 1u) << refused;
    EXPECT_EQ(test::ReadFile(database), contents);
    EXPECT_EQ(Files(folder), (std::vector<std::string>{"Zorvat.dat", "zorvat", "zorvat-desktop"}));
    fs::permissions(folder, fs::perms::owner_all);
    fs::permissions(database, fs::perms::owner_read | fs::perms::owner_write);
  }
}

// A settings file that cannot be written, with a proxy the window fills in: the start says so
// once and the program runs, ends in order and leaves the file as it was.
TEST_F(ZorvatProcess, ASettingsFileThatCannotBeWrittenIsToldOnceAndTheProgramRuns) {
  struct Case {
    const char* name;
    fs::perms file;
    fs::perms folder;
  };
  const Case cases[] = {{"read-only file", fs::perms::owner_read, fs::perms::owner_all},
                        {"read-only folder", fs::perms::owner_read | fs::perms::owner_write,
                         fs::perms::owner_read | fs::perms::owner_exec}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path program = Install(std::string("settings-") + (c.folder == fs::perms::owner_all ? "file" : "folder"));
    const fs::path config = dir / "config";
    fs::remove_all(config);
    fs::create_directories(config);
    const std::string settings = "[Settings]\nActiveTab=1\n";
    test::WriteFile(config / "Zorvat.ini", settings);
    std::vector<std::string> wrapper = AsOrdinaryUser(dir.Path(), {program.parent_path(), config, dir / "run"});
    fs::permissions(config / "Zorvat.ini", c.file);
    fs::permissions(config, c.folder);
    std::vector<std::string> env = Environment();
    env.push_back("http_proxy=http://192.0.2.7:3128");
    auto running = std::make_unique<Child>(program, env, program.string() + ".stderr", wrapper);
    EXPECT_TRUE(WaitUntilRunning(program, *running)) << test::ReadFile(program.string() + ".stderr");
    // Past the making of the main window, which fills in the proxy.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(running->Exit(0ms), std::nullopt);
    running->Signal(SIGTERM);
    EXPECT_EQ(running->Exit(kTimeout), 0);
    const std::string errors = test::ReadFile(program.string() + ".stderr");
    EXPECT_EQ(Count(errors, kSettingsNotWritable), 1u) << errors;
    fs::permissions(config, fs::perms::owner_all);
    EXPECT_EQ(test::ReadFile(config / "Zorvat.ini"), settings);
    fs::remove_all(program.parent_path());
  }
}

// A copy without its desktop program beside it (or in libexec/zorvat/) says where it looked and
// ends with two; its commands go on working.
TEST_F(ZorvatProcess, ACopyWithoutItsDesktopProgramSaysWhereItLookedAndItsCommandsWork) {
  const fs::path program = Install("alone");
  fs::remove(program.parent_path() / "zorvat-desktop");
  EXPECT_EQ(Start(program)->Exit(kTimeout), 2);
  const std::string errors = test::ReadFile(program.string() + ".stderr");
  EXPECT_NE(errors.find("zorvat: the desktop program cannot be started (" + program.parent_path().string() +
                        "/zorvat-desktop: No such file or directory, "),
            std::string::npos)
      << errors;
  EXPECT_EQ(test::RunToEnd({program.string(), "add", "lock", "--time", "09:00"}), 0);
  EXPECT_NE(test::OutputOf({program.string(), "list"}).find("\ton\tlock\t"), std::string::npos);
}

// Without a usable configuration folder nothing the program keeps for the user can be kept:
// the start says so and ends, never by abort.
TEST_F(ZorvatProcess, NoUsableConfigurationFolderEndsTheStartWithTheMessage) {
  const fs::path program = Install("noconfig");
  test::WriteFile(dir / "config", "");
  const auto code = Start(program)->Exit(kTimeout);
  EXPECT_EQ(code, 1);
  const std::string errors = test::ReadFile(program.string() + ".stderr");
  EXPECT_EQ(Count(errors, kConfigFolderUnusable), 1u) << errors;
  EXPECT_EQ(test::ReadFile(dir / "config"), "");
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

// An installed copy's database is the user's own, made in their data folder; where that folder
// cannot be made the start ends with the database's message and says why.
TEST_F(ZorvatProcess, AnInstalledCopyWithoutAUserDataFolderEndsWithTheMessage) {
  const fs::path program = InstallInPrefix(dir / "installed");
  const fs::path delivered = DeliveredIn(dir / "installed");
  const std::string contents = test::ReadFile(delivered);
  test::WriteFile(dir / "data", "");  // where the user's data folder would be

  EXPECT_EQ(Start(program)->Exit(kTimeout), 1);
  const std::string errors = test::ReadFile(program.string() + ".stderr");
  EXPECT_NE(errors.find("\n" + kInvalidDatabase + "\n"), std::string::npos) << errors;
  // The reason says what failed.
  EXPECT_NE(errors.find("zorvat: no folder for the user's data"), std::string::npos) << errors;
  EXPECT_EQ(Files(program.parent_path()), std::vector<std::string>{"zorvat"});
  EXPECT_EQ(test::ReadFile(delivered), contents);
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

    EXPECT_EQ(Files(program.parent_path()), (std::vector<std::string>{"Zorvat.dat", "zorvat", "zorvat-desktop"}));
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
