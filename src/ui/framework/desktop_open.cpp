/*
 * Makes a typed address full and encoded, then hands it to the desktop; one that trims to nothing
 * opens nothing.
 */
#include "ui/framework/desktop_open.h"

#include <QUrl>

#include "core/system/program_launch.h"

namespace zorvat {

QString FullAddress(const QString& address) {
  return QUrl::fromUserInput(address.trimmed()).toString(QUrl::FullyEncoded);
}

bool OpenWithDesktop(const QString& address) {
  const QString full = FullAddress(address);
  return !full.isEmpty() && OpenAddress(full.toStdString());
}

}  // namespace zorvat
