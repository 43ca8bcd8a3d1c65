#pragma once
// Programs this program runs for its own work (an archive unpacked, the package manager asked),
// as opposed to a task's program: started without a shell between, their output kept for the
// caller rather than mixed into ours.

#include <string>
#include <vector>

namespace zorvat {

struct ProgramRun {
  // The exit status; -1 when the program could not be started or was ended by a signal.
  int status = -1;
  // What it wrote, each cut at 64 KiB.
  std::string output;
  std::string errors;
};

// Runs `program` (a name looked up on $PATH, or a path) with `arguments`, its standard input
// empty, and waits for it to end.
ProgramRun RunAndWait(const std::string& program, const std::vector<std::string>& arguments);

// The write end of a pipe that a detached program reads as its standard input: that program
// sees the end of its input once this is closed, by its destruction or by the end of this
// process, however it ends. Such a program can so wait for this one to be gone.
class ExitNotice {
 public:
  ExitNotice() = default;
  explicit ExitNotice(int fd) : fd_(fd) {}
  ~ExitNotice();
  ExitNotice(ExitNotice&& other) noexcept;
  ExitNotice& operator=(ExitNotice&& other) noexcept;
  ExitNotice(const ExitNotice&) = delete;
  ExitNotice& operator=(const ExitNotice&) = delete;

  bool Valid() const { return fd_ >= 0; }
  // Left open until this process ends: the waiting program goes on only then.
  void KeepUntilExit();

 private:
  int fd_ = -1;
};

// Starts `program` (a path) with `arguments`, detached in a session of its own, its standard
// input the read end of the notice returned. An invalid notice when it could not be started.
ExitNotice StartAfterExit(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace zorvat
