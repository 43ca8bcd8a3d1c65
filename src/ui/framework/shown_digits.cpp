/*
 * Holds the program-wide digit and month-name choices in function-local statics, read again at
 * each call, and turns text into the form the windows show. A description first gets its month
 * names by the chosen naming, then Persian digits only outside double-quoted spans, so a quoted
 * path keeps its Latin digits.
 */
#include "ui/framework/shown_digits.h"

#include <string>

#include "core/calendar/month_naming.h"
#include "core/text.h"
#include "ui/framework/common_texts.h"

namespace zorvat {
namespace {

bool& PersianChoice() {
  static bool persian = true;
  return persian;
}

MonthNaming& NamingChoice() {
  static MonthNaming naming = MonthNaming::Iranian;
  return naming;
}

}  // namespace

void SetPersianDigitsShown(bool persian) { PersianChoice() = persian; }

bool PersianDigitsShown() { return PersianChoice(); }

void SetMonthNamingShown(MonthNaming naming) { NamingChoice() = naming; }

MonthNaming MonthNamingShown() { return NamingChoice(); }

QString ShownDigits(std::string_view utf8) { return PersianDigitsShown() ? Text(ToPersianDigits(utf8)) : Text(utf8); }

QString ShownDigits(const QString& text) {
  // With Latin digits chosen the text is returned unchanged, sparing the round trip through UTF-8.
  if (!PersianDigitsShown()) return text;
  return ShownDigits(text.toStdString());
}

QString ShownNumber(long long number) { return ShownDigits(QString::number(number)); }

QString ShownMonthName(int month) { return Text(MonthName(month, MonthNamingShown())); }

QString ShownDescription(std::string_view utf8) {
  const std::string named = WithMonthNames(utf8, MonthNamingShown());
  if (!PersianDigitsShown()) return Text(named);
  return Text(OutsideQuotes(named, [](std::string_view sentence) { return ToPersianDigits(sentence); }));
}

QString ShownDescription(const QString& text) { return ShownDescription(text.toStdString()); }

}  // namespace zorvat
