#pragma once
// The real program in a test: copies of the executable with the delivered database beside
// them, started in a clean environment without a display.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/paths.h"
#include "support/delivered_database.h"
#include "support/temp_dir.h"

extern char** environ;

namespace zorvat::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous, for the sanitizer build on a small machine.
inline constexpr auto kTimeout = 20s;

inline constexpr const char* kFakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// A running copy of the program; killed if a test leaves it running.
class Child {
 public:
  // `wrapper` (a command such as setpriv with its options) starts the program when given.
  Child(const fs::path& program, const std::vector<std::string>& env, const fs::path& errors,
        std::vector<std::string> wrapper = {}) {
    std::vector<char*> envp;
    for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, program.parent_path().c_str());
    std::vector<std::string> words = std::move(wrapper);
    words.push_back(program.string());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + words.front() + ": " + std::to_string(error));
  }
  ~Child() {
    if (status_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The exit code, or nothing when the program is still running after `timeout` (or ended by
  // a signal).
  std::optional<int> Exit(std::chrono::milliseconds timeout) {
    for (const auto end = std::chrono::steady_clock::now() + timeout; !status_;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
      } else if (std::chrono::steady_clock::now() >= end) {
        return std::nullopt;
      } else {
        std::this_thread::sleep_for(10ms);
      }
    }
    return WIFEXITED(*status_) ? std::optional(WEXITSTATUS(*status_)) : std::nullopt;
  }
  void Signal(int signal) const { ::kill(pid_, signal); }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Copies of the program in a test folder of their own, started as a user starts them.
class ZorvatProcess : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir / "run", ec);
    fs::permissions(dir / "run", fs::perms::owner_all, ec);
  }

  // A copy of the program under `name` in `folder`, with the desktop program it starts and the
  // delivered database beside it.
  fs::path Install(const std::string& folder, const std::string& name = "zorvat", bool database = true) {
    const fs::path home = dir / folder;
    fs::create_directories(home);
    fs::copy_file(fs::path(GetExeDir()) / "zorvat", home / name, fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(GetExeDir()) / "zorvat-desktop", home / "zorvat-desktop",
                  fs::copy_options::overwrite_existing);
    if (database) test::CopyDeliveredDatabase(home / "Zorvat.dat");
    return home / name;
  }

  // An install in `prefix` as cmake --install lays it out: the program in bin/, the desktop
  // program it starts in libexec/zorvat/, the delivered database in share/zorvat/ (made when
  // asked for, with `share/zorvat` only created otherwise).
  static fs::path InstallInPrefix(const fs::path& prefix, bool database = true) {
    const fs::path program = prefix / "bin" / "zorvat";
    const fs::path libexec = prefix / "libexec" / "zorvat";
    for (const fs::path& folder : {program.parent_path(), libexec, DeliveredIn(prefix).parent_path()}) {
      fs::create_directories(folder);
    }
    fs::copy_file(fs::path(GetExeDir()) / "zorvat", program);
    fs::copy_file(fs::path(GetExeDir()) / "zorvat-desktop", libexec / "zorvat-desktop");
    if (database) test::CopyDeliveredDatabase(DeliveredIn(prefix));
    return program;
  }

  // Where an install in `prefix` keeps its delivered database.
  static fs::path DeliveredIn(const fs::path& prefix) {
    return prefix / "share" / "zorvat" / "delivered" / "Zorvat.dat";
  }

  // The help file beside a copy of the program.
  static void InstallHelp(const fs::path& program) {
    fs::copy_file(fs::path(GetExeDir()) / "Zorvat.qch", program.parent_path() / "Zorvat.qch",
                  fs::copy_options::overwrite_existing);
  }

  // This process's environment without a display, with the runtime and configuration
  // folders in the test's folder.
  std::vector<std::string> Environment(bool runtimeDir = true) const {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const std::string name = text.substr(0, text.find('='));
      if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "XDG_RUNTIME_DIR" && name != "TMPDIR" &&
          name != "XDG_CONFIG_HOME" && name != "XDG_CONFIG_DIRS" && name != "XDG_CACHE_HOME" &&
          name != "XDG_DATA_HOME" &&
          name != "QT_QPA_PLATFORM") {
        env.push_back(text);
      }
    }
    // The start-at-log-in entry written at exit lands in the test's folders, never the machine's.
    env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
    env.push_back("XDG_CONFIG_DIRS=" + (dir / "xdg").string());
    env.push_back("XDG_CACHE_HOME=" + (dir / "cache").string());
    env.push_back("XDG_DATA_HOME=" + (dir / "data").string());
    env.push_back(runtimeDir ? "XDG_RUNTIME_DIR=" + (dir / "run").string() : "TMPDIR=" + (dir / "tmp").string());
    return env;
  }

  // Environment() in Tehran's zone with the program's clock, and its children's, shifted by
  // libfaketime as `faketime` says ("FAKETIME=..." or the entries naming a timestamp file).
  // Entries named in `replaced` are left out, for the caller to give its own.
  std::vector<std::string> FakedTimeEnvironment(const std::vector<std::string>& faketime,
                                                const std::vector<std::string>& replaced = {}) const {
    std::vector<std::string> env;
    for (const std::string& entry : Environment()) {
      const std::string name = entry.substr(0, entry.find('='));
      if (name != "TZ" && name != "ASAN_OPTIONS" &&
          std::find(replaced.begin(), replaced.end(), name) == replaced.end()) {
        env.push_back(entry);
      }
    }
    env.push_back("TZ=Asia/Tehran");
    env.push_back(std::string("LD_PRELOAD=") + kFakeTimeLibrary);
    env.insert(env.end(), faketime.begin(), faketime.end());
    env.push_back("DONT_FAKE_MONOTONIC=1");
    // The sanitizer runtime would refuse a library loaded before it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
    return env;
  }

  // True once `done` holds; false when `running` ends or `limit` passes first.
  static bool WaitFor(Child& running, const std::function<bool()>& done,
                      std::chrono::steady_clock::duration limit = kTimeout) {
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      if (done()) return true;
      if (running.Exit(0ms)) return false;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  std::unique_ptr<Child> Start(const fs::path& program, bool runtimeDir = true, std::vector<std::string> wrapper = {}) {
    return std::make_unique<Child>(program, Environment(runtimeDir), program.string() + ".stderr", std::move(wrapper));
  }

  // Running with its database open: the write-ahead log appears once the data module is up.
  static bool WaitUntilRunning(const fs::path& program, Child& child) {
    for (const auto end = std::chrono::steady_clock::now() + kTimeout; std::chrono::steady_clock::now() < end;) {
      // Both files of the write-ahead log: the second comes a moment after the first.
      if (fs::exists(program.parent_path() / "Zorvat.dat-wal") && fs::exists(program.parent_path() / "Zorvat.dat-shm")) {
        return true;
      }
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

}  // namespace zorvat::test
