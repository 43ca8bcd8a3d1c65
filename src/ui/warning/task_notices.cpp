/*
 * Collects what the runners report into three batches (failed actions, missed one-time tasks,
 * ended repeating tasks) and logs each report to standard error as it arrives. Each batch is shown
 * once per gather period: the first report into an empty batch starts a timer, and when it fires
 * Tell joins the heading and the waiting task lines into one text and empties the batch. Tell
 * sends that text to the desktop notifier when one is set and it accepts it, and to a dialog box
 * otherwise. A refused wake timer skips batching and goes straight to a warning box.
 */
#include "ui/warning/task_notices.h"

#include <QTimer>
#include <cstdio>

#include "ui/framework/desktop_notifier.h"
#include "ui/framework/shown_digits.h"
#include "ui/warning/warning_texts.h"

namespace zorvat {
namespace {

// Each log line carries the program's prefix and ends with a newline, so lines from different
// notices never run together on standard error.
void Log(const QString& text) { std::fprintf(stderr, "zorvat: %s\n", text.toUtf8().constData()); }

}  // namespace

TaskNotices::TaskNotices(DialogService& dialogs, std::chrono::milliseconds gather, QObject* parent)
    : QObject(parent),
      dialogs_(dialogs),
      gather_(gather),
      failed_{DialogType::Plain, texts::kActionFailed, {}},
      missed_{DialogType::Information, texts::kMissedTasks, {}},
      ended_{DialogType::Information, texts::kEndedTasks, {}} {}

void TaskNotices::ActionFailed(const std::string& description) { Add(failed_, description); }

void TaskNotices::Missed(const std::string& description) { Add(missed_, description); }

void TaskNotices::Ended(const std::string& description) { Add(ended_, description); }

void TaskNotices::WakeRefused(const std::string& reason) {
  const QString text = QString::fromUtf8(texts::kWakeRefused) + "\n" + QString::fromStdString(reason);
  Log(text);
  dialogs_.Notify(nullptr, {DialogType::Warning, text, {DialogButton::OK}, DialogButton::OK});
}

void TaskNotices::Add(Batch& batch, const std::string& description) {
  QString heading = QString::fromUtf8(batch.heading);
  // The colon is added only for the log line, because the description follows on the same line
  // there; the box keeps the heading as stored and puts each task on a line of its own.
  if (!heading.endsWith(':')) heading += ':';
  Log(heading + ' ' + QString::fromStdString(description).trimmed());
  batch.tasks.push_back(description);
  // Only the first task of an empty batch arms the timer, so a task that arrives before it fires
  // joins the same box. Capturing the batch by reference holds because every batch is a member of
  // this object and `this` is the timer's context.
  if (batch.tasks.size() == 1) QTimer::singleShot(gather_, this, [this, &batch] { Tell(batch); });
}

void TaskNotices::Tell(Batch& batch) {
  QString text = QString::fromUtf8(batch.heading);
  for (const std::string& description : batch.tasks) text += "\n" + ShownDescription(description).trimmed();
  // Emptied here, so the next Add finds the batch empty and arms a new timer for a new box.
  batch.tasks.clear();
  const DialogRequest request{batch.type, text, {DialogButton::OK}, DialogButton::OK};
  if (notifier_ != nullptr && notifier_->Tell(DialogCaption(request), text)) return;
  dialogs_.Notify(nullptr, request);
}

}  // namespace zorvat
