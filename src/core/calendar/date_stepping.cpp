/*
 * Both steppers first bring the typed text to its fixed form through NormalizeSolarDate or
 * NormalizeClock. They then choose the part from the caret's position in that form and rebuild the
 * text with only that part changed. The hint converts the solar date to a Gregorian one only to
 * learn its weekday.
 */
#include "core/calendar/date_stepping.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "core/calendar/date_strings.h"
#include "core/error.h"

namespace zorvat {
namespace {

constexpr int kMinutesPerDay = 24 * 60;

}  // namespace

std::string SolarDateHint(const std::string& text, MonthNaming naming) {
  const std::optional<std::string> date = NormalizeSolarDate(text);
  if (!date) throw ConvertError(text + " is not a solar date");
  const std::string& solarDate = *date;
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  if (std::sscanf(SolarToGregorianStr(solarDate).c_str(), "%d/%u/%u", &year, &month, &day) != 3) {
    throw ConvertError(solarDate + " has no Gregorian date");
  }
  // The Gregorian numbers read back from "y/mm/dd" give the weekday. c_encoding counts Sunday as
  // 0, so the +1 below matches WeekDayNames, whose Sunday is index 1.
  const std::chrono::weekday weekday{std::chrono::sys_days{std::chrono::year{year} / month / day}};
  // In the fixed form "yyyy/mm/dd", offset 0 holds the year, 5 the month and 8 the day.
  const int solarDay = std::stoi(solarDate.substr(8, 2));
  const int solarMonth = std::stoi(solarDate.substr(5, 2));
  return std::string(WeekDayNames.at(weekday.c_encoding() + 1)) + " " + std::to_string(solarDay) + " " +
         std::string(MonthName(solarMonth, naming)) + " " + solarDate.substr(0, 4);
}

std::optional<SteppedText> StepSolarDate(const std::string& text, int caret, int step) {
  // Stepped in the fixed form: the day of "1403/06/1" is "01", not "/1".
  const std::optional<std::string> fixed = NormalizeSolarDate(text);
  if (!fixed) return std::nullopt;
  const std::string& date = *fixed;
  const std::string day = date.substr(8);
  // Year and month steps keep the typed day.
  if (caret < 5) return SteppedText{IncSolarYear(date, step).substr(0, 8) + day, 0, 4};
  if (caret < 8) return SteppedText{IncSolarMonth(date, step).substr(0, 8) + day, 5, 2};
  if (caret < 11) return SteppedText{IncSolarDay(date, step), 8, 2};
  return std::nullopt;
}

std::optional<SteppedText> StepClock(const std::string& text, int caret, int step) {
  // Stepped in the fixed form: the minutes of "09:5" are "05", not ":5".
  const std::optional<std::string> fixed = NormalizeClock(text);
  if (!fixed) return std::nullopt;
  const std::string& clock = *fixed;
  const int hours = std::stoi(clock.substr(0, 2));
  const int minutes = std::stoi(clock.substr(3, 2));
  if (caret < 3) {
    // The minutes stay as they were typed.
    const int stepped = ((hours + step) % 24 + 24) % 24;
    return SteppedText{FormatNumber(static_cast<std::uint32_t>(stepped), 2) + clock.substr(2), 0, 2};
  }
  if (caret < 6) {
    // Minutes carry into the hours: 09:59 plus 1 gives a total of 600, which is "10:00"; 00:00
    // minus 1 gives 1439, which is "23:59".
    const int total = ((hours * 60 + minutes + step) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
    return SteppedText{FormatNumber(static_cast<std::uint32_t>(total / 60), 2) + ":" +
                           FormatNumber(static_cast<std::uint32_t>(total % 60), 2),
                       3, 2};
  }
  return std::nullopt;
}

}  // namespace zorvat
