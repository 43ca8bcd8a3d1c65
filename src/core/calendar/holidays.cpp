/*
 * Holidays keeps three tables keyed by date: days added, days removed, and the names files give to
 * added days. A built-in table of fixed solar days applies every year unless a file removes the
 * day. Read parses file lines into these tables. LoadHolidays reads the files in order into a
 * fresh object and returns it as shared const. IsHoliday and Name consult removals first, then
 * additions, then the built-in days.
 */
#include "core/calendar/holidays.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "core/calendar/date_strings.h"
#include "core/calendar/solar_calendar.h"

namespace zorvat {
namespace {

struct FixedDay {
  int month;
  int day;
  const char* name;
};

// Month and day only, so each entry applies to every year; IsHoliday checks the date against the
// calendar.
constexpr FixedDay kFixedDays[] = {
    {1, 1, "عيد نوروز"},
    {1, 2, "عيد نوروز"},
    {1, 3, "عيد نوروز"},
    {1, 4, "عيد نوروز"},
    {1, 12, "روز جمهوري اسلامي"},
    {1, 13, "روز طبيعت"},
    {3, 14, "رحلت امام خميني"},
    {3, 15, "قيام 15 خرداد"},
    {11, 22, "پيروزي انقلاب اسلامي"},
    {12, 29, "روز ملي شدن صنعت نفت"},
};

const FixedDay* Fixed(int month, int day) {
  for (const FixedDay& fixed : kFixedDays) {
    if (fixed.month == month && fixed.day == day) return &fixed;
  }
  return nullptr;
}

// Strips spaces, tabs and carriage returns, so lines ending in CR LF lose their CR.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> Holidays::Read(const std::string& text, const std::string& source) {
  std::vector<std::string> problems;
  std::istringstream lines(text);
  std::string raw;
  for (int number = 1; std::getline(lines, raw); ++number) {
    // A file saved with a byte-order mark still starts with a date.
    if (number == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    // A leading "-" marks a removal, and blanks after it are allowed.
    const bool removes = line[0] == '-';
    const std::string rest = Trim(line.substr(removes ? 1 : 0));
    // The date ends at the first space or tab; whatever follows is the name.
    const std::string dateText = rest.substr(0, rest.find_first_of(" \t"));
    // The fixed form only: a file is written by hand, and "1404/1/2" is as likely a slip.
    const bool fixedForm = dateText.size() == 10 && NormalizeSolarDate(dateText) == dateText;
    if (!fixedForm) {
      problems.push_back((source.empty() ? "" : source + ":") + std::to_string(number) +
                         ": not a solar date yyyy/mm/dd: " + line);
      continue;
    }
    // Key packs the date as yyyymmdd: 1404/01/02 gives 14040102.
    const std::int32_t key =
        Key(std::stoi(dateText.substr(0, 4)), std::stoi(dateText.substr(5, 2)), std::stoi(dateText.substr(8, 2)));
    if (removes) {
      // A removal undoes an earlier addition along with its names, so later lines win.
      added_.erase(key);
      removed_.insert(key);
      names_.erase(key);
      continue;
    }
    // An addition undoes an earlier removal in the same way.
    removed_.erase(key);
    added_.insert(key);
    const std::string name = Trim(rest.substr(dateText.size()));
    std::string& names = names_[key];
    // A day two files name alike is named once.
    if (!name.empty() && names != name && names.find("، " + name) == std::string::npos) {
      names += (names.empty() ? "" : "، ") + name;
    }
  }
  return problems;
}

bool Holidays::IsHoliday(int year, int month, int day) const {
  const std::int32_t key = Key(year, month, day);
  // Removal beats everything, including a built-in day.
  if (removed_.contains(key)) return false;
  if (added_.contains(key)) return true;
  // A built-in day counts only when IsValidDate accepts it for that year, as with month 12 day 29.
  return Fixed(month, day) != nullptr &&
         IsValidDate(ckSolar, static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                     static_cast<std::uint16_t>(day));
}

std::string Holidays::Name(int year, int month, int day) const {
  if (!IsHoliday(year, month, day)) return {};
  const FixedDay* fixed = Fixed(month, day);
  // The built-in name comes first, and the files' names follow after the separator.
  std::string name = fixed ? fixed->name : "";
  const auto named = names_.find(Key(year, month, day));
  if (named != names_.end() && !named->second.empty()) name += (name.empty() ? "" : "، ") + named->second;
  return name;
}

std::shared_ptr<const Holidays> LoadHolidays(const std::vector<std::string>& files,
                                             std::vector<std::string>* problems) {
  auto holidays = std::make_shared<Holidays>();
  const auto report = [problems](std::string problem) {
    if (problems) problems->push_back(std::move(problem));
  };
  for (const std::string& file : files) {
    std::error_code error;
    // A file that does not exist is skipped silently; a problem is reported only when its
    // existence cannot be checked.
    if (!std::filesystem::exists(file, error)) {
      if (error) report(file + ": " + error.message());
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    // A directory may still open as a stream, so it is checked separately.
    if (!in.is_open() || std::filesystem::is_directory(file, error)) {
      report(file + ": cannot be read");
      continue;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The file's path becomes the source prefix of each problem the file's lines raise.
    for (std::string& problem : holidays->Read(text.str(), file)) report(std::move(problem));
  }
  return holidays;
}

}  // namespace zorvat
