/*
 * Converts between the program's fixed-width solar date and clock strings and calendar numbers.
 * Typed text goes through SplitNumbers and the Normalize functions, which return nothing on bad
 * input. Stored text is read by ReadParts at fixed positions, which throws ConvertError instead.
 * Stepping turns a valid date into a day count or a month index through the solar calendar
 * functions, then formats the result back with FormatSolarDate. Local dates and times are read
 * through localtime_r, so they follow the process's time zone.
 */
#include "core/calendar/date_strings.h"

#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <vector>

#include "core/calendar/solar_calendar.h"
#include "core/error.h"
#include "core/text.h"

namespace zorvat {
namespace {

// Holds the three numbers of a date, solar or Gregorian depending on the caller;
// SolarToGregorianStr and NormalizeSolarDate convert a copy in place.
struct Parts {
  std::uint16_t year;
  std::uint16_t month;
  std::uint16_t day;
};

// Characters pos..pos+len-1 (1-based) as a decimal number; a part cut short by the end of the
// text counts as far as it goes.
std::uint16_t NumberAt(const std::string& text, std::size_t pos, std::size_t len) {
  // `pos` is 1-based. For a text of nine characters, position 10 gives an empty part and throws,
  // while "1403/06/1" read at 9 for two characters gives "1" and so day 1.
  const std::string part = pos <= text.size() ? text.substr(pos - 1, len) : std::string();
  if (part.empty()) throw ConvertError("'" + text + "': the date has no part at position " + std::to_string(pos));
  std::uint16_t value = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') throw ConvertError("'" + part + "' is not a valid integer value");
    value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
  }
  return value;
}

Parts ReadParts(const std::string& date) {
  // The year is characters 1 to 4, the month 6 and 7, and the day 9 and 10; the separators at 5
  // and 8 are not checked.
  return {NumberAt(date, 1, 4), NumberAt(date, 6, 2), NumberAt(date, 9, 2)};
}

Parts ReadValidSolar(const std::string& date) {
  const Parts p = ReadParts(date);
  if (!IsValidDate(ckSolar, p.year, p.month, p.day)) throw ConvertError("'" + date + "' is not a valid solar date");
  return p;
}

std::string FormatSolarInRange(std::int32_t year, std::uint16_t month, std::uint16_t day) {
  // The range is checked on the signed value, so a step back past year 1 throws instead of
  // wrapping in the unsigned conversion.
  if (year < 1 || year > 9999) throw ConvertError("year " + std::to_string(year) + " is outside 1 to 9999");
  return FormatSolarDate(static_cast<std::uint32_t>(year), month, day);
}

std::string TwoDigits(std::uint16_t value) {
  // Pads only the Gregorian month and day: 3 gives "03" and 12 gives "12".
  return (value < 10 ? "0" : "") + std::to_string(value);
}

// Numbers between separators, the i-th of one to widths[i] digits; at most widths.size()
// numbers. Nothing when a part is empty, too long or not all digits.
std::optional<std::vector<std::uint16_t>> SplitNumbers(std::string_view text, char separator,
                                                       std::initializer_list<std::size_t> widths) {
  std::vector<std::uint16_t> numbers;
  std::size_t pos = 0;
  for (const std::size_t width : widths) {
    // With widths {4,2,2}, "1403/6/1" yields 1403, 6 and 1, and reaching the text's end returns
    // them. "1403//1" fails on the empty part. "1403/6/1/2" runs out of widths and gives nothing.
    // "9:5" returns early with two numbers.
    const std::size_t end = std::min(text.find(separator, pos), text.size());
    const std::string_view digits = text.substr(pos, end - pos);
    if (digits.empty() || digits.size() > width) return std::nullopt;
    std::uint16_t value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
    }
    numbers.push_back(value);
    if (end == text.size()) return numbers;
    pos = end + 1;
  }
  return std::nullopt;  // more parts than there are numbers
}

std::tm LocalTime(std::chrono::system_clock::time_point moment) {
  const std::time_t t = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

}  // namespace

std::string FormatNumber(std::uint32_t value, std::size_t width) {
  std::string digits(width, '0');
  // Digits are written from the right and higher ones beyond `width` are dropped:
  // FormatNumber(12345, 2) is "45", and zero stays all zeros.
  for (std::size_t place = width; place > 0 && value != 0; --place, value /= 10) {
    digits[place - 1] = static_cast<char>('0' + value % 10);
  }
  return digits;
}

std::string FormatSolarDate(std::uint32_t year, std::uint32_t month, std::uint32_t day) {
  // Written in place: the next runs of thousands of tasks are dates.
  std::string text = "0000/00/00";
  // `put` writes the value's digits right-aligned, ending before index `end`, at most `width` of
  // them, over the zeros; for example, month 6 writes '6' at index 6, giving "0000/06/00".
  const auto put = [&text](std::size_t end, std::size_t width, std::uint32_t value) {
    for (std::size_t place = end; place > end - width && value != 0; --place, value /= 10) {
      text[place - 1] = static_cast<char>('0' + value % 10);
    }
  };
  put(4, 4, year), put(7, 2, month), put(10, 2, day);
  return text;
}

std::string SolarToGregorianStr(const std::string& solarDate) {
  Parts p = ReadParts(solarDate);
  SolarToGregorian(p.year, p.month, p.day);
  return std::to_string(p.year) + "/" + TwoDigits(p.month) + "/" + TwoDigits(p.day);
}

