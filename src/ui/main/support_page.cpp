// The support page's sending and the update's progress in the caption.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "core/error.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/shown_digits.h"
#include "ui/framework/ui_worker.h"
#include "ui/main/main_texts.h"
#include "ui/main/main_window.h"

namespace zorvat {
namespace {

// toStdString encodes as UTF-8, the form the Offer fields take.
std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

// With no reachability check supplied, sending proceeds as if the internet were reachable.
// Otherwise the check runs on the worker. A click while a check is still running is ignored. The
// result passes from the worker to the completion through a shared bool.
void MainWindow::btnPostClick() {
  if (!plugins_.internetReachable) {
    PostWhenReachable(true);
    return;
  }
  // The echo waits up to five seconds: the window stays free meanwhile.
  if (!echo_) echo_ = std::make_unique<UiWorker>(services_.mainThread);
  if (echo_->Busy()) return;
  auto reachable = std::make_shared<bool>(false);
  echo_->Run(
      btnPost,
      [reachable, check = plugins_.internetReachable](std::stop_token stop) { *reachable = check(std::move(stop)); },
      [this, reachable] { PostWhenReachable(*reachable); });
}

// Throws when unreachable. After confirmation, the label shows that sending is under way until
// ShowOfferSent replaces it.
void MainWindow::PostWhenReachable(bool reachable) {
  if (!reachable) throw Error(texts::kNoInternet);
  if (!Confirm(texts::kConfirmSend)) return;
  lblSent->setText(Text(texts::kOfferSending));
  // The text's line breaks travel as CR LF.
  QString body = edtBody->toPlainText();
  body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  plugins_.sendOffer(
      Offer{Utf8(edtName->text()), Utf8(edtEmail->text()), Utf8(edtTel->text()), Utf8(edtSubject->text()), Utf8(body)});
}

void MainWindow::ShowOfferSent() { lblSent->setText(Text(texts::kOfferSent)); }

// The caption is saved only on the first progress call. A null captionBeforeUpdate_ means no
// update is in progress, and EndUpdateProgress restores the caption and clears it back to null.
void MainWindow::ShowUpdateProgress(int percent) {
  if (captionBeforeUpdate_.isNull()) captionBeforeUpdate_ = windowTitle();
  setWindowTitle(Text(texts::kUpdateProgress) + ShownNumber(percent) + QLatin1Char('%'));
}

void MainWindow::EndUpdateProgress() {
  if (captionBeforeUpdate_.isNull()) return;
  setWindowTitle(captionBeforeUpdate_);
  captionBeforeUpdate_ = QString();
}

}  // namespace zorvat
