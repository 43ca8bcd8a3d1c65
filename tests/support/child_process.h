#pragma once
// A helper process of a test (a bus daemon, a mock service, an X server), ended with the
// object.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace zorvat::test {

class ChildProcess {
 public:
  // Starts argv[0] (searched on $PATH when it has no "/") with the test's environment; its
  // standard output goes to `stdoutFd` when that is given, else to /dev/null. Its standard
  // input comes from `stdinFd` when that is given, else it is the test's.
  explicit ChildProcess(const std::vector<std::string>& argv, int stdoutFd = -1, int stdinFd = -1);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False once the process has ended.
  bool Running();

 private:
  pid_t pid_ = -1;
};

// Runs argv to its end; its exit status, or -1 when it did not end normally.
int RunToEnd(const std::vector<std::string>& argv);

// Runs argv to its end and gives what it wrote to standard output.
std::string OutputOf(const std::vector<std::string>& argv);

// The first line that `fd` delivers, without its newline; empty when it closes first.
// Gives up after `seconds` so a broken helper fails the test instead of hanging it.
std::string ReadLine(int fd, int seconds);

// An Xvfb server of its own on a free display number, ready when the constructor returns.
class XServer {
 public:
  XServer();
  // ":N", for $DISPLAY.
  const std::string& Display() const { return display_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
};

}  // namespace zorvat::test
