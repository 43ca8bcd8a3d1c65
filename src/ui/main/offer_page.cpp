// The support page's sending and the update's progress in the caption.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "core/error.h"
#include "ui/forms/ui_worker.h"
#include "ui/forms/form_texts.h"
#include "ui/forms/shown_digits.h"
#include "ui/main/main_form.h"
#include "ui/main/main_texts.h"

namespace zorvat {
namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

void TfrmMain::btnPostClick() {
  // Without a check the message goes straight to confirmation, as if the internet answered.
  if (!FPlugins.internetReachable) {
    PostWhenReachable(true);
    return;
  }
  // The echo waits up to five seconds: the window stays free meanwhile.
  if (!FEcho) FEcho = std::make_unique<UiWorker>(FServices.mainThread);
  // A second click while the check runs is ignored.
  if (FEcho->Busy()) return;
  // Starts false; written by the worker step and read by the second step back on the UI thread.
  auto reachable = std::make_shared<bool>(false);
  FEcho->Run(btnPost, [reachable, check = FPlugins.internetReachable](std::stop_token stop) {
               *reachable = check(std::move(stop));
             },
             [this, reachable] { PostWhenReachable(*reachable); });
}

void TfrmMain::PostWhenReachable(bool reachable) {
  // No answer ends Send with an Error before any question is asked.
  if (!reachable) throw Error(texts::kNoInternet);
  if (!Confirm(texts::kConfirmSend)) return;
  // The label says sending until ShowOfferSent replaces it.
  lblSent->setText(Text(texts::kOfferSending));
  // The text's line breaks travel as CR LF.
  QString body = edtBody->toPlainText();
  // For example, two lines a and b travel as a, CR LF, b.
  body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  FPlugins.sendOffer(Offer{Utf8(edtName->text()), Utf8(edtEmail->text()), Utf8(edtTel->text()),
                           Utf8(edtSubject->text()), Utf8(body)});
}

void TfrmMain::ShowOfferSent() { lblSent->setText(Text(texts::kOfferSent)); }

void TfrmMain::ShowUpdateProgress(int percent) {
  // Only the first call of a download keeps the caption, so later calls (40, then 41) never store
  // the progress text as the caption to restore.
  if (FCaptionBeforeUpdate.isNull()) FCaptionBeforeUpdate = windowTitle();
  setWindowTitle(Text(texts::kUpdateProgress) + ShownNumber(percent) + QLatin1Char('%'));
}

void TfrmMain::EndUpdateProgress() {
  if (FCaptionBeforeUpdate.isNull()) return;
  setWindowTitle(FCaptionBeforeUpdate);
  // Back to null so the next download saves the caption again, and a repeated call returns early.
  FCaptionBeforeUpdate = QString();
}

}  // namespace zorvat
