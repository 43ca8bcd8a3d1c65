#pragma once
// Notices in the desktop's own notification list: seen wherever the user is looking, even when
// another window covers the program's, and answered with buttons of their own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorvat {

enum class NotificationUrgency : std::uint8_t { Low = 0, Normal = 1, Critical = 2 };

struct NotificationAction {
  std::string key;    // what comes back when the user chooses it
  std::string label;  // what the user reads
};

struct Notification {
  std::string appName;
  std::string icon;          // an icon name of the desktop's theme, or empty
  std::string desktopEntry;  // the program's desktop entry, without ".desktop", or empty
  std::string summary;
  std::string body;  // plain text
  NotificationUrgency urgency = NotificationUrgency::Normal;
  // The key "default" is the click on the notification itself.
  std::vector<NotificationAction> actions;
};

// A notification on screen. Destroying it takes it off the screen, unless the desktop has done
// so already, and ends its answers: it waits for an answer being delivered, so it must not be
// destroyed from within one.
class ShownNotification {
 public:
  virtual ~ShownNotification() = default;
};

class DesktopNotifications {
 public:
  virtual ~DesktopNotifications() = default;
  // Sends the notification and leaves it to the desktop. False when no notification server
  // answers, so that the caller can say it some other way.
  virtual bool Post(const Notification& notification) = 0;
  // Sends the notification; while the returned object lives, `chosen` runs with the key of
  // each action the user chooses, on a thread of the notification, one at a time. Null when no
  // notification server answers.
  virtual std::unique_ptr<ShownNotification> Show(const Notification& notification,
                                                  std::function<void(const std::string& key)> chosen) = 0;
};

}  // namespace zorvat
