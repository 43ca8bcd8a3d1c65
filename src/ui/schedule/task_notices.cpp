#include "ui/schedule/task_notices.h"

#include <QTimer>
#include <cstdio>

#include "ui/schedule/schedule_texts.h"

namespace zorvat {
namespace {

void Log(const QString& text) { std::fprintf(stderr, "zorvat: %s\n", text.toUtf8().constData()); }

}  // namespace

TaskNotices::TaskNotices(DialogService& dialogs, QObject* parent) : QObject(parent), FDialogs(dialogs) {}

void TaskNotices::ActionFailed(const std::string& description) {
  Log(QString::fromUtf8(texts::kActionFailed) + ":" + QString::fromStdString(description));
  FDialogs.Notify(nullptr, {DialogType::Plain, QString::fromUtf8(texts::kActionFailed), {DialogButton::OK}, DialogButton::OK});
}

void TaskNotices::WakeRefused(const std::string& reason) {
  const QString text = QString::fromUtf8(texts::kWakeRefused) + "\n" + QString::fromStdString(reason);
  Log(text);
  FDialogs.Notify(nullptr, {DialogType::Warning, text, {DialogButton::OK}, DialogButton::OK});
}

void TaskNotices::Missed(const std::string& description) {
  Log(QString::fromUtf8(texts::kMissedTasks) + QString::fromStdString(description));
  FMissed.push_back(description);
  // The runners that end together are all posted before the event loop comes round.
  if (FMissed.size() == 1) QTimer::singleShot(0, this, [this] { TellMissed(); });
}

void TaskNotices::TellMissed() {
  QString text = QString::fromUtf8(texts::kMissedTasks);
  for (const std::string& description : FMissed) text += "\n" + QString::fromStdString(description).trimmed();
  FMissed.clear();
  FDialogs.Notify(nullptr, {DialogType::Information, text, {DialogButton::OK}, DialogButton::OK});
}

}  // namespace zorvat
