#include "app/main_loop.h"

#include <QApplication>

namespace zorvat {

void MainLoop::Quit() {
  if (FRunning) {
    QCoreApplication::quit();
    return;
  }
  FEndEarly = true;
  QApplication::closeAllWindows();
}

int MainLoop::Run() {
  if (FEndEarly) return 0;
  FRunning = true;
  const int code = QApplication::exec();
  FRunning = false;
  return code;
}

}  // namespace zorvat
