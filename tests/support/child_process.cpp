#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zorvat::test {
namespace {

// A helper the test runs to its end (ip, xdotool, a converter) gets this long.
constexpr std::chrono::seconds kRunPatience{120};
// A helper asked to end gets this long before it is killed.
constexpr std::chrono::seconds kEndPatience{10};

// The wait status once `pid` has ended, or nothing when it still runs after `patience`.
std::optional<int> WaitForEnd(pid_t pid, std::chrono::seconds patience) {
  const auto end = std::chrono::steady_clock::now() + patience;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return status;
    if (ended < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace


ChildProcess::ChildProcess(const std::vector<std::string>& argv, int stdoutFd, int stdinFd) {
  std::vector<std::string> words = argv;
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) {
    ::posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  } else {
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (stdinFd >= 0) ::posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  const int r = ::posix_spawnp(&pid_, pointers[0], &actions, nullptr, pointers.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (r != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(r));
}

ChildProcess::~ChildProcess() {
  if (!Running()) return;
  ::kill(pid_, SIGTERM);
  if (!WaitForEnd(pid_, kEndPatience)) {
    ::kill(pid_, SIGKILL);
    WaitForEnd(pid_, kEndPatience);
  }
}

bool ChildProcess::Running() {
  if (pid_ < 0) return false;
  if (::waitpid(pid_, nullptr, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

int RunToEnd(const std::vector<std::string>& argv) {
  std::vector<std::string> words = argv;
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) return -1;
  std::optional<int> status = WaitForEnd(pid, kRunPatience);
  if (!status) {
    std::fprintf(stderr, "%s still ran after %lld s: killed\n", argv[0].c_str(),
                 static_cast<long long>(kRunPatience.count()));
    ::kill(pid, SIGKILL);
    WaitForEnd(pid, kEndPatience);
    return -1;
  }
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

std::string OutputOf(const std::vector<std::string>& argv) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed for " + argv[0]);
  std::string output;
  {
    const ChildProcess child(argv, ends[1]);
    ::close(ends[1]);
    char buffer[4096];
    ssize_t n = 0;
    pollfd ready{ends[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + kRunPatience;
    // A helper that never closes its output is ended with the child object, its output so far kept.
    while (std::chrono::steady_clock::now() < end && ::poll(&ready, 1, 1000) >= 0) {
      if ((ready.revents & (POLLIN | POLLHUP)) == 0) continue;
      n = ::read(ends[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
  }
  return output;
}

std::string ReadLine(int fd, int seconds) {
  std::string line;
  pollfd wait{fd, POLLIN, 0};
  while (::poll(&wait, 1, seconds * 1000) > 0) {
    char c = 0;
    if (::read(fd, &c, 1) != 1 || c == '\n') break;
    line += c;
  }
  return line;
}

XServer::XServer() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed for Xvfb");
  // Xvfb picks a free display and tells its number once it accepts connections. Without
  // -noreset it would reset, refusing connections for a moment, whenever its last client
  // leaves.
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{ZORVAT_TEST_XVFB, "-displayfd", "1", "-nolisten", "tcp", "-noreset"}, ends[1]);
  ::close(ends[1]);
  const std::string number = ReadLine(ends[0], 30);
  ::close(ends[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  display_ = ":" + number;
}

}  // namespace zorvat::test
