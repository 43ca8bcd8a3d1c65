/*
 * Tests the holiday table. A default Holidays answers the built-in solar holidays for any year.
 * Read applies list text line by line, where a leading dash takes a day off and a later line
 * overrides an earlier one. LoadHolidays applies files in the given order on top of those built-in
 * days. Bad lines, absent files and folders are reported or skipped without stopping the rest, and
 * Name joins every source that made a day a holiday.
 */
#include "core/calendar/holidays.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zorvat {
namespace {

// One expectation: a date and whether IsHoliday should call it a holiday.
struct Day {
  int year;
  int month;
  int day;
  bool holiday;
};

void ExpectDays(const Holidays& holidays, std::initializer_list<Day> days) {
  for (const Day& d : days) {
    // The date is streamed into the failure message so that a wrong entry in a long list can be
    // found.
    EXPECT_EQ(holidays.IsHoliday(d.year, d.month, d.day), d.holiday) << d.year << "/" << d.month << "/" << d.day;
  }
}

TEST(Holidays, TheSolarOnesAreBuiltInEveryYear) {
  const Holidays holidays;
  // Dates a year does not have, such as 12/30 of the common year 1404 or month 13, give false
  // rather than failing; 1403 is leap, so its 12/30 exists but is still no holiday.
  ExpectDays(holidays, {
                           {1404, 1, 1, true},
                           {1404, 1, 4, true},
                           {1404, 1, 5, false},
                           {1404, 1, 11, false},
                           {1404, 1, 12, true},
                           {1404, 1, 13, true},
                           {1404, 1, 14, false},
                           {1404, 3, 14, true},
                           {1404, 3, 15, true},
                           {1404, 3, 16, false},
                           {1404, 11, 22, true},
                           {1404, 12, 29, true},
                           {1403, 12, 30, false},
                           {1410, 1, 2, true},
                           {1410, 2, 14, false},
                           {1404, 12, 30, false},
                           {1404, 13, 1, false},
                       });
}

TEST(Holidays, LinesAddAndRemoveDaysLaterLinesWinning) {
  Holidays holidays;
  // Read skips comments, blank lines, surrounding blanks and a trailing carriage return; text
  // after a date is the day's name, and after a dashed date it is ignored.
  const auto problems = holidays.Read(
      "# a comment\n"
      "\n"
      "1404/04/14 تاسوعا\n"
      "  1404/04/15\tعاشورا  \r\n"
      "1405/01/02\n"
      "-1404/01/13\n"
      "-1404/11/22 at work that day\n"
      "1405/05/05 x\n"
      "-1405/05/05\n"
      "-1406/06/06\n"
      "1406/06/06 y\n");
  // The streamed message is evaluated only when the check fails, so front() then has an element to
  // return.
  EXPECT_TRUE(problems.empty()) << problems.front();
  // Removing 1404/01/13 touches only that year, so 1405/01/13 stays built in; 1405/05/05, added
  // then removed, is off, while 1406/06/06, removed then added, is on.
  ExpectDays(holidays, {
                           {1404, 4, 14, true},
                           {1404, 4, 15, true},
                           {1404, 4, 16, false},
                           {1405, 1, 2, true},
                           {1404, 1, 13, false},
                           {1405, 1, 13, true},
                           {1404, 11, 22, false},
                           {1405, 5, 5, false},
                           {1406, 6, 6, true},
                       });
}

TEST(Holidays, ALineThatSaysNoDayIsReportedAndTheRestCount) {
  Holidays holidays;
  const auto problems = holidays.Read(
      "\xEF\xBB\xBF"
      "1404/02/01 first\n"
      "1404/2/02 short\n"
      "1403/12/31 no such day\n"
      "tasua\n"
      "-\n"
      "1404/02/03 third",
      "holidays.txt");
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0].rfind("holidays.txt:2: ", 0), 0u) << problems[0];
  EXPECT_EQ(problems[1].rfind("holidays.txt:3: ", 0), 0u) << problems[1];
  EXPECT_NE(problems[2].find("tasua"), std::string::npos) << problems[2];
  EXPECT_EQ(problems[3].rfind("holidays.txt:5: ", 0), 0u) << problems[3];
  ExpectDays(holidays, {{1404, 2, 1, true}, {1404, 2, 2, false}, {1404, 2, 3, true}});
}

TEST(Holidays, LoadReadsTheFilesInOrderAndSkipsMissingOnes) {
  const test::TempDir dir;
  test::WriteFile(dir / "delivered.txt", "1404/04/14 tasua\n1404/04/15 ashura\n");
  test::WriteFile(dir / "mine.txt", "-1404/04/15\n1404/09/09 my own\nnot a date\n");
  std::vector<std::string> problems;
  const auto holidays = LoadHolidays(
      {(dir / "delivered.txt").string(), (dir / "absent.txt").string(), (dir / "mine.txt").string()}, &problems);
  ASSERT_NE(holidays, nullptr);
  ExpectDays(*holidays, {{1404, 4, 14, true}, {1404, 4, 15, false}, {1404, 9, 9, true}, {1404, 1, 1, true}});
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("mine.txt:3: "), std::string::npos) << problems[0];

  // A folder in a file's place is told and skipped.
  problems.clear();
  const auto withFolder = LoadHolidays({dir.Path().string(), (dir / "delivered.txt").string()}, &problems);
  EXPECT_EQ(problems.size(), 1u);
  EXPECT_TRUE(withFolder->IsHoliday(1404, 4, 14));
  EXPECT_TRUE(LoadHolidays({})->IsHoliday(1404, 1, 1));
}

// A day is named by what makes it a holiday: the built-in name first, then the files' names in
// order, each once; a day taken off the list has no name.
TEST(Holidays, EachHolidayIsNamedByTheBuiltInDayAndTheFilesThatAddIt) {
  Holidays holidays;
  holidays.Read("1405/01/01 عيد سعيد فطر\n1405/04/03 تاسوعاي حسيني\n1405/04/04\n1405/06/08 a\n");
  holidays.Read("1405/04/03 تاسوعاي حسيني\n1405/06/08 b\n-1405/01/12\n1405/01/12 again\n-1405/03/14\n");
  const struct {
    int month;
    int day;
    std::string name;
  } cases[] = {
      {1, 1, "عيد نوروز، عيد سعيد فطر"},
      {1, 2, "عيد نوروز"},
      {1, 12, "روز جمهوري اسلامي، again"},
      {1, 13, "روز طبيعت"},
      {3, 14, ""},
      {3, 15, "قيام 15 خرداد"},
      {4, 3, "تاسوعاي حسيني"},
      {4, 4, ""},
      {6, 8, "a، b"},
      {6, 9, ""},
      {12, 29, "روز ملي شدن صنعت نفت"},
  };
  // 1/12, removed and then added again, gets back its built-in name ahead of the file's; 4/3,
  // named the same by both reads, appears once; 6/8 joins a and b in the order they were read.
  for (const auto& c : cases) EXPECT_EQ(holidays.Name(1405, c.month, c.day), c.name) << c.month << "/" << c.day;
  EXPECT_TRUE(holidays.IsHoliday(1405, 4, 4));  // a day without a name is still a holiday
}

TEST(Holidays, TheDeliveredFileHasNoProblems) {
  std::vector<std::string> problems;
  LoadHolidays({ZORVAT_TEST_HOLIDAYS_FILE}, &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  // LoadHolidays skips a missing file silently, so this check stops an absent file from passing
  // the test above.
  EXPECT_FALSE(test::ReadFile(ZORVAT_TEST_HOLIDAYS_FILE).empty());
}

}  // namespace
}  // namespace zorvat
