#include "app/main_loop.h"

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zorvat {
namespace {

std::atomic<bool> gWatching{false};
std::atomic<bool> gTold{false};
QtMessageHandler gQtHandler = nullptr;

// Qt ends the process itself when the display's connection breaks (exit on X11, _exit on
// Wayland), after one of these warnings.
bool TellsOfALostDisplay(const QString& message) {
  return message.contains(QLatin1String("connection broke")) ||
         message.contains(QLatin1String("Wayland connection experienced a fatal error")) ||
         message.contains(QLatin1String("Could not connect to display"));
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (TellsOfALostDisplay(message)) TellEnd("the display connection was lost: " + message.toStdString());
  if (type == QtFatalMsg) TellEnd("Qt stopped the program: " + message.toStdString());
  if (gQtHandler != nullptr) gQtHandler(type, context, message);
}

void OnExit() { TellEnd("exit() was called outside the program's ways out"); }

// Only what a signal handler may do: write a fixed text, then die as the signal would have.
void OnCrash(int signal) {
  if (gWatching.load() && !gTold.exchange(true)) {
    char text[96] = "zorvat: ending: crashed with signal ";
    std::size_t length = std::strlen(text);
    char digits[8];
    int n = 0;
    for (int value = signal; value > 0 && n < 7; value /= 10) digits[n++] = static_cast<char>('0' + value % 10);
    while (n > 0 && length < sizeof text - 2) text[length++] = digits[--n];
    text[length++] = '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, length);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void TellEnd(std::string_view why) {
  if (!gWatching.load() || gTold.exchange(true)) return;
  std::fprintf(stderr, "zorvat: ending: %.*s\n", static_cast<int>(why.size()), why.data());
  std::fflush(stderr);
}

bool EndTold() { return gTold.load(); }

void WatchForUntoldEnds() {
  gWatching = true;
  // A write to a pipe or socket whose reader has gone (the log's reader, a child's pipe) fails
  // with EPIPE instead of ending the program without a word.
  ::signal(SIGPIPE, SIG_IGN);
  for (const int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(crash, OnCrash);
  std::atexit(OnExit);
  gQtHandler = qInstallMessageHandler(OnQtMessage);
}

void MainLoop::Quit(std::string_view why) {
  TellEnd(why);
  if (running_) {
    QCoreApplication::quit();
    return;
  }
  endEarly_ = true;
  QApplication::closeAllWindows();
}

int MainLoop::Run() {
  if (endEarly_) return 0;
  running_ = true;
  const int code = QApplication::exec();
  running_ = false;
  TellEnd(expected_.empty() ? "the event loop ended without being asked to" : expected_);
  return code;
}

}  // namespace zorvat
