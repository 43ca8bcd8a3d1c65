#pragma once
// The desktop's notifications as the windows use them: each carries the program's name and
// icon, and the user's answers come to the UI thread.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/desktop_notifications.h"

namespace zorvat {

class MainThread;

class DesktopNotifier {
 public:
  // Both outlive the notifier and every notification it shows.
  DesktopNotifier(DesktopNotifications& notifications, MainThread& mainThread);

  // News nobody waits for, of normal urgency. False when no notification server answers.
  bool Tell(const QString& summary, const QString& body);

  struct Action {
    QString key;
    QString label;
  };
  // A notification on screen while the object lives; answers that come after it is gone are
  // dropped, even those already on their way to the UI thread.
  class Asked {
   public:
    Asked(std::shared_ptr<bool> alive, std::unique_ptr<ShownNotification> shown)
        : alive_(std::move(alive)), shown_(std::move(shown)) {}

   private:
    std::shared_ptr<bool> alive_;
    std::unique_ptr<ShownNotification> shown_;  // destroyed first: no answer starts after it
  };
  // Shows a notification with `actions`; `chosen` runs on the UI thread with the key of each
  // action the user chooses. Null when no notification server answers.
  std::unique_ptr<Asked> Ask(const QString& summary, const QString& body, NotificationUrgency urgency,
                             const std::vector<Action>& actions, std::function<void(const QString& key)> chosen);

 private:
  Notification Make(const QString& summary, const QString& body, NotificationUrgency urgency) const;

  DesktopNotifications& notifications_;
  MainThread& mainThread_;
};

}  // namespace zorvat
