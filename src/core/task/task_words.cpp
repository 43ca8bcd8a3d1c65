/*
 * Turns task codes (actions, repeats, solar weekdays, work-day codes) into their words and back,
 * using one constant table per kind. Two shared templates search these tables from front to back.
 * WordOf returns the word of the first entry with a matching code, or a fallback when no entry
 * matches. CodeOfWord returns the code of the first entry with an exactly matching word, or
 * nothing. Both directions read the same table, so a code and its word never disagree.
 */
#include "core/task/task_words.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace zorvat {
namespace {

// Each entry pairs a code with its word; string_view over literals lets the tables be constexpr.
template <typename Code>
using WordEntry = std::pair<Code, std::string_view>;

constexpr WordEntry<Action> kActionWords[] = {{Action::PowerOn, "wake"},      {Action::Restart, "restart"},
                                              {Action::Shutdown, "shutdown"}, {Action::Lock, "lock"},
                                              {Action::Standby, "standby"},   {Action::Hibernate, "hibernate"},
                                              {Action::LogOff, "logoff"},     {Action::MonitorOff, "monitor-off"},
                                              {Action::RunProgram, "run"},    {Action::ModemReboot, "modem-reboot"}};

constexpr WordEntry<Repeat> kRepeatWords[] = {{Repeat::Once, "once"},           {Repeat::Daily, "daily"},
                                              {Repeat::Monthly, "monthly"},     {Repeat::Yearly, "yearly"},
                                              {Repeat::Weekly, "weekly"},       {Repeat::MonthLastDay, "last-day"},
                                              {Repeat::MonthNthWeekday, "nth"}, {Repeat::Cycle, "cycle"}};

// SolarWeekday order: Saturday first.
constexpr WordEntry<std::int32_t> kWeekdayWords[] = {{wdSaturday, "sat"}, {wdSunday, "sun"},    {wdMonday, "mon"},
                                                     {wdTuesday, "tue"},  {wdWednesday, "wed"}, {wdThursday, "thu"},
                                                     {wdFriday, "fri"}};

constexpr WordEntry<std::int32_t> kWorkDaysWords[] = {
    {wkAnyDay, "all"}, {wkSaturdayToWednesday, "sat-wed"}, {wkSaturdayToThursday, "sat-thu"}};

// The fallback `none` differs by kind: "" for actions and weekdays, "unknown" for repeats, and
// "all" for work days.
template <typename Code, std::size_t N>
std::string_view WordOf(const WordEntry<Code> (&table)[N], Code code, std::string_view none) {
  const auto found =
      std::find_if(std::begin(table), std::end(table), [&](const auto& entry) { return entry.first == code; });
  return found == std::end(table) ? none : found->second;
}

// Words match only byte for byte, so "Sat" and " sat" find nothing; trimming and case are the
// caller's to handle. For example, "fri" gives wdFriday, 6.
template <typename Code, std::size_t N>
std::optional<Code> CodeOfWord(const WordEntry<Code> (&table)[N], std::string_view word) {
  const auto found =
      std::find_if(std::begin(table), std::end(table), [&](const auto& entry) { return entry.second == word; });
  if (found == std::end(table)) return std::nullopt;
  return found->first;
}

}  // namespace

// A code no entry names, such as static_cast<Action>(11), gives "".
std::string_view ActionWord(Action action) { return WordOf(kActionWords, action, ""); }
std::optional<Action> ActionOfWord(std::string_view word) { return CodeOfWord(kActionWords, word); }

// "unknown" is not in the table, so RepeatOfWord("unknown") gives nothing.
std::string_view RepeatWord(Repeat repeat) { return WordOf(kRepeatWords, repeat, "unknown"); }
std::optional<Repeat> RepeatOfWord(std::string_view word) { return CodeOfWord(kRepeatWords, word); }

std::string_view WeekdayWord(std::int32_t weekday) { return WordOf(kWeekdayWords, weekday, ""); }
std::optional<std::int32_t> WeekdayOfWord(std::string_view word) { return CodeOfWord(kWeekdayWords, word); }

// A number no entry names, such as 9, is written as "all", so reading that word back gives
// wkAnyDay.
std::string_view WorkDaysWord(std::int32_t workDays) { return WordOf(kWorkDaysWords, workDays, "all"); }
std::optional<std::int32_t> WorkDaysOfWord(std::string_view word) { return CodeOfWord(kWorkDaysWords, word); }

}  // namespace zorvat