std::string DateToSolarStr(const std::chrono::year_month_day& date) {
  // The year_month_day parts are narrowed to 16 bits and converted in place to solar numbers.
  auto year = static_cast<std::uint16_t>(static_cast<int>(date.year()));
  auto month = static_cast<std::uint16_t>(static_cast<unsigned>(date.month()));
  auto day = static_cast<std::uint16_t>(static_cast<unsigned>(date.day()));
  GregorianToSolar(year, month, day);
  return FormatSolarDate(year, month, day);
}

std::string DateToSolarStr(std::chrono::system_clock::time_point moment) {
  const std::tm local = LocalTime(moment);
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  return DateToSolarStr(std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                                    std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                                    std::chrono::day{static_cast<unsigned>(local.tm_mday)}});
}

std::string IncSolarDay(const std::string& date, int n) {
  const Parts p = ReadValidSolar(date);
  // A day step goes through a day count, so it crosses month and year ends; the result is still
  // checked against years 1 to 9999.
  const YearMonthDay r = DaysToSolar(SolarToDays(p.year, p.month, p.day) + n);
  return FormatSolarInRange(r.year, r.month, r.day);
}

std::string IncSolarMonth(const std::string& date, int n) {
  const Parts p = ReadValidSolar(date);
  // Months are counted as year * 12 + month - 1: 1403/12 plus 1 gives 1403 * 12 + 11 + 1 = 16848,
  // which is year 1404, month 1.
  const std::int64_t index = std::int64_t{p.year} * 12 + (p.month - 1) + n;
  // A negative index becomes year -1 so the check below rejects it; index / 12 alone would round
  // toward zero and could give year 0 or a false year.
  const auto year = static_cast<std::int32_t>(index >= 0 ? index / 12 : -1);
  if (year < 1 || year > 9999) throw ConvertError("year " + std::to_string(index / 12) + " is outside 1 to 9999");
  const auto month = static_cast<std::uint16_t>(index % 12 + 1);
  const std::uint16_t last = DaysInMonth(ckSolar, static_cast<std::uint16_t>(year), month);
  // The day is clamped to the target month's length, so a 31st stepped into a 30-day month becomes
  // the 30th.
  return FormatSolarInRange(year, month, p.day < last ? p.day : last);
}

std::string IncSolarYear(const std::string& date, int n) {
  // Twelve months per year, so year steps share the month step's clamping and range check.
  return IncSolarMonth(date, 12 * n);
}

bool IsValidSolarDate(const std::string& text) {
  // Only digits and slashes pass this check; a text that is too short still reaches ReadParts and
  // throws.
  for (const char c : text) {
    if (c != '/' && (c < '0' || c > '9')) return false;
  }
  Parts p = ReadParts(text);
  // The date must pass the calendar check and convert to Gregorian as well.
  return IsValidDate(ckSolar, p.year, p.month, p.day) && SolarToGregorian(p.year, p.month, p.day);
}

std::optional<std::string> NormalizeSolarDate(const std::string& text) {
  const std::optional<std::vector<std::uint16_t>> parts = SplitNumbers(Trim(text), '/', {4, 2, 2});
  // Exactly three parts are required; "1403/06" splits into two and is rejected.
  if (!parts || parts->size() != 3) return std::nullopt;
  const Parts p{(*parts)[0], (*parts)[1], (*parts)[2]};
  Parts gregorian = p;  // converted in place
  if (!IsValidDate(ckSolar, p.year, p.month, p.day) ||
      !SolarToGregorian(gregorian.year, gregorian.month, gregorian.day)) {
    return std::nullopt;
  }
  // The result is built from the numbers rather than the text, which is how "1403/6/1" comes back
  // as "1403/06/01".
  return FormatSolarDate(p.year, p.month, p.day);
}

bool IsSolarDate(const std::string& text) { return NormalizeSolarDate(text).has_value(); }

std::string TimeToClockStr(std::chrono::system_clock::time_point moment) {
  const std::tm local = LocalTime(moment);
  return FormatNumber(static_cast<std::uint32_t>(local.tm_hour), 2) + ":" +
         FormatNumber(static_cast<std::uint32_t>(local.tm_min), 2);
}

std::optional<std::string> NormalizeClock(const std::string& text) {
  const std::optional<std::vector<std::uint16_t>> parts = SplitNumbers(Trim(text), ':', {2, 2, 2});
  // Two or three parts are allowed, each within 23, 59 and 59 in order; the seconds are checked
  // but left out of the result.
  if (!parts || parts->size() < 2) return std::nullopt;
  constexpr std::uint16_t kLimits[] = {23, 59, 59};
  for (std::size_t i = 0; i < parts->size(); ++i) {
    if ((*parts)[i] > kLimits[i]) return std::nullopt;
  }
  return FormatNumber((*parts)[0], 2) + ":" + FormatNumber((*parts)[1], 2);
}

bool IsValidClock(const std::string& text) { return NormalizeClock(text).has_value(); }

std::string_view MonthName(int month, MonthNaming naming) {
  // Index 0 of the name arrays is empty, so the month number indexes them directly.
  if (month < 1 || month > 12) return {};
  const auto index = static_cast<std::size_t>(month);
  return naming == MonthNaming::Dari ? DariMonthNames[index] : SolarMonthNames[index];
}

}  // namespace zorvat
