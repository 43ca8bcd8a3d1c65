/*
 * Runs one piece of work at a time on a background thread. While it runs, the starting button is
 * disabled and the busy cursor is shown. When the work ends, its outcome (an error or none) is
 * posted through MainThread to Finished. Finished restores the cursor and button, then rethrows
 * the error or runs the completion inside RunGuarded.
 */
#include "ui/forms/ui_worker.h"

#include <QAbstractButton>
#include <QApplication>

#include "platform/main_thread.h"
#include "ui/forms/application.h"

namespace zorvat {

UiWorker::UiWorker(MainThread& mainThread) : FMainThread(mainThread) {}

UiWorker::~UiWorker() {
  // Cleared first, so that an end already posted by the thread finds the flag false and does
  // nothing once this object is gone.
  FAlive->store(false);
  FWorker.request_stop();
  if (FWorker.joinable()) FWorker.join();
  if (FBusy) QApplication::restoreOverrideCursor();
}

void UiWorker::Run(QAbstractButton* button, std::function<void(std::stop_token stop)> work,
                   std::function<void()> done) {
  if (FWorker.joinable()) FWorker.join();  // the one before has posted its end already
  FBusy = true;
  FButton = button;
  if (button != nullptr) button->setEnabled(false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  FWorker = std::jthread([this, work = std::move(work), done = std::move(done)](std::stop_token stop) {
    std::exception_ptr failure;
    try {
      work(std::move(stop));
    } catch (...) {
      failure = std::current_exception();
    }
    FMainThread.Post([this, alive = FAlive, failure, done] {
      if (alive->load()) Finished(failure, done);
    });
  });
}

void UiWorker::Finished(const std::exception_ptr& failure, const std::function<void()>& done) {
  FBusy = false;
  QApplication::restoreOverrideCursor();
  if (FButton) FButton->setEnabled(true);
  FButton = nullptr;
  RunGuarded([&] {
    if (failure) std::rethrow_exception(failure);
    done();
  });
}

}  // namespace zorvat
