#include "ui/calendar/date_picker.h"

#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <string>

#include "core/calendar/date_strings.h"
#include "core/calendar/holidays.h"
#include "ui/calendar/calendar_texts.h"
#include "ui/calendar/month_view.h"
#include "ui/framework/application.h"

namespace zorvat {
namespace {

// Under the field and lined up with its right edge in a right-to-left window (its left edge in
// a left-to-right one; the field itself holds its digits left to right); above it where the
// screen has no room below, and never off the screen's sides.
QPoint PopupPlace(const QWidget& field, const QSize& size, Qt::LayoutDirection direction) {
  const QRect at(field.mapToGlobal(QPoint(0, 0)), field.size());
  const QScreen* screen = field.screen() != nullptr ? field.screen() : QGuiApplication::primaryScreen();
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(at.topLeft(), size);
  int x = direction == Qt::RightToLeft ? at.right() + 1 - size.width() : at.left();
  x = std::clamp(x, room.left(), std::max(room.left(), room.right() + 1 - size.width()));
  int y = at.bottom() + 1;
  if (y + size.height() > room.bottom() + 1 && at.top() - size.height() >= room.top()) y = at.top() - size.height();
  return {x, y};
}

}  // namespace

DatePickerButton::DatePickerButton(QLineEdit& edit, std::function<QString()> today, QWidget* parent)
    : QToolButton(parent), edit_(&edit), today_(std::move(today)) {
  const QString name = QString::fromUtf8(texts::kPickDate);
  setIcon(QIcon(QStringLiteral(":/icons/calendar.svg")));
  setToolTip(name);
  setAccessibleName(name);
  // Out of the Tab order, which goes from the date on to the time as it always has; the
  // keyboard opens the popup with Alt+Down in the edit.
  setFocusPolicy(Qt::NoFocus);
  setEnabled(edit.isEnabled());
  edit.installEventFilter(this);
  new QShortcut(
      QKeySequence(Qt::ALT | Qt::Key_Down), &edit, this, [this] { RunGuarded([this] { Open(); }); },
      Qt::WidgetShortcut);
  connect(this, &QToolButton::clicked, this, [this] { RunGuarded([this] { Open(); }); });
}

void DatePickerButton::SetHolidays(std::shared_ptr<const Holidays> holidays) {
  holidays_ = std::move(holidays);
  if (view_ != nullptr) view_->SetHolidays(holidays_);
}

void DatePickerButton::MakePopup() {
  auto* popup = new QFrame(this, Qt::Popup);
  popup->setFrameStyle(QFrame::Box | QFrame::Plain);
  popup->setWindowTitle(toolTip());
  popup->setAccessibleName(toolTip());
  auto* column = new QVBoxLayout(popup);
  column->setContentsMargins(1, 1, 1, 1);
  view_ = new MonthView(popup);
  view_->setObjectName(QStringLiteral("monthView"));
  view_->SetHolidays(holidays_);
  column->addWidget(view_);
  connect(view_, &MonthView::datePicked, this,
          [this](const QString& solarDate) { RunGuarded([&] { Picked(solarDate); }); });
  popup_ = popup;
}

void DatePickerButton::Open() {
  if (edit_ == nullptr) return;
  if (popup_ == nullptr) MakePopup();
  const QString today = today_();
  view_->SetToday(today);
  const std::optional<std::string> typed = NormalizeSolarDate(edit_->text().toStdString());
  view_->SetChosenDate(typed ? QString::fromStdString(*typed) : today);
  const QSize size = popup_->sizeHint();
  // The place of the popup's contents, whatever frame a window system would add.
  popup_->setGeometry(QRect(PopupPlace(*edit_, size, layoutDirection()), size));
  popup_->show();
  view_->setFocus(Qt::PopupFocusReason);
}

void DatePickerButton::Picked(const QString& solarDate) {
  popup_->close();
  if (edit_ == nullptr) return;
  edit_->setFocus(Qt::PopupFocusReason);
  // As though typed: the edit's binding and handlers take it from here.
  edit_->setText(solarDate);
}

bool DatePickerButton::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the edit sends events while it is destroyed, when it is no edit any more and
  // comparing its guard would cast it to one.
  if (event->type() == QEvent::EnabledChange && watched == edit_) setEnabled(edit_->isEnabled());
  return QToolButton::eventFilter(watched, event);
}

}  // namespace zorvat
