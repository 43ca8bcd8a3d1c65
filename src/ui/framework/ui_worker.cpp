/*
 * Runs one piece of work at a time on a jthread and hands its end back to the UI thread through
 * MainThread::Post. Run disables the button and sets the busy cursor. Finished is posted once the
 * work returns or throws; it undoes both, then runs done or rethrows the error inside RunGuarded.
 */
#include "ui/framework/ui_worker.h"

#include <QAbstractButton>
#include <QApplication>

#include "platform/main_thread.h"
#include "ui/framework/application.h"

namespace zorvat {

UiWorker::UiWorker(MainThread& mainThread) : mainThread_(mainThread) {}

UiWorker::~UiWorker() {
  alive_->store(false);
  worker_.request_stop();
  if (worker_.joinable()) worker_.join();
  if (busy_) QApplication::restoreOverrideCursor();
}

void UiWorker::Run(QAbstractButton* button, std::function<void(std::stop_token stop)> work,
                   std::function<void()> done) {
  if (worker_.joinable()) worker_.join();  // the one before has posted its end already
  busy_ = true;
  button_ = button;
  if (button != nullptr) button->setEnabled(false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  worker_ = std::jthread([this, work = std::move(work), done = std::move(done)](std::stop_token stop) {
    std::exception_ptr failure;
    try {
      work(std::move(stop));
    } catch (...) {
      failure = std::current_exception();
    }
    // The posted call holds its own copy of alive_, so once the worker is destroyed it sees false
    // and does nothing.
    mainThread_.Post([this, alive = alive_, failure, done] {
      if (alive->load()) Finished(failure, done);
    });
  });
}

void UiWorker::Finished(const std::exception_ptr& failure, const std::function<void()>& done) {
  busy_ = false;
  QApplication::restoreOverrideCursor();
  if (button_) button_->setEnabled(true);
  button_ = nullptr;
  RunGuarded([&] {
    if (failure) std::rethrow_exception(failure);
    done();
  });
}

}  // namespace zorvat
