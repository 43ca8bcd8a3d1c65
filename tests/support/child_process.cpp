#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace zorvat::test {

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
  const int r = ::posix_spawnp(&FPid, pointers[0], &actions, nullptr, pointers.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (r != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(r));
}

ChildProcess::~ChildProcess() {
  if (!Running()) return;
  ::kill(FPid, SIGTERM);
  while (::waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

bool ChildProcess::Running() {
  if (FPid < 0) return false;
  if (::waitpid(FPid, nullptr, WNOHANG) == 0) return true;
  FPid = -1;
  return false;
}

int RunToEnd(const std::vector<std::string>& argv) {
  std::vector<std::string> words = argv;
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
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
  FServer = std::make_unique<ChildProcess>(
      std::vector<std::string>{ZORVAT_TEST_XVFB, "-displayfd", "1", "-nolisten", "tcp", "-noreset"}, ends[1]);
  ::close(ends[1]);
  const std::string number = ReadLine(ends[0], 30);
  ::close(ends[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  FDisplay = ":" + number;
}

}  // namespace zorvat::test
