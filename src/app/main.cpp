// The program's entry point. For now it opens one window that shows today's solar date; the
// task store, the runners and the main window take its place as they arrive.

#include <QApplication>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <ctime>
#include <string>

#include "core/calendar/date_strings.h"
#include "core/settings/paths.h"

namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// "شنبه 21 آذر 1405" for the solar date "1405/09/21".
QString TodayText() {
  const auto now = std::chrono::system_clock::now();
  const std::string solar = zorvat::DateToSolarStr(now);
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const int month = std::stoi(solar.substr(5, 2));
  return FromUtf8(zorvat::WeekDayNames[static_cast<std::size_t>(local.tm_wday + 1)]) + " " +
         QString::number(std::stoi(solar.substr(8, 2))) + " " +
         FromUtf8(zorvat::SolarMonthNames[static_cast<std::size_t>(month)]) + " " + FromUtf8(solar.substr(0, 4));
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  zorvat::SetAppTitle("Zorvat");
  QApplication::setApplicationName("Zorvat");
  QApplication::setLayoutDirection(Qt::RightToLeft);

  QWidget window;
  window.setWindowTitle(QStringLiteral(" زروات - نسخه ") + FromUtf8(zorvat::GetFileVersion(false)));
  auto* layout = new QVBoxLayout(&window);  // owned by the window
  auto* today = new QLabel(TodayText(), &window);
  QFont font = today->font();
  font.setPointSize(font.pointSize() * 2);
  today->setFont(font);
  today->setAlignment(Qt::AlignCenter);
  layout->addWidget(today);
  window.resize(420, 160);
  window.show();
  return QApplication::exec();
}
