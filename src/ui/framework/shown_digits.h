#pragma once
// The digits the windows show numbers in: Persian by default, Latin when the user has chosen
// so on the Settings page; and the month names they show: Iranian by default, Dari when chosen
// so. One choice each for the whole program, read and set on the UI thread; what is stored or
// written for programs keeps Latin digits and Iranian names whatever they say.

#include <QString>
#include <string_view>

#include "core/calendar/date_strings.h"

namespace zorvat {

void SetPersianDigitsShown(bool persian);
bool PersianDigitsShown();

void SetMonthNamingShown(MonthNaming naming);
MonthNaming MonthNamingShown();

// `text` with its digits as the windows show them now.
QString ShownDigits(const QString& text);
QString ShownDigits(std::string_view utf8);
// A number as the windows show it now.
QString ShownNumber(long long number);
// The name of month 1 to 12 as the windows show it now; empty for any other number.
QString ShownMonthName(int month);
// A task's description (or any text of the program's own) as the windows show it now: its
// dates, times and counts in the chosen digits and its months by the chosen names, but a
// program's path, which the description holds in double quotes, as written, since it names a
// file.
QString ShownDescription(std::string_view utf8);
QString ShownDescription(const QString& text);

}  // namespace zorvat
