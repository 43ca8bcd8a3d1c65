/*
 * Checks DescribeTask, which turns a Task and a PowerPermissions into the Persian sentence shown
 * for that task. Tables of raw codes and RepeatRule values are cast into Task objects inside
 * loops, and each result is compared with its whole expected text, so blanks and punctuation
 * matter as much as words. A refused permission replaces the sentence outright for the actions it
 * covers. Every trace message names its row, so one failing row does not hide the others.
 */
#include "core/scheduler/task_description.h"

#include <gtest/gtest.h>

namespace zorvat {
namespace {

// One row of the first table: integer codes cast into Action and Repeat, the due date and clock as
// text, a program path, and the exact sentence expected.
struct Row {
  // Cast without a check, so a code with no named action (11 in the table) still reaches
  // DescribeTask; its sentence then has no action phrase, only the date and time.
  int taskType;
  // Also cast unchecked: repeat code 9 gets no date clause and keeps only the time.
  int schType;
  const char* dueDate;
  const char* dueTime;
  // Only action 9 puts this path into its sentence, in double quotes; the other rows carry the
  // same path and it never shows.
  const char* progPath;
  // Compared byte for byte, so the leading blank and the doubled blank after the action phrase are
  // part of what must match.
  const char* expected;
};

// Covers actions 1 to 10 under repeat 1, then repeats 2, 3 and 4, then the out-of-range codes.
TEST(TaskDescription, EveryTypeAndRepeat) {
  // Repeat 1 ends with the full date and the time; repeat 2 drops the date; repeat 3 keeps only
  // the day of the month, 05 taken from the date; repeat 4 keeps the day and the month's name. A
  // due day of 30 in the twelfth month adds a parenthetical clause that the other rows lack.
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
      {10, 4, "1390/12/30", "06:15", "", " ريبوت مودم  روز 30 اسفند هر سال  (در سال هاي غير كبيسه، 29 اسفند)  در ساعت 06:15"},
      {11, 1, "1390/07/05", "06:15", "", " در تاريخ 1390/07/05 در ساعت 06:15"},
      {3, 9, "1390/07/05", "06:15", "", " خاموش كردن سيستم  در ساعت 06:15"}};
  for (const auto& r : rows) {
    // Designated initializers leave every other Task member, the rule among them, at its default,
    // so this table exercises only the default RepeatRule.
    const Task task{.action = static_cast<Action>(r.taskType),
                    .repeat = static_cast<Repeat>(r.schType),
                    .dueDate = r.dueDate,
                    .dueTime = r.dueTime,
                    .program = r.progPath};
    // The trace prints both codes, because the loop goes on after a failed row.
    EXPECT_EQ(DescribeTask(task, PowerPermissions{}), r.expected) << "type " << r.taskType << " repeat " << r.schType;
  }
}

// A single daily shutdown: the due date is set but does not appear, since a daily sentence names
// only the clock.
TEST(TaskDescription, ADailyShutdownAtHalfPastTen) {
  const Task task{.action = Action::Shutdown, .repeat = Repeat::Daily, .dueDate = "1390/07/05", .dueTime = "22:30"};
  EXPECT_EQ(DescribeTask(task, PowerPermissions{}), " خاموش كردن سيستم  هرروز  در ساعت 22:30");
}

// When a power permission is refused, the refusal sentence replaces everything, whatever the
// repeat and time.
TEST(TaskDescription, RefusedPermissionsReplaceTheWholeText) {
  // Fixes the repeat, date and time so that only the action code and the permissions vary between
  // calls.
  const auto describe = [](int type, PowerPermissions permissions) {
    return DescribeTask(
        Task{.action = static_cast<Action>(type), .repeat = Repeat::Daily, .dueDate = "1390/07/05", .dueTime = "22:30"},
        permissions);
  };
  // All three flags false; the lines below pair the first flag with action 3, the second with 5
  // and the third with 6.
  const PowerPermissions none{false, false, false};
  // Action 2 is refused by the all-false set as well; the refusal text has no leading blank and no
  // time.
  EXPECT_EQ(describe(2, none), "شما مجوز راه اندازي مجدد سيستم را نداريد");
  EXPECT_EQ(describe(3, none), "شما مجوز خاموش کردن سيستم را نداريد");
  EXPECT_EQ(describe(5, none), "شما مجوز استند باي کردن سيستم را نداريد");
  EXPECT_EQ(describe(6, none), "شما مجوز هايبرنيت کردن سيستم را نداريد");
  // Each refusal speaks only for its own actions.
  EXPECT_EQ(describe(3, PowerPermissions{true, false, false}), describe(3, PowerPermissions{}));
  EXPECT_EQ(describe(5, PowerPermissions{false, true, false}), describe(5, PowerPermissions{}));
  EXPECT_EQ(describe(6, PowerPermissions{false, false, true}), describe(6, PowerPermissions{}));
  // Actions 1, 4, 7, 8, 9 and 10 give the same text with every flag false as with the defaults, so
  // no flag governs them.
  for (int type : {1, 4, 7, 8, 9, 10}) EXPECT_EQ(describe(type, none), describe(type, PowerPermissions{}));
}

// Each rule said in Persian, with the day a shorter month lacks, the days left out and the end.
TEST(TaskDescription, EveryRepeatRule) {
  // One row of the rule table; every sentence is of a lock at 06:15, so rows differ only in repeat
  // code, due date and rule.
  struct RuleRow {
    const char* name;
    int schType;
    const char* dueDate;
    // Each row names only the members it needs; the rest keep RepeatRule's defaults, which add
    // nothing to the sentence.
    RepeatRule repeat;
    const char* expected;  // the sentence of a lock at 06:15
  };
  // Weekday bit 0 is Saturday: 0b101 sets bits 0 and 2 (Saturday and Monday), and 0b1010100 sets
  // bits 2, 4 and 6. Cycle bit n-1 is day n, so 0b10011 is days 1, 2 and 5. Three or more days in
  // a row print as a range, as 0b100111 gives 1 to 3 and 6, while two in a row are listed singly.
  // The shift by 57 sets days 58 to 60 of the 60-day cycle.
  const RuleRow rows[] = {
      {"weekly, two days", 5, "1405/01/01", {.weekDays = 0b101}, " قفل كردن سيستم  هر شنبه و دوشنبه  در ساعت 06:15"},
      {"weekly, three days",
       5,
       "1405/01/01",
       {.weekDays = 0b1010100},
       " قفل كردن سيستم  هر دوشنبه، چهارشنبه و جمعه  در ساعت 06:15"},
      {"weekly, one day", 5, "1405/01/01", {.weekDays = 0b10}, " قفل كردن سيستم  هر يكشنبه  در ساعت 06:15"},
      {"every 2 weeks",
       5,
       "1405/01/01",
       {.every = 2, .weekDays = 0b101000},
       " قفل كردن سيستم  هر 2 هفته، سه شنبه و پنجشنبه  در ساعت 06:15"},
      {"every 3 days", 2, "1405/01/01", {.every = 3}, " قفل كردن سيستم  هر 3 روز  در ساعت 06:15"},
      {"every 2 months", 3, "1405/01/05", {.every = 2}, " قفل كردن سيستم  روز 05 هر 2 ماه  در ساعت 06:15"},
      {"monthly on the 31st",
       3,
       "1405/01/31",
       {},
       " قفل كردن سيستم  روز 31 هرماه  (در ماه هاي كوتاه تر، آخرين روز ماه)  در ساعت 06:15"},
      {"monthly on the 30th",
       3,
       "1405/01/30",
       {},
       " قفل كردن سيستم  روز 30 هرماه  (در ماه هاي كوتاه تر، آخرين روز ماه)  در ساعت 06:15"},
      {"every 3 years", 4, "1405/07/05", {.every = 3}, " قفل كردن سيستم  روز 05 مهر هر 3 سال  در ساعت 06:15"},
      {"last day", 6, "1405/01/01", {}, " قفل كردن سيستم  آخرين روز هر ماه  در ساعت 06:15"},
      {"last day every 2 months", 6, "1405/01/01", {.every = 2}, " قفل كردن سيستم  آخرين روز هر 2 ماه  در ساعت 06:15"},
      {"first Saturday",
       7,
       "1405/01/01",
       {.nthWeek = 1, .nthWeekday = wdSaturday},
       " قفل كردن سيستم  اولين شنبه هر ماه  در ساعت 06:15"},
      {"last Friday every 3 months",
       7,
       "1405/01/01",
       {.every = 3, .nthWeek = kLastNthWeek, .nthWeekday = wdFriday},
       " قفل كردن سيستم  آخرين جمعه هر 3 ماه  در ساعت 06:15"},
      {"days 1 to 4 of a cycle of 8",
       8,
       "1405/01/01",
       {.cycleLength = 8, .cycleDays = 0b1111},
       " قفل كردن سيستم  چرخه 8 روزه: روزهاي 1 تا 4  در ساعت 06:15"},
      {"days 1, 2 and 5 of a cycle",
       8,
       "1405/01/01",
       {.cycleLength = 8, .cycleDays = 0b10011},
       " قفل كردن سيستم  چرخه 8 روزه: روزهاي 1، 2 و 5  در ساعت 06:15"},
      {"a range and a day of a cycle",
       8,
       "1405/01/01",
       {.cycleLength = 12, .cycleDays = 0b100111},
       " قفل كردن سيستم  چرخه 12 روزه: روزهاي 1 تا 3 و 6  در ساعت 06:15"},
      {"two ranges, the last at the cycle's end",
       8,
       "1405/01/01",
       {.cycleLength = 60, .cycleDays = 0b1110111 | (std::int64_t{0b111} << 57)},
       " قفل كردن سيستم  چرخه 60 روزه: روزهاي 1 تا 3، 5 تا 7 و 58 تا 60  در ساعت 06:15"},
      {"one day of a cycle",
       8,
       "1405/01/01",
       {.cycleLength = 5, .cycleDays = 0b100},
       " قفل كردن سيستم  چرخه 5 روزه: روز 3  در ساعت 06:15"},
      {"a cycle moved off holidays, with an end",
       8,
       "1405/01/01",
       {.endTimes = 20, .skipHolidays = true, .cycleLength = 4, .cycleDays = 0b11},
       " قفل كردن سيستم  چرخه 4 روزه: روزهاي 1 و 2  و اگر تعطيل رسمي باشد، اولين روز غير تعطيل بعد از آن  در ساعت "
       "06:15 به تعداد 20 بار"},
      {"working days",
       2,
       "1405/01/01",
       {.workDays = wkSaturdayToWednesday},
       " قفل كردن سيستم  روزهاي كاري  در ساعت 06:15"},
      {"working days, but holidays",
       2,
       "1405/01/01",
       {.workDays = wkSaturdayToWednesday, .skipHolidays = true},
       " قفل كردن سيستم  روزهاي كاري، به جز تعطيلات رسمي  در ساعت 06:15"},
      {"working days to Thursday",
       2,
       "1405/01/01",
       {.workDays = wkSaturdayToThursday},
       " قفل كردن سيستم  روزهاي كاري (شنبه تا پنجشنبه)  در ساعت 06:15"},
      {"every day but holidays",
       2,
       "1405/01/01",
       {.skipHolidays = true},
       " قفل كردن سيستم  هرروز  به جز تعطيلات رسمي  در ساعت 06:15"},
      {"weekly, moved off holidays",
       5,
       "1405/01/01",
       {.weekDays = 0b1, .skipHolidays = true},
       " قفل كردن سيستم  هر شنبه  و اگر تعطيل رسمي باشد، اولين روز غير تعطيل بعد از آن  در ساعت 06:15"},
      {"monthly, moved to a working day",
       3,
       "1405/01/13",
       {.workDays = wkSaturdayToWednesday, .skipHolidays = true},
       " قفل كردن سيستم  روز 13 هرماه  و اگر روز كاري نباشد يا تعطيل رسمي باشد، اولين روز كاري بعد از آن  در ساعت "
       "06:15"},
      {"last day, moved to a working day to Thursday",
       6,
       "1405/01/01",
       {.workDays = wkSaturdayToThursday},
       " قفل كردن سيستم  آخرين روز هر ماه  و اگر روز كاري (شنبه تا پنجشنبه) نباشد، اولين روز كاري بعد از آن  در ساعت "
       "06:15"},
      {"until a date",
       5,
       "1405/01/01",
       {.weekDays = 0b1, .endDate = "1405/12/29"},
       " قفل كردن سيستم  هر شنبه  در ساعت 06:15 تا تاريخ 1405/12/29"},
      {"after a number of runs",
       2,
       "1405/01/01",
       {.endTimes = 10, .runCount = 4},
       " قفل كردن سيستم  هرروز  در ساعت 06:15 به تعداد 10 بار"},
      {"one-time: the rule has nothing to say",
       1,
       "1405/01/01",
       {.endTimes = 10, .workDays = wkSaturdayToWednesday},
       " قفل كردن سيستم  در تاريخ 1405/01/01 در ساعت 06:15"},
  };
  // Every row is a lock at the same time; only the repeat code, the due date and the rule come
  // from the row.
  for (const auto& r : rows) {
    const Task task{.action = Action::Lock,
                    .repeat = static_cast<Repeat>(r.schType),
                    .dueDate = r.dueDate,
                    .dueTime = "06:15",
                    .rule = r.repeat};
    // The row's name is the trace, since the loop carries on past a failing row.
    EXPECT_EQ(DescribeTask(task, PowerPermissions{}), r.expected) << r.name;
  }
}

}  // namespace
}  // namespace zorvat
