#pragma once
// One month of the solar calendar as a grid of 6 weeks by 7 days, Saturday first on the right:
// the month and year with steppers above, today marked, Fridays and official holidays in red with
// each holiday's name as its tooltip, each day's Gregorian day small beside the solar one, and
// the days the tasks run on marked with a dot, or a count where several run. Keyboard: arrows
// move by a day (right is the day before, as the week reads), Page Up and Page Down by a month,
// Home goes to today, Enter picks the chosen day; the mouse wheel changes the month. Digits and
// month names are drawn as the Settings page chose them.
//
// Days are solar date strings "yyyy/mm/dd", as the rest of the program holds them.

#include <QString>
#include <QWidget>
#include <map>
#include <memory>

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

 signals:
  // Another month is shown (stepped, scrolled, or the chosen day moved into it).
  void monthShown(int year, int month);
  // The chosen day changed, by the keys, a click, or SetChosenDate.
  void chosenDateChanged(const QString& solarDate);
  // The user picked a day: Enter, or a click on a day.
  void datePicked(const QString& solarDate);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zorvat
