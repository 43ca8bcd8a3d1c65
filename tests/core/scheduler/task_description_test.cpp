#include "core/scheduler/task_description.h"

#include <gtest/gtest.h>

namespace zorvat {
namespace {

struct Row {
  int taskType;
  int schType;
  const char* dueDate;
  const char* dueTime;
  const char* progPath;
  const char* expected;
};

TEST(TaskDescription, EveryTypeAndRepeat) {
  const Row rows[] = {
      {1, 1, "1390/07/05", "22:30", "/usr/bin/backup", " روشن كردن سيستم  در تاريخ 1390/07/05 در ساعت 22:30"},
      {2, 1, "1390/07/05", "22:30", "/usr/bin/backup", " راه اندازي مجدد سيستم  در تاريخ 1390/07/05 در ساعت 22:30"},
      {3, 1, "1390/07/05", "22:30", "/usr/bin/backup", " خاموش كردن سيستم  در تاريخ 1390/07/05 در ساعت 22:30"},
      {4, 1, "1390/07/05", "22:30", "/usr/bin/backup", " قفل كردن سيستم  در تاريخ 1390/07/05 در ساعت 22:30"},
      {5, 1, "1390/07/05", "22:30", "/usr/bin/backup", " استند باي كردن سيستم  در تاريخ 1390/07/05 در ساعت 22:30"},
      {6, 1, "1390/07/05", "22:30", "/usr/bin/backup", " هايبرنيت كردن سيستم  در تاريخ 1390/07/05 در ساعت 22:30"},
      {7, 1, "1390/07/05", "22:30", "/usr/bin/backup", " لاگ آف كردن سيستم  در تاريخ 1390/07/05 در ساعت 22:30"},
      {8, 1, "1390/07/05", "22:30", "/usr/bin/backup", " خاموش كردن مانيتور  در تاريخ 1390/07/05 در ساعت 22:30"},
      {9, 1, "1390/07/05", "22:30", "/usr/bin/backup", " اجراي برنامه \"/usr/bin/backup\"  در تاريخ 1390/07/05 در ساعت 22:30"},
      {10, 1, "1390/07/05", "22:30", "/usr/bin/backup", " ريبوت مودم  در تاريخ 1390/07/05 در ساعت 22:30"},
      {3, 2, "1390/07/05", "22:30", "", " خاموش كردن سيستم  هرروز  در ساعت 22:30"},
      {4, 3, "1390/07/05", "06:15", "", " قفل كردن سيستم  روز 05 هرماه  در ساعت 06:15"},
      {8, 4, "1390/07/05", "06:15", "", " خاموش كردن مانيتور  روز 05 مهر هر سال  در ساعت 06:15"},
      {10, 4, "1390/12/30", "06:15", "", " ريبوت مودم  روز 30 اسفند هر سال  در ساعت 06:15"},
      {11, 1, "1390/07/05", "06:15", "", " در تاريخ 1390/07/05 در ساعت 06:15"},
      {3, 9, "1390/07/05", "06:15", "", " خاموش كردن سيستم  در ساعت 06:15"}};
  for (const auto& r : rows) {
    const TaskDescriptionInput task{static_cast<std::uint8_t>(r.taskType), static_cast<std::uint8_t>(r.schType),
                                    r.dueDate, r.dueTime, r.progPath};
    EXPECT_EQ(DescribeTask(task, PowerPermissions{}), r.expected) << "type " << r.taskType << " repeat " << r.schType;
  }
}

TEST(TaskDescription, ADailyShutdownAtHalfPastTen) {
  const TaskDescriptionInput task{3, 2, "1390/07/05", "22:30", ""};
  EXPECT_EQ(DescribeTask(task, PowerPermissions{}), " خاموش كردن سيستم  هرروز  در ساعت 22:30");
}

TEST(TaskDescription, RefusedPermissionsReplaceTheWholeText) {
  const auto describe = [](std::uint8_t type, PowerPermissions permissions) {
    return DescribeTask(TaskDescriptionInput{type, 2, "1390/07/05", "22:30", ""}, permissions);
  };
  const PowerPermissions none{false, false, false};
  EXPECT_EQ(describe(2, none), "شما مجوز راه اندازي مجدد سيستم را نداريد");
  EXPECT_EQ(describe(3, none), "شما مجوز خاموش کردن سيستم را نداريد");
  EXPECT_EQ(describe(5, none), "شما مجوز استند باي کردن سيستم را نداريد");
  EXPECT_EQ(describe(6, none), "شما مجوز هايبرنيت کردن سيستم را نداريد");
  // Each refusal speaks only for its own actions.
  EXPECT_EQ(describe(3, PowerPermissions{true, false, false}), describe(3, PowerPermissions{}));
  EXPECT_EQ(describe(5, PowerPermissions{false, true, false}), describe(5, PowerPermissions{}));
  EXPECT_EQ(describe(6, PowerPermissions{false, false, true}), describe(6, PowerPermissions{}));
  for (std::uint8_t type : {1, 4, 7, 8, 9, 10}) EXPECT_EQ(describe(type, none), describe(type, PowerPermissions{}));
}

}  // namespace
}  // namespace zorvat
