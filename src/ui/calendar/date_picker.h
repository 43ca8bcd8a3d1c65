#pragma once
// The button beside a date edit that opens the month view under the edit as a popup, on the
// edit's date (today's when it holds none). A day picked there, with a click or Enter, goes into
// the edit as though typed, so whatever follows the edit's text follows it; Esc or a click
// elsewhere closes the popup and leaves the edit as it was. Alt+Down in the edit opens it too.
// The button is enabled while the edit is.

#include <QPointer>
#include <QString>
#include <QToolButton>
#include <functional>
#include <memory>

class QLineEdit;

namespace zorvat {

class Holidays;
class MonthView;

class DatePickerButton final : public QToolButton {
  Q_OBJECT

 public:
  // `today` tells the day marked as today each time the popup opens: the window's clock.
  DatePickerButton(QLineEdit& edit, std::function<QString()> today, QWidget* parent = nullptr);

  void SetHolidays(std::shared_ptr<const Holidays> holidays);
  void Open();
  // The popup and its month view; null until it first opens.
  QWidget* Popup() const { return popup_; }
  MonthView* View() const { return view_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MakePopup();
  void Picked(const QString& solarDate);

  QPointer<QLineEdit> edit_;  // a sibling, which may go first as the window ends
  std::function<QString()> today_;
  std::shared_ptr<const Holidays> holidays_;
  QWidget* popup_ = nullptr;
  MonthView* view_ = nullptr;
};

}  // namespace zorvat
