#pragma once
// One month of the solar calendar as a grid of 6 weeks by 7 days, Saturday first on the right:
// the month and year with steppers above, today marked, Fridays and official holidays in red with
// each holiday's name as its tooltip, each day's Gregorian day small beside the solar one, and
// the days the tasks run on marked with a dot, or a count where several run. Keyboard: arrows
// move by a day (right is the day before, as the week reads), Page Up and Page Down by a month,
// Home goes to today, Enter picks the chosen day; the mouse wheel changes the month. Digits and
// month names are drawn as the Settings page chose them.
//
// Days are solar date strings "yyyy/mm/dd", as the rest of the program holds them. The chosen
// day always lies in the month shown: stepping the month takes it along, its day kept (clamped
// to the month's length). Days of the weeks around the month are drawn dimmed and may be chosen.
// Screen readers see each day as a child element with its full name, and the view's own name is
// the chosen day's.

#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>

class QPainter;

namespace zorvat {

class Holidays;

class MonthView final : public QWidget {
  Q_OBJECT

 public:
  explicit MonthView(QWidget* parent = nullptr);
  ~MonthView() override;

  // The holidays drawn in red; the built-in days until told otherwise.
  void SetHolidays(std::shared_ptr<const Holidays> holidays);
  // The day marked as today; the view's clock is the caller's.
  void SetToday(const QString& solarDate);
  QString Today() const;
  // The chosen day, shown with its month. An invalid date changes nothing.
  void SetChosenDate(const QString& solarDate);
  QString ChosenDate() const;
  // The month shown, 1 to 12, and its year.
  int ShownYear() const;
  int ShownMonth() const;
  // How many runs fall on each day, by solar date string; days not in the map have none. The
  // caller fills it for the month shown (monthShown tells when another is).
  void SetRunCounts(std::map<QString, int> counts);

  // The days drawn, six weeks from the Saturday on or before the month's first day, by their
  // place: what the screen reader's elements and the tests read.
  static constexpr int kDaysShown = 42;
  // The day's solar date string; empty for a place before year 1 or after 9999.
  QString DayAt(int index) const;
  // Where the day is drawn, in the view's coordinates.
  QRect DayRect(int index) const;
  // The day as a screen reader says it: "شنبه 1 فروردين 1405، تعطيل: عيد نوروز، عيد سعيد فطر",
  // then whether it is today and how many runs fall on it, digits as the windows show them.
  QString DayName(int index) const;
  // The place of the day at `point`; -1 where no day is drawn.
  int DayIndexAt(const QPoint& point) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // Another month is shown (stepped, scrolled, or the chosen day moved into it).
  void monthShown(int year, int month);
  // The chosen day changed, by the keys, a click, or SetChosenDate.
  void chosenDateChanged(const QString& solarDate);
  // The user picked a day: Enter, or a click on a day.
  void datePicked(const QString& solarDate);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct State;

  // Chooses the day (days since 1970-01-01), showing its month; outside years 1 to 9999 nothing.
  void Choose(std::int32_t day);
  void StepMonth(int months);
  // The title, the spoken name and the drawing follow the state.
  void Refresh();
  void PaintWeekDays(QPainter& painter) const;
  void PaintDay(QPainter& painter, int index) const;
  // The days' area: below the month's title and the weekdays' row.
  QRect GridArea() const;
  int WeekDaysHeight() const;

  std::unique_ptr<State> state_;
};

}  // namespace zorvat
