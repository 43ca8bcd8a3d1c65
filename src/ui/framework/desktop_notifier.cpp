/*
 * Builds desktop notifications stamped with the program's title and desktop name, and either posts
 * them plainly or shows them with actions. For actions, the caller's callback is wrapped so that
 * each answer is posted to the main thread and dropped there once the returned Asked handle is
 * gone. Liveness is a shared bool: Asked holds the only strong reference, and the answer closure
 * holds a weak one.
 */
#include "ui/framework/desktop_notifier.h"

#include "core/settings/paths.h"
#include "platform/main_thread.h"

namespace zorvat {
namespace {

// The name the installed program's icon and desktop entry go by.
constexpr const char* kDesktopName = "org.zorvat.Zorvat";

}  // namespace

DesktopNotifier::DesktopNotifier(DesktopNotifications& notifications, MainThread& mainThread)
    : notifications_(notifications), mainThread_(mainThread) {}

Notification DesktopNotifier::Make(const QString& summary, const QString& body, NotificationUrgency urgency) const {
  Notification notification;
  notification.appName = GetAppTitle();
  // The same name serves as icon and desktop entry, so the server can match the notification to
  // the installed program.
  notification.icon = kDesktopName;
  notification.desktopEntry = kDesktopName;
  notification.summary = summary.toStdString();
  notification.body = body.toStdString();
  notification.urgency = urgency;
  return notification;
}

bool DesktopNotifier::Tell(const QString& summary, const QString& body) {
  return notifications_.Post(Make(summary, body, NotificationUrgency::Normal));
}

std::unique_ptr<DesktopNotifier::Asked> DesktopNotifier::Ask(const QString& summary, const QString& body,
                                                             NotificationUrgency urgency,
                                                             const std::vector<Action>& actions,
                                                             std::function<void(const QString& key)> chosen) {
  Notification notification = Make(summary, body, urgency);
  for (const Action& action : actions)
    notification.actions.push_back({action.key.toStdString(), action.label.toStdString()});
  // Read and released on the UI thread only; the notification's thread just copies the pointer.
  auto alive = std::make_shared<bool>(true);
  // The callback is held through a shared_ptr, so copies of this closure and each posted task
  // share one function.
  auto answer = [&mainThread = mainThread_, weak = std::weak_ptr<bool>(alive),
                 chosen =
                     std::make_shared<std::function<void(const QString&)>>(std::move(chosen))](const std::string& key) {
    // `key` is copied into the task, which runs later on the main thread.
    mainThread.Post([weak, chosen, key] {
      // Checked when the task runs rather than when it was posted, so an answer queued before
      // Asked died is still dropped.
      if (weak.lock()) (*chosen)(QString::fromStdString(key));
    });
  };
  std::unique_ptr<ShownNotification> shown = notifications_.Show(notification, std::move(answer));
  // `alive` is released here, so nothing from a failed Show can reach `chosen`.
  if (!shown) return nullptr;
  return std::make_unique<Asked>(std::move(alive), std::move(shown));
}

}  // namespace zorvat
