/*
 * Builds the one-line text that describes a task to the user from fixed phrases, with the task's
 * own values spliced between them. DescribeTask first asks RefusedText whether the session lacks
 * the permission the action needs and, if so, returns that refusal alone. Otherwise it joins
 * ActionPhrase, RepeatPhrase, the time and EndPhrase. RepeatPhrase either describes a plain daily
 * rule by the days it keeps, or joins RulePhrase, which words the repeat kind, with
 * ExclusionPhrase, which words the days left out and where the run goes instead.
 */
#include "core/scheduler/task_description.h"

#include <array>
#include <string_view>
#include <vector>

#include "core/calendar/date_strings.h"

namespace zorvat {
namespace {

// Indexed by task type 1 to 10. Each phrase keeps its own blanks at both ends.
constexpr std::array<std::string_view, 11> kActionPhrases{
    "",
    " روشن كردن سيستم ",
    " راه اندازي مجدد سيستم ",
    " خاموش كردن سيستم ",
    " قفل كردن سيستم ",
    " استند باي كردن سيستم ",
    " هايبرنيت كردن سيستم ",
    " لاگ آف كردن سيستم ",
    " خاموش كردن مانيتور ",
    " اجراي برنامه ",
    " ريبوت مودم "};

constexpr std::string_view kOnDate = " در تاريخ ";
constexpr std::string_view kDaily = " هرروز ";
// " روز %s هرماه " and " روز %s %s هر سال ", around the day (and the month's name).
constexpr std::string_view kDayOf = " روز ";
constexpr std::string_view kMonthlyAfter = " هرماه ";
constexpr std::string_view kYearlyAfter = " هر سال ";
constexpr std::string_view kAtTime = " در ساعت ";

// The rules beyond the four original ones; each phrase keeps its own blanks, the numbers and
// names go between them.
constexpr std::string_view kEvery = " هر ";            // " هر 3 روز ", " هر شنبه و دوشنبه "
constexpr std::string_view kDaysAfter = " روز ";
constexpr std::string_view kWeeksAfter = " هفته، ";    // " هر 2 هفته، شنبه "
constexpr std::string_view kMonthsAfter = " ماه ";     // " روز 05 هر 2 ماه "
constexpr std::string_view kYearsAfter = " سال ";
constexpr std::string_view kEveryMonth = " هر ماه ";
constexpr std::string_view kLastDay = " آخرين روز";
// " چرخه 8 روزه: روزهاي 1 تا 4 ", " چرخه 8 روزه: روز 3 ".
constexpr std::string_view kCycle = " چرخه ";
constexpr std::string_view kDaysLong = " روزه: ";
constexpr std::string_view kCycleDay = "روز ";
constexpr std::string_view kCycleDays = "روزهاي ";
constexpr std::string_view kThrough = " تا ";
constexpr std::string_view kAnd = " و ";
constexpr std::string_view kComma = "، ";
// The day a month lacks is its last day.
constexpr std::string_view kShorterMonths = " (در ماه هاي كوتاه تر، آخرين روز ماه) ";
// Appended by YearlyPhrase only for day 30 of month 12.
constexpr std::string_view kCommonYears = " (در سال هاي غير كبيسه، 29 اسفند) ";
// Working days and official holidays.
constexpr std::string_view kWorkDays = " روزهاي كاري";
constexpr std::string_view kThursdayWorks = " (شنبه تا پنجشنبه)";
constexpr std::string_view kButHolidays = "، به جز تعطيلات رسمي ";
constexpr std::string_view kNoHolidays = " به جز تعطيلات رسمي ";
constexpr std::string_view kIfNotWorkDay = " و اگر روز كاري";
constexpr std::string_view kIsNot = " نباشد";
constexpr std::string_view kOrHoliday = " يا تعطيل رسمي باشد";
constexpr std::string_view kNextWorkDay = "، اولين روز كاري بعد از آن ";
constexpr std::string_view kIfHoliday = " و اگر تعطيل رسمي باشد، اولين روز غير تعطيل بعد از آن ";
// The end of the rule, after the time.
constexpr std::string_view kUntil = " تا تاريخ ";
constexpr std::string_view kTimes = " به تعداد ";
constexpr std::string_view kTimesAfter = " بار";

// Saturday first, as SolarWeekday counts.
constexpr std::array<std::string_view, 7> kWeekdayNames{"شنبه",     "يكشنبه",  "دوشنبه", "سه شنبه",
                                                        "چهارشنبه", "پنجشنبه", "جمعه"};
// NthWeek 1 to 4 and kLastNthWeek.
constexpr std::array<std::string_view, 6> kOrdinals{"", "اولين", "دومين", "سومين", "چهارمين", "آخرين"};

// Shown in place of the whole description when RefusedText finds the matching permission missing.
constexpr std::string_view kNoRestart = "شما مجوز راه اندازي مجدد سيستم را نداريد";
constexpr std::string_view kNoShutdown = "شما مجوز خاموش کردن سيستم را نداريد";
constexpr std::string_view kNoStandby = "شما مجوز استند باي کردن سيستم را نداريد";
constexpr std::string_view kNoHibernate = "شما مجوز هايبرنيت کردن سيستم را نداريد";

std::string ActionPhrase(const Task& task) {
  // CodeOf gives the task type's number, matching how kActionPhrases is indexed; a code of 0 or
  // one past the array yields an empty phrase rather than an out-of-bounds read.
  const std::int32_t code = CodeOf(task.action);
  if (code < 1 || static_cast<std::size_t>(code) >= kActionPhrases.size()) return {};
  std::string phrase(kActionPhrases[static_cast<std::size_t>(code)]);
  // The program's path goes in quotes, followed by a blank, because the fixed phrase's own
  // trailing blank now sits before the quote.
  if (task.action == Action::RunProgram) phrase += "\"" + task.program + "\" ";
  return phrase;
}

// Returns the last n characters, so a date such as 1403/05/09 gives its day, 09; a text shorter
// than n is returned whole.
std::string Last(const std::string& text, std::size_t n) { return text.size() < n ? text : text.substr(text.size() - n); }

int Digits(const std::string& text, std::size_t pos) {
  // Reads the two characters at pos as a number: pos 5 of 1403/07/31 gives 7, and pos 8 gives 31.
  // A text that is too short or has a non-digit there gives 0, which none of the month or day
  // checks below accept.
  const bool digits = text.size() >= pos + 2 && text[pos] >= '0' && text[pos] <= '9' && text[pos + 1] >= '0' &&
                      text[pos + 1] <= '9';
  return digits ? (text[pos] - '0') * 10 + (text[pos + 1] - '0') : 0;
}

// "a و b", "a، b و c".
std::string Listed(const std::vector<std::string>& items) {
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Items are joined by kComma except the final pair, which takes kAnd: three items give a, b
    // and c. A single item is returned alone, and an empty list gives an empty text.
    if (i > 0) list += i + 1 == items.size() ? kAnd : kComma;
    list += items[i];
  }
  return list;
}

// "شنبه و دوشنبه", "شنبه، دوشنبه و چهارشنبه".
std::string WeekdayList(std::int32_t weekDays) {
  std::vector<std::string> names;
  for (std::size_t day = 0; day < kWeekdayNames.size(); ++day) {
    // Bit d of weekDays stands for weekday d, with Saturday at bit 0. Bits above 6 are ignored,
    // and a mask with none of bits 0 to 6 set gives an empty list.
    if ((weekDays >> day) & 1) names.emplace_back(kWeekdayNames[day]);
  }
  return Listed(names);
}

// " چرخه 8 روزه: روزهاي 1 تا 3 و 6 ": three days or more in a row are one range, two are two days.
std::string CyclePhrase(const RepeatRule& repeat) {
  // A cycle that CycleFaultOf rejects gives no phrase at all.
  if (CycleFaultOf(repeat.cycleLength, repeat.cycleDays) != CycleFault::None) return {};
  const auto chosen = [&](std::int32_t day) {
    // Also rejects days past the cycle length, so the run-extending loop below stops at the
    // cycle's last day.
    return day <= repeat.cycleLength && (repeat.cycleDays & CycleDayBit(day));
  };
  std::vector<std::string> items;
  for (std::int32_t day = 1; day <= repeat.cycleLength; ++day) {
    if (!chosen(day)) continue;
    std::int32_t last = day;
    while (chosen(last + 1)) ++last;
    // A run of three or more days becomes one range. Days 1, 2, 3 and 6 give 1 through 3 and 6,
    // while days 1 and 2 stay two separate items.
    if (last - day >= 2) {
      items.push_back(std::to_string(day) + std::string(kThrough) + std::to_string(last));
    } else {
      for (std::int32_t each = day; each <= last; ++each) items.push_back(std::to_string(each));
    }
    // Jumps to the run's end so the loop's increment starts after it; every day of the run is
    // already listed.
    day = last;
  }
  // The singular day word is used only for a lone single day; one range still counts as several
  // days.
  const bool one = items.size() == 1 && items.front().find(kThrough) == std::string::npos;
  return std::string(kCycle) + std::to_string(repeat.cycleLength) + std::string(kDaysLong) +
         std::string(one ? kCycleDay : kCycleDays) + Listed(items) + " ";
}

// " هرماه " or " هر 3 ماه ", and the same for years.
std::string EveryMonths(std::int32_t every) {
  // An every of 0 or 1 both give the plain monthly text.
  return every > 1 ? std::string(kEvery) + std::to_string(every) + std::string(kMonthsAfter) : std::string(kMonthlyAfter);
}

std::string YearlyPhrase(const Task& task) {
  // Month and day come from fixed positions of a YYYY/MM/DD date, with 0 for anything unreadable.
  // The day actually shown is the text's last two characters as they stand.
  const int month = Digits(task.dueDate, 5), day = Digits(task.dueDate, 8);
  const std::string_view name = month >= 1 && month <= 12 ? SolarMonthNames[static_cast<std::size_t>(month)] : "";
  const std::int32_t every = task.rule.every;
  std::string phrase = std::string(kDayOf) + Last(task.dueDate, 2) + " " + std::string(name) +
                       (every > 1 ? std::string(kEvery) + std::to_string(every) + std::string(kYearsAfter)
                                  : std::string(kYearlyAfter));
  // Notes are added for day 30 of month 12 and for day 31 of months 7 to 11, the dates the rule's
  // note covers.
  if (month == 12 && day == 30) phrase += kCommonYears;
  if (month >= 7 && month <= 11 && day == 31) phrase += kShorterMonths;
  return phrase;
}

std::string RulePhrase(const Task& task) {
  const RepeatRule& repeat = task.rule;
  const std::string every = std::to_string(repeat.every);
  switch (task.repeat) {
    case Repeat::Once:
      return std::string(kOnDate) + task.dueDate;
    case Repeat::Daily:
      return repeat.every > 1 ? std::string(kEvery) + every + std::string(kDaysAfter) : std::string(kDaily);
    case Repeat::Monthly: {
      std::string phrase = std::string(kDayOf) + Last(task.dueDate, 2) + EveryMonths(repeat.every);
      // Unlike yearly rules, a monthly day of 30 or more always gets the shorter-months note,
      // whatever the month in the due date.
      if (Digits(task.dueDate, 8) >= 30) phrase += kShorterMonths;
      return phrase;
    }
    case Repeat::Yearly:
      return YearlyPhrase(task);
    case Repeat::Weekly:
      // An every above 1 puts the count and the weeks word before the weekday list; otherwise the
      // list follows kEvery directly.
      return repeat.every > 1 ? std::string(kEvery) + every + std::string(kWeeksAfter) + WeekdayList(repeat.weekDays) + " "
                              : std::string(kEvery) + WeekdayList(repeat.weekDays) + " ";
    case Repeat::MonthLastDay:
      return std::string(kLastDay) + (repeat.every > 1 ? std::string(kEvery) + every + std::string(kMonthsAfter)
                                                       : std::string(kEveryMonth));
    case Repeat::MonthNthWeekday: {
      // nthWeek indexes kOrdinals and nthWeekday indexes kWeekdayNames. Values outside the
      // accepted ranges give an empty phrase instead of an index past either array.
      const bool known = repeat.nthWeek >= 1 && repeat.nthWeek <= kLastNthWeek && repeat.nthWeekday >= wdSaturday &&
                         repeat.nthWeekday <= wdFriday;
      if (!known) return {};
      return " " + std::string(kOrdinals[static_cast<std::size_t>(repeat.nthWeek)]) + " " +
             std::string(kWeekdayNames[static_cast<std::size_t>(repeat.nthWeekday)]) +
             (repeat.every > 1 ? std::string(kEvery) + every + std::string(kMonthsAfter) : std::string(kEveryMonth));
    }
    case Repeat::Cycle:
      return CyclePhrase(repeat);
    default:
      return {};
  }
}

// Which days a repeating rule leaves out, and where its occurrence goes then.
std::string ExclusionPhrase(const Task& task) {
  const RepeatRule& repeat = task.rule;
  // Only the two working-day settings count; any other workDays value sets no working-day limit.
  const bool workDays = repeat.workDays == wkSaturdayToWednesday || repeat.workDays == wkSaturdayToThursday;
  const std::string_view thursday = repeat.workDays == wkSaturdayToThursday ? kThursdayWorks : "";
  // One-time tasks, and rules with no exclusion, get no extra text. With holidays alone, the run
  // moves to the next non-holiday day; with working days, it moves to the next working day.
  if (task.repeat == Repeat::Once || (!workDays && !repeat.skipHolidays)) return {};
  if (!workDays) return std::string(kIfHoliday);
  return std::string(kIfNotWorkDay) + std::string(thursday) + std::string(kIsNot) +
         (repeat.skipHolidays ? std::string(kOrHoliday) : std::string()) + std::string(kNextWorkDay);
}

std::string RepeatPhrase(const Task& task) {
  const RepeatRule& repeat = task.rule;
  const bool workDays = repeat.workDays == wkSaturdayToWednesday || repeat.workDays == wkSaturdayToThursday;
  // Every day but the days left out: the working days themselves.
  if (task.repeat == Repeat::Daily && repeat.every <= 1 && (workDays || repeat.skipHolidays)) {
    // A plain daily rule with exclusions is worded as the days it keeps, so ExclusionPhrase is not
    // appended. A daily rule with every above 1 still takes the general path below.
    if (!workDays) return std::string(kDaily) + std::string(kNoHolidays);
    const std::string_view thursday = repeat.workDays == wkSaturdayToThursday ? kThursdayWorks : "";
    return std::string(kWorkDays) + std::string(thursday) + (repeat.skipHolidays ? std::string(kButHolidays) : " ");
  }
  return RulePhrase(task) + ExclusionPhrase(task);
}

std::string EndPhrase(const Task& task) {
  // One-time tasks have no end. For other tasks, an empty endDate and an endTimes of 0 or less
  // each leave their part out, and both parts can appear together.
  if (task.repeat == Repeat::Once) return {};
  std::string phrase;
  if (!task.rule.endDate.empty()) phrase += std::string(kUntil) + task.rule.endDate;
  if (task.rule.endTimes > 0) {
    phrase += std::string(kTimes) + std::to_string(task.rule.endTimes) + std::string(kTimesAfter);
  }
  return phrase;
}

// The text that replaces the description when the session may not perform the action.
std::string_view RefusedText(const Task& task, const PowerPermissions& permissions) {
  switch (task.action) {
    case Action::Restart:
      // Restart is checked against the shutdown permission, since no separate restart permission
      // is read. Actions other than these four are never refused here.
      return permissions.shutdown ? "" : kNoRestart;
    case Action::Shutdown:
      return permissions.shutdown ? "" : kNoShutdown;
    case Action::Standby:
      return permissions.suspend ? "" : kNoStandby;
    case Action::Hibernate:
      return permissions.hibernate ? "" : kNoHibernate;
    default:
      return "";
  }
}

}  // namespace

std::string DescribeTask(const Task& task, const PowerPermissions& permissions) {
  // A refusal replaces the whole description, so a task the session cannot perform shows nothing
  // of its schedule.
  if (const std::string_view refused = RefusedText(task, permissions); !refused.empty()) return std::string(refused);
  // Each part carries its own blanks, so plain concatenation spaces them. An unknown type or rule
  // leaves its own part empty without dropping the rest.
  return ActionPhrase(task) + RepeatPhrase(task) + std::string(kAtTime) + task.dueTime + EndPhrase(task);
}

}  // namespace zorvat
