#include "app/startup_error.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace zorvat {
namespace {

constexpr std::string_view kErrorTitle = "خطا";
constexpr std::string_view kOkButton = "تائيد";

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

bool HasDisplay() {
  const std::string_view platform = IsSet("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  if (platform.starts_with("offscreen") || platform.starts_with("minimal")) return false;
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

void ShowStartupError(const std::string& message, bool display) {
  if (!display) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return;
  }
  QMessageBox box(QMessageBox::Critical, FromUtf8(kErrorTitle), QString::fromStdString(message), QMessageBox::NoButton);
  box.setLayoutDirection(Qt::RightToLeft);
  box.addButton(FromUtf8(kOkButton), QMessageBox::AcceptRole);
  box.exec();
}

}  // namespace zorvat
