#pragma once
// The official holidays a task may be told to skip. The solar ones never move and are built in;
// the lunar ones move every year, so they come from holidays files: the delivered one, for the
// years it vouches for, and the user's own beside the settings, which may add and remove days.
//
// A holidays file is UTF-8 text, one day a line:
//   yyyy/mm/dd name     the day is a holiday (the name is for the reader)
//   -yyyy/mm/dd         the day is not, even a built-in one
// Blank lines and lines starting with "#" are comments. Later lines and later files win.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zorvat {

class Holidays {
 public:
  // The built-in days only: Nowruz (1 to 4 Farvardin), 12 and 13 Farvardin, 14 and 15 Khordad,
  // 22 Bahman and 29 Esfand, every year.
  Holidays() = default;

  // Adds the lines of a holidays file. Returns one problem per line that says no day, with the
  // line's number and `source` ("holidays.txt:7: ..."); the other lines still count.
  std::vector<std::string> Read(const std::string& text, const std::string& source = "");

  bool IsHoliday(int year, int month, int day) const;
  // What the day is a holiday for: the built-in name and the names the files give it, in that
  // order, joined by "، "; empty on a day that is no holiday.
  std::string Name(int year, int month, int day) const;

 private:
  static std::int32_t Key(int year, int month, int day) { return year * 10000 + month * 100 + day; }

  std::set<std::int32_t> added_;
  std::set<std::int32_t> removed_;
  std::map<std::int32_t, std::string> names_;  // the files' names of the added days
};

// The built-in days with every readable file of `files` read over them in order. A file that
// does not exist is skipped; one that cannot be read, and each line that says no day, add a
// problem to `problems` (when given). Never throws for what a file holds.
std::shared_ptr<const Holidays> LoadHolidays(const std::vector<std::string>& files,
                                             std::vector<std::string>* problems = nullptr);

}  // namespace zorvat
