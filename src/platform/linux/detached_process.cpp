/*
 * Starts a program fully detached by forking twice. The first child calls setsid, forks the
 * grandchild that runs the program, and exits at once, so the parent reaps it right away. A
 * close-on-exec pipe reports back: a failing grandchild or intermediate writes its errno there,
 * and a successful exec just closes its end. FindExecutable separately searches $PATH for a name.
 */
#include "platform/linux/detached_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/linux/unique_fd.h"

namespace zorvat::linux_backend {
namespace {

// Between fork and exec only async-signal-safe calls are allowed (other threads may have
// held locks when we forked), so everything is prepared before.
[[noreturn]] void FailChild(int reportFd) {
  // Saved first, because the write below may change errno.
  const int error = errno;
  [[maybe_unused]] const ssize_t n = ::write(reportFd, &error, sizeof error);
  ::_exit(127);
}

[[noreturn]] void ExecGrandchild(const char* program, char* const* argv, const char* folder, int standardInput,
                                 int reportFd) {
  // -1 keeps our standard input; dup2 runs before close_range, so the given descriptor may be
  // closed there once copied.
  if (standardInput >= 0 && ::dup2(standardInput, STDIN_FILENO) < 0) FailChild(reportFd);
  // The program gets our standard streams and nothing else of ours (locks, sockets).
  if (reportFd > 3) ::close_range(3, static_cast<unsigned>(reportFd) - 1, 0);
  ::close_range(static_cast<unsigned>(reportFd) + 1, UINT_MAX, 0);
  // A blocked mask and ignored signals both survive exec, so both are reset for the program;
  // sigaction just fails for signals that cannot be changed.
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(signal, &standard, nullptr);
  }
  if (folder[0] != '\0' && ::chdir(folder) != 0) FailChild(reportFd);
  ::execv(program, argv);
  // Reached only when execv fails; on success the close-on-exec pipe closes with nothing written.
  FailChild(reportFd);
}

// The grandchild inherits the new session without being its leader.
[[noreturn]] void RunIntermediate(const char* program, char* const* argv, const char* folder, int standardInput,
                                  int reportFd) {
  ::setsid();
  const pid_t pid = ::fork();
  if (pid < 0) FailChild(reportFd);
  if (pid == 0) ExecGrandchild(program, argv, folder, standardInput, reportFd);
  ::_exit(0);
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                   int standardInput) {
  // argv[0] is the program path itself. The pointers point into `words`, which outlives the fork.
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int ends[2];
  // O_CLOEXEC makes a successful exec close the grandchild's write end.
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);

  const pid_t intermediate = ::fork();
  if (intermediate < 0) return false;
  if (intermediate == 0) RunIntermediate(program.c_str(), argv.data(), folder.c_str(), standardInput, writeEnd.Get());

  // Our own write end must close, or the read below would never see end of file.
  writeEnd.Reset();
  int status = 0;
  // The intermediate exits right after its fork, so this wait is short; EINTR retries.
  while (::waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
  }
  // The report pipe closes on a successful exec; a failing child writes its errno first.
  int childError = 0;
  ssize_t n = 0;
  // Blocks until every write end is gone: the intermediate's when it exits, the grandchild's on
  // exec or exit.
  while ((n = ::read(readEnd.Get(), &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof childError)) {
    errno = childError;
    return false;
  }
  // With no errno reported, success means the intermediate exited 0, which it does once its fork
  // worked.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string FindExecutable(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  const std::string folders(path);
  // `<=` lets an empty last entry be tried. Example: PATH "/usr/bin::/bin:" tries /usr/bin/name,
  // ./name, /bin/name, then ./name again. start then passes the size, which ends the loop.
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace zorvat::linux_backend
