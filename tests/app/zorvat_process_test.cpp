// The real program, started as a user starts it: the single-instance guard, a missing or bad
// database, and the orderly end on a termination signal. Each test runs copies of the
// executable in a folder of its own with a copy of the delivered database.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "core/settings/paths.h"
#include "core/store/sqlite.h"
#include "support/delivered_database.h"
#include "support/temp_dir.h"

extern char** environ;

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;

const std::string kInvalidDatabase = "فايل اطلاعات نا معتبر است";
// Generous, for the sanitizer build on a small machine.
constexpr auto kTimeout = 20s;

// A running copy of the program; killed if a test leaves it running.
class Child {
 public:
  Child(const fs::path& program, const std::vector<std::string>& env, const fs::path& errors) {
    std::vector<char*> envp;
    for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, program.parent_path().c_str());
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const int error = posix_spawn(&FPid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + path + ": " + std::to_string(error));
  }
  ~Child() {
    if (FStatus) return;
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The exit code, or nothing when the program is still running after `timeout` (or ended by
  // a signal).
  std::optional<int> Exit(std::chrono::milliseconds timeout) {
    for (const auto end = std::chrono::steady_clock::now() + timeout; !FStatus;) {
      int status = 0;
      if (::waitpid(FPid, &status, WNOHANG) == FPid) {
        FStatus = status;
      } else if (std::chrono::steady_clock::now() >= end) {
        return std::nullopt;
      } else {
        std::this_thread::sleep_for(10ms);
      }
    }
    return WIFEXITED(*FStatus) ? std::optional(WEXITSTATUS(*FStatus)) : std::nullopt;
  }
  void Signal(int signal) const { ::kill(FPid, signal); }

 private:
  pid_t FPid = -1;
  std::optional<int> FStatus;
};

class ZorvatProcess : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir / "run", ec);
    fs::permissions(dir / "run", fs::perms::owner_all, ec);
  }

  // A copy of the program under `name` in `folder`, with the delivered database beside it.
  fs::path Install(const std::string& folder, const std::string& name = "zorvat", bool database = true) {
    const fs::path home = dir / folder;
    fs::create_directories(home);
    fs::copy_file(fs::path(GetExeDir()) / "zorvat", home / name, fs::copy_options::overwrite_existing);
    if (database) test::CopyDeliveredDatabase(home / "Zorvat.dat");
    return home / name;
  }

  // This process's environment without a display, with the runtime and configuration
  // folders in the test's folder.
  std::vector<std::string> Environment(bool runtimeDir = true) const {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const std::string name = text.substr(0, text.find('='));
      if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "XDG_RUNTIME_DIR" && name != "TMPDIR" &&
          name != "XDG_CONFIG_HOME" && name != "QT_QPA_PLATFORM") {
        env.push_back(text);
      }
    }
    env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
    env.push_back(runtimeDir ? "XDG_RUNTIME_DIR=" + (dir / "run").string() : "TMPDIR=" + (dir / "tmp").string());
    return env;
  }

  std::unique_ptr<Child> Start(const fs::path& program, bool runtimeDir = true) {
    return std::make_unique<Child>(program, Environment(runtimeDir), program.string() + ".stderr");
  }

  // Running with its database open: the write-ahead log appears once the data module is up.
  static bool WaitUntilRunning(const fs::path& program, Child& child) {
    for (const auto end = std::chrono::steady_clock::now() + kTimeout; std::chrono::steady_clock::now() < end;) {
      if (fs::exists(program.parent_path() / "Zorvat.dat-wal")) return true;
      if (child.Exit(0ms)) return false;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  static std::vector<std::string> Files(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".stderr") names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  std::error_code ec;
};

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
