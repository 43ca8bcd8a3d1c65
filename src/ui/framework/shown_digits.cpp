#include "ui/framework/shown_digits.h"

#include <string>

#include "core/calendar/month_naming.h"
#include "core/text.h"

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

QString FromUtf8(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

}  // namespace

void SetPersianDigitsShown(bool persian) { PersianChoice() = persian; }

bool PersianDigitsShown() { return PersianChoice(); }

void SetMonthNamingShown(MonthNaming naming) { NamingChoice() = naming; }

MonthNaming MonthNamingShown() { return NamingChoice(); }

QString ShownDigits(std::string_view utf8) {
  return PersianDigitsShown() ? FromUtf8(ToPersianDigits(utf8)) : FromUtf8(utf8);
}

QString ShownDigits(const QString& text) {
  if (!PersianDigitsShown()) return text;
  return ShownDigits(text.toStdString());
}

QString ShownNumber(long long number) { return ShownDigits(QString::number(number)); }

QString ShownMonthName(int month) { return FromUtf8(MonthName(month, MonthNamingShown())); }

QString ShownDescription(std::string_view utf8) {
  const std::string named = WithMonthNames(utf8, MonthNamingShown());
  if (!PersianDigitsShown()) return FromUtf8(named);
  return FromUtf8(OutsideQuotes(named, [](std::string_view sentence) { return ToPersianDigits(sentence); }));
}

QString ShownDescription(const QString& text) { return ShownDescription(text.toStdString()); }

}  // namespace zorvat
