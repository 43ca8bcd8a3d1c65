#pragma once
// python-dbusmock's notification daemon on the private session bus in
// $DBUS_SESSION_BUS_ADDRESS: it keeps every call made to it, and plays the user choosing an
// action of a notification.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace zorvat::test {

// One Notify call as the daemon took it.
struct SentNotification {
  std::string appName;
  std::string icon;
  std::string summary;
  std::string body;
  std::vector<std::string> actions;          // key, label, key, label...
  std::map<std::string, std::string> hints;  // each value as text (a byte as its number)
};

class NotificationDaemon {
 public:
  // Ready when the constructor returns. `capabilities`, space-separated, replace the
  // template's own when given.
  explicit NotificationDaemon(const std::string& capabilities = {});
  ~NotificationDaemon();
  NotificationDaemon(const NotificationDaemon&) = delete;
  NotificationDaemon& operator=(const NotificationDaemon&) = delete;

  std::vector<SentNotification> Sent() const;
  // The ids the client asked to close, in order.
  std::vector<std::uint32_t> Closed() const;
  // Closed(), once it holds `count` ids or the time-out passed: a close nobody waits for an
  // answer to may still be on its way.
  std::vector<std::uint32_t> ClosedWhen(std::size_t count) const;
  // The user chooses the action `key` of notification `id` (the daemon numbers them from 1).
  void Choose(std::uint32_t id, const std::string& key) const;

 private:
  std::unique_ptr<ChildProcess> mock_;
};

}  // namespace zorvat::test
