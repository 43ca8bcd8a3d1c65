#pragma once
// The digits the windows show numbers in: Persian by default, Latin when the user has chosen
// so on the Settings page. One choice for the whole program, read and set on the UI thread;
// what is stored or written for programs keeps Latin digits whatever it says.

#include <QString>
#include <string_view>

namespace zorvat {

void SetPersianDigitsShown(bool persian);
bool PersianDigitsShown();

// `text` with its digits as the windows show them now.
QString ShownDigits(const QString& text);
QString ShownDigits(std::string_view utf8);
// A number as the windows show it now.
QString ShownNumber(long long number);
// A task's description as the windows show it now: its dates, times and counts in the chosen
// digits, but a program's path, which the description holds in double quotes, as written,
// since it names a file.
QString ShownDescription(std::string_view utf8);
QString ShownDescription(const QString& text);

}  // namespace zorvat
