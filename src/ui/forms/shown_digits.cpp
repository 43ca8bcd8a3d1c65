/*
 * Turns text and numbers into the digits the user sees: with one process-wide choice, which starts
 * out as Persian, text goes through ToPersianDigits. Otherwise it is shown as given.
 */
#include "ui/forms/shown_digits.h"

#include <string>

#include "core/text.h"

namespace zorvat {
namespace {

bool& PersianChoice() {
  static bool persian = true;
  return persian;
}

}  // namespace

void SetPersianDigitsShown(bool persian) { PersianChoice() = persian; }

bool PersianDigitsShown() { return PersianChoice(); }

QString ShownDigits(std::string_view utf8) {
  const std::string shown = PersianDigitsShown() ? ToPersianDigits(utf8) : std::string(utf8);
  return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

// When Persian digits are off, the QString is returned as it stands, with no round trip through
// UTF-8.
QString ShownDigits(const QString& text) {
  if (!PersianDigitsShown()) return text;
  return ShownDigits(text.toStdString());
}

QString ShownNumber(long long number) { return ShownDigits(QString::number(number)); }

}  // namespace zorvat
