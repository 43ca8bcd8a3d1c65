// What the runners tell the user: the tasks told of together share one box a kind, the
// failed actions' box opens with "فعاليت مورد نظر انجام نشد" under the program's title, and
// nothing waits for an answer.

#include "ui/schedule/task_notices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>

#include "ui/schedule/schedule_texts.h"
#include "ui_test.h"

namespace zorvat {
namespace {

TEST(TaskNotices, TasksThatComeTogetherShareOneBoxOfTheirKind) {
  test::RecordingDialogs dialogs;
  TaskNotices notices(dialogs, std::chrono::milliseconds(0));
  notices.ActionFailed(" خاموش كردن سيستم  هرروز  در ساعت 10:00");
  notices.Missed(" اجراي برنامه \"a\"  در تاريخ 1405/09/20 در ساعت 10:00");
  notices.ActionFailed(" قفل كردن سيستم  هرروز  در ساعت 10:00");
  EXPECT_TRUE(dialogs.shown.empty()) << "told from the event loop, not from the caller";
  QCoreApplication::processEvents();

  ASSERT_EQ(dialogs.shown.size(), 2u);
  const test::ShownDialog& failed = dialogs.shown[0];
  EXPECT_EQ(failed.type, DialogType::Plain);
  EXPECT_EQ(failed.caption, "Zorvat");
  EXPECT_EQ(failed.buttons, std::vector{DialogButton::OK});
  EXPECT_EQ(failed.text, QString::fromUtf8(texts::kActionFailed) + QString::fromUtf8(
                                                                      "\nخاموش كردن سيستم  هرروز  در ساعت 10:00"
                                                                      "\nقفل كردن سيستم  هرروز  در ساعت 10:00"));
  const test::ShownDialog& missed = dialogs.shown[1];
  EXPECT_EQ(missed.type, DialogType::Information);
  EXPECT_EQ(missed.text, QString::fromUtf8(texts::kMissedTasks) +
                             QString::fromUtf8("\nاجراي برنامه \"a\"  در تاريخ 1405/09/20 در ساعت 10:00"));

  // A later failure gets a box of its own.
  notices.ActionFailed(" قفل كردن سيستم  هرروز  در ساعت 11:00");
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

  ASSERT_EQ(dialogs.shown.size(), 2u);
  const auto ended = std::find_if(dialogs.shown.begin(), dialogs.shown.end(), [](const test::ShownDialog& shown) {
    return shown.text.startsWith(QString::fromUtf8(texts::kEndedTasks));
  });
  ASSERT_NE(ended, dialogs.shown.end());
  EXPECT_EQ(ended->type, DialogType::Information);
  EXPECT_EQ(ended->buttons, std::vector{DialogButton::OK});
  EXPECT_EQ(ended->text, QString::fromUtf8(texts::kEndedTasks) +
                             QString::fromUtf8("\nخاموش كردن سيستم  هر شنبه  در ساعت 10:00"
                                               "\nاجراي برنامه \"a\"  هرروز  در ساعت 10:00"));
  EXPECT_NE(std::find_if(dialogs.shown.begin(), dialogs.shown.end(),
                         [](const test::ShownDialog& shown) {
                           return shown.text == QString::fromUtf8(texts::kMissedTasks) +
                                                    QString::fromUtf8("\nقفل كردن سيستم  در تاريخ 1405/09/20 در ساعت 10:00");
                         }),
            dialogs.shown.end());
}

}  // namespace
}  // namespace zorvat
