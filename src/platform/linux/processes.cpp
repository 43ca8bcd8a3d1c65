/*
 * Runs programs in two ways. RunAndWait spawns a program with stdin on /dev/null and stdout and
 * stderr on pipes, reads both pipes while it runs, keeping at most 64 KiB of each, then reaps it
 * and records a normal exit's status. StartAfterExit starts a detached program given the read end
 * of a pipe and returns the write end inside an ExitNotice. While any writer stays open, that read
 * end never sees end of file. ExitNotice owns that one descriptor and can only be moved.
 */
#include "platform/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "platform/linux/detached_process.h"
#include "platform/linux/unique_fd.h"

extern char** environ;

namespace zorvat {
namespace {

using linux_backend::UniqueFd;

// The cap applies to stdout and to stderr separately; bytes past it are still read and dropped, so
// a child never blocks on a full pipe.
constexpr std::size_t kKeptOutput = 64 * 1024;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

bool MakePipe(Pipe& pipe) {
  int ends[2];
  // O_CLOEXEC keeps both ends out of any other program this process starts; the spawn's dup2 gives
  // the child its own copies on 1 and 2.
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  pipe.read.Reset(ends[0]);
  pipe.write.Reset(ends[1]);
  return true;
}

// Spawn attributes that give the child a clean signal state: our mask and handlers are ours.
class CleanSignals {
 public:
  CleanSignals() {
    ::posix_spawnattr_init(&attributes_);
    sigset_t set;
    ::sigemptyset(&set);
    ::posix_spawnattr_setsigmask(&attributes_, &set);
    ::sigfillset(&set);
    ::posix_spawnattr_setsigdefault(&attributes_, &set);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~CleanSignals() { ::posix_spawnattr_destroy(&attributes_); }
  CleanSignals(const CleanSignals&) = delete;
  CleanSignals& operator=(const CleanSignals&) = delete;
  const posix_spawnattr_t* Get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
};

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

// Reads both pipes until each is closed, keeping the first kKeptOutput bytes of each.
void Drain(UniqueFd& output, UniqueFd& errors, ProgramRun& run) {
  // A finished pipe is marked by setting its fd to -1, which poll skips, and the loop ends once
  // both are -1.
  std::array<pollfd, 2> fds{pollfd{output.Get(), POLLIN, 0}, pollfd{errors.Get(), POLLIN, 0}};
  std::array<std::string*, 2> texts{&run.output, &run.errors};
  std::array<char, 4096> buffer{};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    // Waits without a time-out; any poll error but EINTR ends the drain with what was read so far.
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      // End of file (0) or a read error other than EINTR stops watching that pipe.
      if (n <= 0) {
        fds[i].fd = -1;
        continue;
      }
      std::string& text = *texts[i];
      // Example: with 65000 bytes kept and n=4096, the room is 65536-65000=536, so 536 bytes are
      // appended; once 65536 are kept the room is 0.
      text.append(buffer.data(),
                  std::min<std::size_t>(static_cast<std::size_t>(n), kKeptOutput - std::min(kKeptOutput, text.size())));
    }
  }
}

}  // namespace

ProgramRun RunAndWait(const std::string& program, const std::vector<std::string>& arguments) {
  ProgramRun run;
  Pipe output;
  Pipe errors;
  if (!MakePipe(output) || !MakePipe(errors)) return run;
  FileActions actions;
  ::posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.Get(), output.write.Get(), STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(actions.Get(), errors.write.Get(), STDERR_FILENO);
  // Nothing else of ours (locks, sockets, the database) goes to the child.
  ::posix_spawn_file_actions_addclosefrom_np(actions.Get(), STDERR_FILENO + 1);
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into `words`, so `words` must outlive the spawn; argv[0] is the program as given.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const CleanSignals signals;
  pid_t pid = -1;
  const int failed = ::posix_spawnp(&pid, program.c_str(), actions.Get(), signals.Get(), argv.data(), environ);
  // The parent's write ends must close now, or Drain would never see end of file while this
  // process still holds writers.
  output.write.Reset();
  errors.write.Reset();
  if (failed != 0) {
    // posix_spawnp returns its error instead of setting errno, so it is copied there for the
    // caller.
    errno = failed;
    return run;
  }
  // Draining comes before waitpid: a child stuck on a full pipe would never exit.
  Drain(output.read, errors.read, run);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return run;
  }
  // A child ended by a signal leaves run.status as ProgramRun starts it.
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

ExitNotice::~ExitNotice() {
  if (fd_ >= 0) ::close(fd_);
}

// The moved-from notice is left at -1, so its destructor closes nothing.
ExitNotice::ExitNotice(ExitNotice&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ExitNotice& ExitNotice::operator=(ExitNotice&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

// The descriptor is let go of on purpose: the system closes it as the process ends, after
// everything else the process does on its way out.
void ExitNotice::KeepUntilExit() { fd_ = -1; }

ExitNotice StartAfterExit(const std::string& program, const std::vector<std::string>& arguments) {
  Pipe pipe;
  if (!MakePipe(pipe)) return {};
  if (!linux_backend::StartDetached(program, arguments, {}, pipe.read.Get())) return {};
  // Release hands the write end to the notice; this process's read end closes when `pipe` leaves
  // scope.
  return ExitNotice(pipe.write.Release());
}

}  // namespace zorvat
