/*
 * Gathers the runners' messages in three batches: failed actions, missed one-time tasks and ended
 * repeating tasks. Each description is logged on standard error at once. The first description of
 * an empty batch starts a single-shot timer. When that timer fires, the whole batch is told in one
 * message. A refused wake timer is told at once.
 */
#include "ui/schedule/task_notices.h"

#include <QTimer>
#include <cstdio>

#include "ui/forms/desktop_notifier.h"
#include "ui/forms/shown_digits.h"
#include "ui/schedule/schedule_texts.h"

namespace zorvat {
namespace {

void Log(const QString& text) { std::fprintf(stderr, "zorvat: %s\n", text.toUtf8().constData()); }

}  // namespace

TaskNotices::TaskNotices(DialogService& dialogs, std::chrono::milliseconds gather, QObject* parent)
    : QObject(parent),
      FDialogs(dialogs),
      FGather(gather),
      FFailed{DialogType::Plain, texts::kActionFailed, {}},
      FMissed{DialogType::Information, texts::kMissedTasks, {}},
      FEnded{DialogType::Information, texts::kEndedTasks, {}} {}

void TaskNotices::ActionFailed(const std::string& description) { Add(FFailed, description); }

void TaskNotices::Missed(const std::string& description) { Add(FMissed, description); }

void TaskNotices::Ended(const std::string& description) { Add(FEnded, description); }

void TaskNotices::WakeRefused(const std::string& reason) {
  const QString text = QString::fromUtf8(texts::kWakeRefused) + "\n" + QString::fromStdString(reason);
  Log(text);
  FDialogs.Notify(nullptr, {DialogType::Warning, text, {DialogButton::OK}, DialogButton::OK});
}

void TaskNotices::Add(Batch& batch, const std::string& description) {
  QString heading = QString::fromUtf8(batch.heading);
  // The colon is added for the log line only; the box keeps the heading as stored.
  if (!heading.endsWith(':')) heading += ':';
  Log(heading + ' ' + QString::fromStdString(description).trimmed());
  batch.tasks.push_back(description);
  // Only the first description starts the timer. With a 2000 ms gather, three missed tasks added
  // within one second end up in one box of three lines.
  if (batch.tasks.size() == 1) QTimer::singleShot(FGather, this, [this, &batch] { Tell(batch); });
}

void TaskNotices::Tell(Batch& batch) {
  QString text = QString::fromUtf8(batch.heading);
  for (const std::string& description : batch.tasks) text += "\n" + ShownDescription(description).trimmed();
  // Emptying the batch lets the next Add start a fresh timer.
  batch.tasks.clear();
  const DialogRequest request{batch.type, text, {DialogButton::OK}, DialogButton::OK};
  // A desktop notification, when the notifier shows it, takes the place of the dialog box.
  if (FNotifier != nullptr && FNotifier->Tell(DialogCaption(request), text)) return;
  FDialogs.Notify(nullptr, request);
}

}  // namespace zorvat
