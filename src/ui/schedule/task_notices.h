#pragma once
// What the runners have to tell the user: boxes that nobody waits for (and lines on standard
// error, where a desktop session keeps its log).

#include <QObject>
#include <string>
#include <vector>

#include "ui/forms/dialog_service.h"

namespace zorvat {

class TaskNotices final : public QObject {
 public:
  explicit TaskNotices(DialogService& dialogs, QObject* parent = nullptr);

  // An action the system refused or that failed: "فعاليت مورد نظر انجام نشد".
  void ActionFailed(const std::string& description);
  // The wake timer could not be armed; `reason` is the system's.
  void WakeRefused(const std::string& reason);
  // A one-time task that ended without acting. Those that end together (at start, or in the
  // first pass after a sleep) are told in one box.
  void Missed(const std::string& description);

 private:
  void TellMissed();

  DialogService& FDialogs;
  std::vector<std::string> FMissed;
};

}  // namespace zorvat
