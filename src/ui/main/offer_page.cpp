// The support page's sending and the update's progress in the caption.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "core/error.h"
#include "ui/forms/application.h"
#include "ui/forms/form_texts.h"
#include "ui/main/main_form.h"
#include "ui/main/main_texts.h"

namespace zorvat {
namespace {

// What the echo thread hands back; it may outlive the window.
struct EchoAnswer {
  std::atomic<bool> done{false};
  std::atomic<bool> reachable{false};
};

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

void TfrmMain::btnPostClick() {
  if (!FPlugins.internetReachable) {
    PostWhenReachable(true);
    return;
  }
  // The echo waits up to five seconds: the window stays free meanwhile, with the button
  // disabled so one click asks once.
  btnPost->setEnabled(false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  const auto answer = std::make_shared<EchoAnswer>();
  std::thread([answer, reachable = FPlugins.internetReachable] {
    bool answered = false;
    try {
      answered = reachable();
    } catch (...) {
    }
    answer->reachable = answered;
    answer->done = true;
  }).detach();
  FEchoWatch = new QTimer(this);
  connect(FEchoWatch, &QTimer::timeout, this, [this, answer] {
    if (!answer->done) return;
    FEchoWatch->deleteLater();
    FEchoWatch = nullptr;
    QApplication::restoreOverrideCursor();
    btnPost->setEnabled(true);
    RunGuarded([this, &answer] { PostWhenReachable(answer->reachable); });
  });
  FEchoWatch->start(50);
}

void TfrmMain::PostWhenReachable(bool reachable) {
  if (!reachable) throw Error(texts::kNoInternet);
  if (!Confirm(texts::kConfirmSend)) return;
  lblSent->setText(Text(texts::kOfferSending));
  // The text's line breaks travel as CR LF.
  QString body = edtBody->toPlainText();
  body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  FPlugins.sendOffer(Offer{Utf8(edtName->text()), Utf8(edtEmail->text()), Utf8(edtTel->text()),
                           Utf8(edtSubject->text()), Utf8(body)});
}

void TfrmMain::ShowOfferSent() { lblSent->setText(Text(texts::kOfferSent)); }

void TfrmMain::ShowUpdateProgress(int percent) {
  if (FCaptionBeforeUpdate.isNull()) FCaptionBeforeUpdate = windowTitle();
  setWindowTitle(Text(texts::kUpdateProgress) + QString::number(percent) + QLatin1Char('%'));
}

void TfrmMain::EndUpdateProgress() {
  if (FCaptionBeforeUpdate.isNull()) return;
  setWindowTitle(FCaptionBeforeUpdate);
  FCaptionBeforeUpdate = QString();
}

}  // namespace zorvat
