#pragma once
// Desktop notifications through the session bus's notification server
// (org.freedesktop.Notifications), where one owns the name.

#include "platform/desktop_notifications.h"

namespace zorvat::linux_backend {

class SessionNotifications final : public DesktopNotifications {
 public:
  bool Post(const Notification& notification) override;
  std::unique_ptr<ShownNotification> Show(const Notification& notification,
                                          std::function<void(const std::string& key)> chosen) override;
};

}  // namespace zorvat::linux_backend
