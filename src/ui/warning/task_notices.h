#pragma once
// What the runners have to tell the user: boxes that nobody waits for (and lines on standard
// error, where a desktop session keeps its log).

#include <QObject>
#include <QString>
#include <chrono>
#include <string>
#include <vector>

#include "ui/framework/dialog_service.h"

namespace zorvat {

class DesktopNotifier;

class TaskNotices final : public QObject {
 public:
  // Tasks told of within `gather` of the first share its box: the actions of one minute run
  // side by side and end a little apart.
  explicit TaskNotices(DialogService& dialogs, std::chrono::milliseconds gather = std::chrono::seconds(1),
                       QObject* parent = nullptr);

  // An action the system refused or that failed: "فعاليت مورد نظر انجام نشد", then the task.
  void ActionFailed(const std::string& description);
  // The wake timer could not be armed; `reason` is the system's.
  void WakeRefused(const std::string& reason);
  // A one-time task that ended without acting.
  void Missed(const std::string& description);
  // A repeating task that has reached the end its rule sets.
  void Ended(const std::string& description);

  // Where `notifier` finds a notification server, the runners' news go there instead of a box
  // (null: boxes only).
  void SetNotifier(DesktopNotifier* notifier) { notifier_ = notifier; }

 private:
  // Tasks told of in one box, under one heading, a task a line.
  struct Batch {
    DialogType type;
    const char* heading;
    std::vector<std::string> tasks;
  };
  void Add(Batch& batch, const std::string& description);
  void Tell(Batch& batch);

  DialogService& dialogs_;
  std::chrono::milliseconds gather_;
  Batch failed_;
  Batch missed_;
  Batch ended_;
  DesktopNotifier* notifier_ = nullptr;
};

}  // namespace zorvat
