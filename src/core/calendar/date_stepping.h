#pragma once
// What the task editor does with a date or a time as it is typed: the hint it shows for a date,
// and the steps of the Up and Down keys on the part under the caret.

#include <optional>
#include <string>

#include "core/calendar/date_strings.h"

namespace zorvat {

// The hint of a valid solar date: weekday, day, month name and year ("دوشنبه 1 فروردين 1390"),
// the month named as `naming` names it. Throws ConvertError for a text that is no date.
std::string SolarDateHint(const std::string& text, MonthNaming naming);

// The keyboard steps of the editor, on the text as typed. `caret` is the selection start in
// the fixed layout, where the edit's mask shows every part even when a digit is left out.
// The result is in the fixed form, with the part to select; nothing when the text is no date
// or time or the caret lies beyond the fixed form.
struct SteppedText {
  std::string text;
  int selectionStart = 0;
  int selectionLength = 0;
};
std::optional<SteppedText> StepSolarDate(const std::string& text, int caret, int step);
// Below midnight the hours wrap to 23 and the minutes to 23:59.
std::optional<SteppedText> StepClock(const std::string& text, int caret, int step);

}  // namespace zorvat
