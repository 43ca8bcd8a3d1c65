// The texts of the task editor's repeat rules beyond the seed's four choices.
#pragma once

#include <array>

namespace zorvat::texts {

// The repeat choices after "هر سال", in the order of the repeat codes 5 to 8.
inline constexpr std::array<const char*, 4> kExtraSchTypeItems{"هر هفته", "آخرين روز ماه", "چندمين روز هفته ماه",
                                                               "چرخه"};

// Every N: "هر" N and the unit of the chosen repeat.
inline constexpr char kEveryLabel[] = "هر";
inline constexpr char kEveryDays[] = "روز";
inline constexpr char kEveryWeeks[] = "هفته";
inline constexpr char kEveryMonths[] = "ماه";
inline constexpr char kEveryYears[] = "سال";

// The weekdays, Saturday first, as the solar week counts them.
inline constexpr char kWeekDaysLabel[] = "روزها";
inline constexpr std::array<const char*, 7> kWeekDayItems{"شنبه",     "يكشنبه",  "دوشنبه", "سه شنبه",
                                                          "چهارشنبه", "پنجشنبه", "جمعه"};

// Which of the month's weekdays: the first to the fourth, or the last.
inline constexpr char kNthLabel[] = "روز";
inline constexpr std::array<const char*, 5> kNthItems{"اول", "دوم", "سوم", "چهارم", "آخر"};

// A cycle of days counted from the task's date, and the days of it to run on, the first 1.
inline constexpr char kCycleLengthLabel[] = "طول چرخه (روز)";
inline constexpr char kCycleDaysLabel[] = "روزهاي اجرا";

// The end of a repeating task.
inline constexpr char kEndLabel[] = "پايان";
inline constexpr char kEndNone[] = "ندارد";
inline constexpr char kEndUntil[] = "تا تاريخ";
inline constexpr char kEndAfter[] = "پس از";
inline constexpr char kEndTimesUnit[] = "بار اجرا";

// Working days, in the order of their codes 0 to 2, and holidays.
inline constexpr char kWorkDaysLabel[] = "روزهاي كاري";
inline constexpr std::array<const char*, 3> kWorkDaysItems{"همه روزها", "شنبه تا چهارشنبه", "شنبه تا پنجشنبه"};
inline constexpr char kSkipHolidays[] = "به جز تعطيلات رسمي";

}  // namespace zorvat::texts
