/*
 * Checks that the word tables for actions, repeats, weekdays and work-day sets turn each code into
 * its word and back, and that out-of-range codes and unknown or differently cased words give
 * nothing.
 */
#include "core/task/task_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvat {
namespace {

// Every word reads back as the code it was written for, and no other text reads as a code: the
// command line, `list --json` and an export all go through these tables.
TEST(TaskWordsTest, EachCodeHasOneWordBothWays) {
  const std::vector<std::string> actions{"wake",      "restart", "shutdown",    "lock", "standby",
                                         "hibernate", "logoff",  "monitor-off", "run",  "modem-reboot"};
  for (std::int32_t code = CodeOf(kFirstAction); code <= CodeOf(kLastAction); ++code) {
    const auto action = static_cast<Action>(code);
    // Indexing by code - 1 makes code 1 the first word; for example, code 5 reads "standby".
    EXPECT_EQ(ActionWord(action), actions[static_cast<std::size_t>(code - 1)]);
    EXPECT_EQ(ActionOfWord(actions[static_cast<std::size_t>(code - 1)]), action);
  }
  // Codes 0 and 11 lie just outside the ten actions and read as an empty word.
  EXPECT_EQ(ActionWord(static_cast<Action>(0)), "");
  EXPECT_EQ(ActionWord(static_cast<Action>(11)), "");
  // Lookup is case-sensitive, so "Lock" does not match "lock".
  EXPECT_EQ(ActionOfWord("Lock"), std::nullopt);

  const std::vector<std::string> repeats{"once", "daily", "monthly", "yearly", "weekly", "last-day", "nth", "cycle"};
  for (std::int32_t code = CodeOf(kFirstRepeat); code <= CodeOf(kLastRepeat); ++code) {
    const auto repeat = static_cast<Repeat>(code);
    EXPECT_EQ(RepeatWord(repeat), repeats[static_cast<std::size_t>(code - 1)]);
    EXPECT_EQ(RepeatOfWord(repeats[static_cast<std::size_t>(code - 1)]), repeat);
  }
  // An out-of-range repeat reads "unknown", unlike an action, yet that word maps back to no
  // repeat.
  EXPECT_EQ(RepeatWord(static_cast<Repeat>(9)), "unknown");
  EXPECT_EQ(RepeatOfWord("unknown"), std::nullopt);

  const std::vector<std::string> weekdays{"sat", "sun", "mon", "tue", "wed", "thu", "fri"};
  for (std::int32_t day = wdSaturday; day <= wdFriday; ++day) {
    // Saturday is day 0, so the day indexes the list directly.
    EXPECT_EQ(WeekdayWord(day), weekdays[static_cast<std::size_t>(day)]);
    EXPECT_EQ(WeekdayOfWord(weekdays[static_cast<std::size_t>(day)]), day);
  }
  EXPECT_EQ(WeekdayWord(7), "");
  EXPECT_EQ(WeekdayOfWord("Sat"), std::nullopt);

  EXPECT_EQ(WorkDaysWord(wkAnyDay), "all");
  EXPECT_EQ(WorkDaysWord(wkSaturdayToWednesday), "sat-wed");
  EXPECT_EQ(WorkDaysWord(wkSaturdayToThursday), "sat-thu");
  // An unlisted code such as 9 falls back to "all".
  EXPECT_EQ(WorkDaysWord(9), "all");
  for (const std::int32_t code : {wkAnyDay, wkSaturdayToWednesday, wkSaturdayToThursday}) {
    EXPECT_EQ(WorkDaysOfWord(WorkDaysWord(code)), code);
  }
  // "sat-fri" names no set, even though it spans the week as "all" does.
  EXPECT_EQ(WorkDaysOfWord("sat-fri"), std::nullopt);
}

}  // namespace
}  // namespace zorvat
