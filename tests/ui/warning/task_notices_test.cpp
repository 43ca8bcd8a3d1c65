// What the runners tell the user: the tasks told of together share one box a kind, the
// failed actions' box opens with "فعاليت مورد نظر انجام نشد" under the program's title, and
// nothing waits for an answer.

#include "ui/warning/task_notices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>

#include "core/text.h"
#include "fakes/queued_main_thread.h"
#include "platform/linux/session_notifications.h"
#include "support/notification_daemon.h"
#include "support/private_bus.h"
#include "ui/framework/desktop_notifier.h"
#include "ui/warning/warning_texts.h"
#include "ui_test.h"

namespace zorvat {
namespace {

// Two failures with a missed task between them come out as one box per kind, not three boxes.
TEST(TaskNotices, TasksThatComeTogetherShareOneBoxOfTheirKind) {
  test::RecordingDialogs dialogs;
  // A zero delay lets the single processEvents below deliver the whole batch.
  TaskNotices notices(dialogs, std::chrono::milliseconds(0));
  notices.ActionFailed(" خاموش كردن سيستم  هرروز  در ساعت 10:00");
  notices.Missed(" اجراي برنامه \"a\"  در تاريخ 1405/09/20 در ساعت 10:00");
  notices.ActionFailed(" قفل كردن سيستم  هرروز  در ساعت 10:00");
  // The notices are queued; nothing is shown from inside the calls.
  EXPECT_TRUE(dialogs.shown.empty()) << "told from the event loop, not from the caller";
  QCoreApplication::processEvents();

  // The failures' box comes first, then the missed one.
  ASSERT_EQ(dialogs.shown.size(), 2u);
  const test::ShownDialog& failed = dialogs.shown[0];
  EXPECT_EQ(failed.type, DialogType::Plain);
  EXPECT_EQ(failed.caption, "Zorvat");
  EXPECT_EQ(failed.buttons, std::vector{DialogButton::OK});
  // Each description is on its own line, with its leading space dropped and its Latin digits
  // turned Persian, so 10:00 shows as ۱۰:۰۰.
  EXPECT_EQ(failed.text,
            QString::fromUtf8(texts::kActionFailed) + QString::fromUtf8("\nخاموش كردن سيستم  هرروز  در ساعت ۱۰:۰۰"
                                                                        "\nقفل كردن سيستم  هرروز  در ساعت ۱۰:۰۰"));
  const test::ShownDialog& missed = dialogs.shown[1];
  EXPECT_EQ(missed.type, DialogType::Information);
  EXPECT_EQ(missed.text, QString::fromUtf8(texts::kMissedTasks) +
                             QString::fromUtf8("\nاجراي برنامه \"a\"  در تاريخ ۱۴۰۵/۰۹/۲۰ در ساعت ۱۰:۰۰"));

  // A later failure gets a box of its own.
  notices.ActionFailed(" قفل كردن سيستم  هرروز  در ساعت 11:00");
  // A batch already delivered is not reopened, so the 11:00 failure makes a third box.
  QCoreApplication::processEvents();
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_TRUE(dialogs.shown[2].text.startsWith(QString::fromUtf8(texts::kActionFailed) + "\n"));
}

// A task that ran to the end of its rule did nothing wrong: it is not told of among the missed.
TEST(TaskNotices, TasksAtTheEndOfTheirRepetitionHaveABoxOfTheirOwn) {
  test::RecordingDialogs dialogs;
  TaskNotices notices(dialogs, std::chrono::milliseconds(0));
  notices.Ended(" خاموش كردن سيستم  هر شنبه  در ساعت 10:00");
  notices.Missed(" قفل كردن سيستم  در تاريخ 1405/09/20 در ساعت 10:00");
  notices.Ended(" اجراي برنامه \"a\"  هرروز  در ساعت 10:00");
  QCoreApplication::processEvents();

  // Ended and missed are two kinds, so there are two boxes. Their order is not checked, hence the
  // searches.
  ASSERT_EQ(dialogs.shown.size(), 2u);
  const auto ended = std::find_if(dialogs.shown.begin(), dialogs.shown.end(), [](const test::ShownDialog& shown) {
    return shown.text.startsWith(QString::fromUtf8(texts::kEndedTasks));
  });
  ASSERT_NE(ended, dialogs.shown.end());
  EXPECT_EQ(ended->type, DialogType::Information);
  EXPECT_EQ(ended->buttons, std::vector{DialogButton::OK});
  EXPECT_EQ(ended->text,
            QString::fromUtf8(texts::kEndedTasks) + QString::fromUtf8("\nخاموش كردن سيستم  هر شنبه  در ساعت ۱۰:۰۰"
                                                                      "\nاجراي برنامه \"a\"  هرروز  در ساعت ۱۰:۰۰"));
  EXPECT_NE(std::find_if(dialogs.shown.begin(), dialogs.shown.end(),
                         [](const test::ShownDialog& shown) {
                           return shown.text ==
                                  QString::fromUtf8(texts::kMissedTasks) +
                                      QString::fromUtf8("\nقفل كردن سيستم  در تاريخ ۱۴۰۵/۰۹/۲۰ در ساعت ۱۰:۰۰");
                         }),
            dialogs.shown.end());
}

// Where the desktop has a notification server the news go there, of normal urgency, under the
// caption their box would have; where it has none, the boxes come as before.
TEST(TaskNotices, GoToTheDesktopsNotificationsWhereAServerAnswers) {
  // The test runs its own session bus, so the real session's notification server plays no part.
  const test::PrivateSessionBus bus;
  linux_backend::SessionNotifications notifications;
  QueuedMainThread mainThread;
  DesktopNotifier notifier(notifications, mainThread);
  test::RecordingDialogs dialogs;
  TaskNotices notices(dialogs, std::chrono::milliseconds(0));
  // With a notifier set, the notices try the desktop's notifications before a box.
  notices.SetNotifier(&notifier);
  const std::string failed = " قفل كردن سيستم  هرروز  در ساعت 10:00";
  const std::string missed = " اجراي برنامه \"a\"  در تاريخ 1405/09/20 در ساعت 10:00";

  // No server answers on the private bus yet, so the failure still comes as a box.
  notices.ActionFailed(failed);
  QCoreApplication::processEvents();
  ASSERT_EQ(dialogs.shown.size(), 1u) << "no server: a box";
  EXPECT_EQ(dialogs.shown[0].text,
            QString::fromUtf8(texts::kActionFailed) + "\n" + QString::fromStdString(ToPersianDigits(failed)).trimmed());

  // From here on, a server answers on that bus.
  const test::NotificationDaemon daemon;
  notices.ActionFailed(failed);
  notices.Missed(missed);
  QCoreApplication::processEvents();
  // The count stays at the single earlier box.
  EXPECT_EQ(dialogs.shown.size(), 1u) << "told through the notifications, not in a box";
  const std::vector<test::SentNotification> sent = daemon.Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].summary, "Zorvat");
  // The body matches the text the box showed for the same failure, and the summary matches the
  // caption that box had.
  EXPECT_EQ(QString::fromStdString(sent[0].body), dialogs.shown[0].text);
  // The missed task's summary is the caption of an Information box.
  EXPECT_EQ(sent[1].summary, DialogCaption(DialogType::Information).toStdString());
  EXPECT_EQ(QString::fromStdString(sent[1].body),
            QString::fromUtf8(texts::kMissedTasks) + "\n" + QString::fromStdString(ToPersianDigits(missed)).trimmed());
  for (const test::SentNotification& n : sent) {
    // Urgency 1 is the normal level in the desktop notification standard's hints. With no actions,
    // nothing waits for an answer.
    EXPECT_EQ(n.hints.at("urgency"), "1");
    EXPECT_TRUE(n.actions.empty());
  }
  EXPECT_TRUE(daemon.Closed().empty()) << "news stay until the user has read them";
}

}  // namespace
}  // namespace zorvat
