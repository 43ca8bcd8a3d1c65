#include "ui/framework/shown_digits.h"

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

QString ShownDigits(const QString& text) {
  if (!PersianDigitsShown()) return text;
  return ShownDigits(text.toStdString());
}

QString ShownNumber(long long number) { return ShownDigits(QString::number(number)); }

QString ShownDescription(std::string_view utf8) {
  if (!PersianDigitsShown()) return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  std::string shown;
  shown.reserve(utf8.size() * 2);
  bool quoted = false;
  std::size_t start = 0;
  // Each stretch between two double quotes alternates between the sentence and a path.
  for (std::size_t i = 0; i <= utf8.size(); ++i) {
    if (i < utf8.size() && utf8[i] != '"') continue;
    const std::string_view part = utf8.substr(start, i - start);
    shown += quoted ? std::string(part) : ToPersianDigits(part);
    if (i < utf8.size()) shown += '"';
    quoted = !quoted;
    start = i + 1;
  }
  return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

QString ShownDescription(const QString& text) { return ShownDescription(text.toStdString()); }

}  // namespace zorvat
