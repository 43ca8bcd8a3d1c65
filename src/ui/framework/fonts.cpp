#include "ui/framework/fonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace zorvat {
namespace {

// The resource of one face; the family inside the file is the one it was published under.
int LoadEmbeddedFont(const QString& resource) {
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  return QFontDatabase::addApplicationFontFromData(file.readAll());
}

struct Registration {
  bool registered = false;
  QString family;  // the family name inside the files
};

Registration& Embedded() {
  static Registration registration;
  return registration;
}

bool CoversArabic(const QString& family) {
  return QFontDatabase::writingSystems(family).contains(QFontDatabase::Arabic);
}

}  // namespace

bool RegisterEmbeddedFonts() {
  Registration& embedded = Embedded();
  if (embedded.registered) return !embedded.family.isEmpty();
  embedded.registered = true;
  // The bold face is registered only after the normal one, as a pair.
  const int normal = LoadEmbeddedFont(QStringLiteral(":/fonts/NAZNORM"));
  if (normal < 0) return false;
  const QStringList families = QFontDatabase::applicationFontFamilies(normal);
  if (families.isEmpty()) return false;
  if (LoadEmbeddedFont(QStringLiteral(":/fonts/NAZBOLD")) < 0) return false;
  embedded.family = families.front();
  if (embedded.family != QLatin1String(kPersianFamily)) {
    QFont::insertSubstitution(QString::fromLatin1(kPersianFamily), embedded.family);
  }
  return true;
}

QString SubstituteMissingFonts() {
  const QString window = QString::fromLatin1(kWindowFamily);
  if (QFontDatabase::hasFamily(window) && !QFontDatabase::isPrivateFamily(window)) return window;
  RegisterEmbeddedFonts();
  // Sans families first: they stand closest to the one asked for.
  const QStringList candidates{QStringLiteral("Vazirmatn"), QStringLiteral("Noto Sans Arabic"),
                               QStringLiteral("DejaVu Sans"), QStringLiteral("FreeSans")};
  QString chosen = Embedded().family;
  for (const QString& family : candidates) {
    if (QFontDatabase::hasFamily(family) && CoversArabic(family)) {
      chosen = family;
      break;
    }
  }
  if (!chosen.isEmpty()) QFont::insertSubstitution(window, chosen);
  return chosen;
}

}  // namespace zorvat
