#pragma once
// Dates and times as the rest of the program holds them: the solar date string "yyyy/mm/dd"
// (10 characters) and the clock string "hh:mm" (5 characters). Both are fixed-width, so a
// byte-wise comparison orders them in time.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvat {

// Index 1 to 12; index 0 is empty.
inline constexpr std::array<std::string_view, 13> SolarMonthNames{
    "",
    "فروردين",
    "ارديبهشت",
    "خرداد",
    "تير",
    "مرداد",
    "شهريور",
    "مهر",
    "آبان",
    "آذر",
    "دي",
    "بهمن",
    "اسفند"};

// The same months as Afghanistan names them, index 1 to 12; index 0 is empty.
inline constexpr std::array<std::string_view, 13> DariMonthNames{
    "", "حمل", "ثور", "جوزا", "سرطان", "اسد", "سنبله", "ميزان", "عقرب", "قوس", "جدي", "دلو", "حوت"};

// Which month names the program shows; the values are the codes Config.MonthNames stores.
enum class MonthNaming : std::int32_t { Iranian = 0, Dari = 1 };

// The name of month 1 to 12; empty for any other number.
std::string_view MonthName(int month, MonthNaming naming);

// Indexed by day of week with Sunday = 1; index 0 is empty.
inline constexpr std::array<std::string_view, 8> WeekDayNames{
    "",
    "يکشنبه",
    "دوشنبه",
    "سه شنبه",
    "چهار شنبه",
    "پنج شنبه",
    "جمعه",
    "شنبه"};

// Solar date string to the Gregorian date string "y/mm/dd" (year without leading zeros).
// Numbers that are not a valid solar date pass through unchanged. Throws ConvertError when
// a fixed-position part is missing or not a number.
std::string SolarToGregorianStr(const std::string& solarDate);

// The last `width` digits of the number, zero-padded ("0000" + digits, cut from the right).
std::string FormatNumber(std::uint32_t value, std::size_t width);
// "yyyy/mm/dd" of the numbers as they are; no check that they form a date.
std::string FormatSolarDate(std::uint32_t year, std::uint32_t month, std::uint32_t day);

std::string DateToSolarStr(const std::chrono::year_month_day& date);
// The local date (TZ applies) of the moment.
std::string DateToSolarStr(std::chrono::system_clock::time_point moment);

// Stepping in the solar calendar. A month or year step keeps the day of month, clamped to the
// length of the target month. Throws ConvertError when the text is not a valid solar date or
// the result falls outside years 1 to 9999.
std::string IncSolarDay(const std::string& date, int n);
std::string IncSolarMonth(const std::string& date, int n);
std::string IncSolarYear(const std::string& date, int n);

// Throws ConvertError when a fixed-position part is missing, as the stepping does.
bool IsValidSolarDate(const std::string& text);

// The solar date string of a date as a user may type it: year, month and day of up to four,
// two and two digits with "/" between them, blanks around allowed ("1403/6/1" is
// "1403/06/01"). Nothing when the text names no valid solar date. Everything that is stored or
// stepped goes through here, since the runners compare the fixed form byte by byte.
std::optional<std::string> NormalizeSolarDate(const std::string& text);
// The text is a date NormalizeSolarDate accepts.
bool IsSolarDate(const std::string& text);

// The clock string "hh:mm" of the local time of day of the moment (TZ applies).
std::string TimeToClockStr(std::chrono::system_clock::time_point moment);
// The clock string of a time as a user may type it: hours and minutes of one or two digits,
// optionally ":ss" (dropped), blanks around allowed ("9:5:30" is "09:05"). Nothing when the
// text is no time of day.
std::optional<std::string> NormalizeClock(const std::string& text);
// The text is a time NormalizeClock accepts.
bool IsValidClock(const std::string& text);

}  // namespace zorvat
