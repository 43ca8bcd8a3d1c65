/*
 * Draws one month as a six-by-seven grid and turns keys, clicks, the wheel and the steppers into
 * moves of the chosen day. State keeps today, the chosen day and the first day drawn as day counts
 * since 1970, beside the month shown, the holidays and the run counts. Choose is the one place
 * where the chosen day and the month shown change, and any change ends in Refresh, which renames
 * and repaints. Painting reads only State and DayRect, which splits GridArea into cells mirrored
 * for right to left. For screen readers, a factory installed once gives the view an element whose
 * children are its widgets followed by 42 day elements, made on first request and cached.
 */
#include "ui/calendar/month_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "core/calendar/date_strings.h"
#include "core/calendar/holidays.h"
#include "core/calendar/solar_calendar.h"
#include "core/error.h"
#include "ui/calendar/calendar_texts.h"
#include "ui/framework/application.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/fonts.h"
#include "ui/framework/shown_digits.h"

namespace zorvat {
namespace {

constexpr int kWeekLength = 7;
// 42 places over 7 days gives 6 rows.
constexpr int kWeeks = MonthView::kDaysShown / kWeekLength;
// Places count from Saturday, so Friday takes the last place, 6.
constexpr int kFridayPlace = 6;
constexpr double kPointSize = 10;
constexpr int kMargin = 4;
constexpr int kGap = 4;  // between the title's row and the weekdays'
// How much of their colour the days of the weeks around the month keep.
constexpr double kDimmed = 0.35;

// As the Settings page chose them.
std::string_view MonthNameOf(int month) { return MonthName(month, MonthNamingShown()); }

// Computed once, on first use, and kept for the life of the process.
std::int32_t FirstDay() {
  static const std::int32_t first = SolarToDays(1, 1, 1);
  return first;
}

std::int32_t LastDay() {
  static const std::int32_t last = SolarToDays(9999, 12, DaysInMonth(ckSolar, 9999, 12));
  return last;
}

// Bounds every day that can be chosen or drawn; DayAt answers empty outside it.
bool InRange(std::int32_t day) { return day >= FirstDay() && day <= LastDay(); }

// Saturday 0 to Friday 6. Day 0, 1 January 1970, was a Thursday.
int WeekPlace(std::int32_t day) { return static_cast<int>(((day % kWeekLength) + kWeekLength + 5) % kWeekLength); }

// The weekday's name: WeekDayNames counts from Sunday = 1, the week here from Saturday.
std::string_view WeekDayName(int place) {
  // Place 0, Saturday, reads entry 7, and every other place reads its own number: Friday, place 6,
  // reads entry 6.
  return WeekDayNames.at(static_cast<std::size_t>(place == 0 ? kWeekLength : place));
}

// Reads the fixed "yyyy/mm/dd" layout that NormalizeSolarDate gives: "1405/01/09" becomes year
// 1405, month 1, day 9. Text it cannot normalize gives no day.
std::optional<std::int32_t> DayNumber(const QString& text) {
  const std::optional<std::string> date = NormalizeSolarDate(text.toStdString());
  if (!date) return std::nullopt;
  return SolarToDays(std::stoi(date->substr(0, 4)), static_cast<std::uint16_t>(std::stoi(date->substr(5, 2))),
                     static_cast<std::uint16_t>(std::stoi(date->substr(8, 2))));
}

// The inverse of DayNumber: a day count back to its solar date string.
QString DateText(std::int32_t day) {
  const YearMonthDay date = DaysToSolar(day);
  return QString::fromStdString(FormatSolarDate(static_cast<std::uint32_t>(date.year), date.month, date.day));
}

std::int32_t SystemToday() {
  // If the clock's date cannot be read back, the result is day 0, 1 January 1970.
  return DayNumber(QString::fromStdString(DateToSolarStr(std::chrono::system_clock::now()))).value_or(0);
}

// Red that reads on the view's background: deep on a light one, light on a dark one.
QColor HolidayRed(const QPalette& palette) {
  // QColor lightness runs from 0 to 255, so a Base below 128 counts as a dark background.
  return palette.color(QPalette::Base).lightness() < 128 ? QColor(0xff, 0x8a, 0x80) : QColor(0xc6, 0x28, 0x28);
}

QColor Dimmed(QColor colour) {
  // Only the alpha is scaled, so the hue stays: an opaque colour ends at alpha 0.35.
  colour.setAlphaF(static_cast<float>(colour.alphaF() * kDimmed));
  return colour;
}

// The font comes by value, so the caller's is untouched; bold is set on every call, so false
// clears a bold the font had.
QFont Scaled(QFont font, double factor, bool bold = false) {
  font.setPointSizeF(font.pointSizeF() * factor);
  font.setBold(bold);
  return font;
}

QFont DayFont(const QFont& font) { return Scaled(font, 1.2); }
QFont GregorianFont(const QFont& font) { return Scaled(font, 0.75); }
QFont WeekDayFont(const QFont& font) { return Scaled(font, 1.0, true); }

// A day as a screen reader meets it: its name and place, chosen or not.
class DayElement final : public QAccessibleInterface {
 public:
  // The view is held through a QPointer, so the element answers safely once the view is gone, and
  // isValid turns false.
  DayElement(MonthView* view, int index) : view_(view), index_(index) {}

  bool isValid() const override { return !view_.isNull(); }
  // A day has no QObject of its own; it is known only by its place in the view.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text kind) const override {
    return view_ && kind == QAccessible::Name ? view_->DayName(index_) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!view_) return {};
    const QRect cell = view_->DayRect(index_);
    // Accessibility wants screen coordinates, so the cell's corner is mapped to global.
    return {view_->mapToGlobal(cell.topLeft()), cell.size()};
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.selectable = true;
    state.focusable = true;
    if (!view_ || !view_->isVisible()) state.invisible = true;
    // Chosen is found by comparing date strings; focused is reported only when the view itself
    // holds the focus.
    if (view_ && view_->DayAt(index_) == view_->ChosenDate()) {
      state.selected = true;
      state.focused = view_->hasFocus();
    }
    return state;
  }

 private:
  QPointer<MonthView> view_;
  int index_;
};

// The view with its steppers and title, then its days.
class MonthViewElement final : public QAccessibleWidget {
 public:
  explicit MonthViewElement(MonthView* view) : QAccessibleWidget(view) {}
  // Day registered each element with the accessibility cache, so each one is released here,
  // through its id.
  ~MonthViewElement() override {
    // The days' elements are the cache's; they go with the view's.
    for (const QAccessible::Id id : days_) {
      if (id != 0) QAccessible::deleteAccessibleInterface(id);
    }
  }
  MonthViewElement(const MonthViewElement&) = delete;
  MonthViewElement& operator=(const MonthViewElement&) = delete;

  // The view's widget children come first, then the days: with w widgets, index w is day 0 and w +
  // 41 is day 41.
  int childCount() const override { return QAccessibleWidget::childCount() + MonthView::kDaysShown; }
  QAccessibleInterface* child(int index) const override {
    const int widgets = QAccessibleWidget::childCount();
    return index < widgets ? QAccessibleWidget::child(index) : Day(index - widgets);
  }
  // Only days already made are in the cache; any other interface is left to the base class.
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < days_.size(); ++i) {
      if (days_[i] != 0 && QAccessible::accessibleInterface(days_[i]) == child) {
        return QAccessibleWidget::childCount() + static_cast<int>(i);
      }
    }
    return QAccessibleWidget::indexOfChild(child);
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The coordinates arrive in screen space and go back into the view's before the grid is
    // searched.
    const int index = View().DayIndexAt(View().mapFromGlobal(QPoint(x, y)));
    return index >= 0 ? Day(index) : QAccessibleWidget::childAt(x, y);
  }
  QAccessibleInterface* focusChild() const override {
    // With the focus in the view, the focused child is the chosen day's element; if no drawn day
    // matches, there is none.
    if (!View().hasFocus()) return QAccessibleWidget::focusChild();
    for (int index = 0; index < MonthView::kDaysShown; ++index) {
      if (View().DayAt(index) == View().ChosenDate()) return Day(index);
    }
    return nullptr;
  }

  QAccessibleInterface* Day(int index) const {
    if (index < 0 || index >= MonthView::kDaysShown) return nullptr;
    QAccessible::Id& id = days_[static_cast<std::size_t>(index)];
    // Made on first request and registered, so later calls return the same interface; days_ is
    // mutable so that const callers can fill it.
    if (id == 0) id = QAccessible::registerAccessibleInterface(new DayElement(&View(), index));
    return QAccessible::accessibleInterface(id);
  }

 private:
  MonthView& View() const { return *static_cast<MonthView*>(widget()); }

  mutable std::array<QAccessible::Id, MonthView::kDaysShown> days_{};
};

QAccessibleInterface* MonthViewElements(const QString& key, QObject* object) {
  // Qt asks this factory for every object; any other class gets null and falls back to the other
  // factories.
  if (key != QLatin1String(MonthView::staticMetaObject.className())) return nullptr;
  return new MonthViewElement(static_cast<MonthView*>(object));
}

}  // namespace

struct MonthView::State {
  // Never null: this default is an empty set, and SetHolidays puts the same default in place of a
  // null.
  std::shared_ptr<const Holidays> holidays = std::make_shared<const Holidays>();
  std::int32_t today = 0;
  std::int32_t chosen = 0;
  // Year and month stay 0 until the first Choose, so that call always counts as another month and
  // sets firstShown.
  int year = 0;
  int month = 0;
  std::int32_t firstShown = 0;  // the day in place 0
  std::map<QString, int> runs;
  // Handed to TakeWheelNotches on every wheel event, so it lasts from one event to the next.
  int wheelRest = 0;
  std::optional<std::int32_t> pressed;  // the day the left button went down on
  QHBoxLayout* header = nullptr;
  QToolButton* previous = nullptr;
  QLabel* title = nullptr;
  QToolButton* next = nullptr;
};

MonthView::MonthView(QWidget* parent) : QWidget(parent), state_(std::make_unique<State>()) {
  // A function-local static, so the factory is installed once per process, on the first view made.
  static const bool elements = [] {
    QAccessible::installFactory(MonthViewElements);
    return true;
  }();
  (void)elements;
  setFocusPolicy(Qt::StrongFocus);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  setProperty(kReadsWheel, true);
  setContentsMargins(kMargin, kMargin, kMargin, kMargin);

  State& state = *state_;
  state.previous = new QToolButton(this);
  state.previous->setObjectName(QStringLiteral("btnPreviousMonth"));
  state.title = new QLabel(this);
  state.title->setObjectName(QStringLiteral("lblMonth"));
  state.title->setAlignment(Qt::AlignCenter);
  state.next = new QToolButton(this);
  state.next->setObjectName(QStringLiteral("btnNextMonth"));
  // Both steppers get the same setup: flat, without focus, and named for tooltips and screen
  // readers.
  for (const auto& [button, text] :
       {std::pair{state.previous, texts::kPreviousMonth}, std::pair{state.next, texts::kNextMonth}}) {
    button->setAutoRaise(true);
    // The keys stay with the days; Page Up and Page Down step the month from there.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(Text(text));
    button->setAccessibleName(Text(text));
  }
  // From the right in a right-to-left view: the month before, the title, the month after.
  state.header = new QHBoxLayout;
  state.header->addWidget(state.previous);
  state.header->addWidget(state.title, 1);
  state.header->addWidget(state.next);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addLayout(state.header);
  column->addStretch(1);
  // Set once the children and the layout are there: a change of font refreshes them.
  setFont(QFont(QString::fromLatin1(kPersianFamily), kPointSize));
  state.title->setFont(Scaled(font(), 1.1, true));
  // The steppers take the same path as Page Up and Page Down.
  connect(state.previous, &QToolButton::clicked, this, [this] { RunGuarded([this] { StepMonth(-1); }); });
  connect(state.next, &QToolButton::clicked, this, [this] { RunGuarded([this] { StepMonth(1); }); });

  state.today = SystemToday();
  Choose(state.today);
  // Choose already refreshes when it moves; this call covers a today outside years 1 to 9999, for
  // which Choose does nothing.
  Refresh();
}

MonthView::~MonthView() = default;

void MonthView::SetHolidays(std::shared_ptr<const Holidays> holidays) {
  state_->holidays = holidays ? std::move(holidays) : std::make_shared<const Holidays>();
  Refresh();
}

void MonthView::SetToday(const QString& solarDate) {
  // A string that cannot be read leaves today as it was.
  const std::optional<std::int32_t> day = DayNumber(solarDate);
  if (!day) return;
  state_->today = *day;
  Refresh();
}

QString MonthView::Today() const { return DateText(state_->today); }

void MonthView::SetChosenDate(const QString& solarDate) {
  // No refresh here: Choose refreshes whenever the day or the month changes.
  if (const std::optional<std::int32_t> day = DayNumber(solarDate)) Choose(*day);
}

QString MonthView::ChosenDate() const { return DateText(state_->chosen); }

int MonthView::ShownYear() const { return state_->year; }

int MonthView::ShownMonth() const { return state_->month; }

void MonthView::SetRunCounts(std::map<QString, int> counts) {
  state_->runs = std::move(counts);
  Refresh();
}

QString MonthView::DayAt(int index) const {
  if (index < 0 || index >= kDaysShown) return {};
  // For example, firstShown plus 10 is the Tuesday of the second week drawn.
  const std::int32_t day = state_->firstShown + index;
  return InRange(day) ? DateText(day) : QString();
}

int MonthView::WeekDaysHeight() const { return QFontMetrics(WeekDayFont(font())).height() + kGap; }

QRect MonthView::GridArea() const {
  QRect area = contentsRect();
  // The grid begins under the header, then a gap, then the weekday row, whose height carries a gap
  // of its own.
  area.setTop(state_->header->geometry().bottom() + 1 + kGap + WeekDaysHeight());
  return area;
}

QRect MonthView::DayRect(int index) const {
  if (index < 0 || index >= kDaysShown) return {};
  const QRect area = GridArea();
  const int place = index % kWeekLength;
  const int week = index / kWeekLength;
  // Spread over the whole area, so the columns and rows differ by a pixel at most.
  const int left = area.left() + area.width() * place / kWeekLength;
  const int right = area.left() + area.width() * (place + 1) / kWeekLength;
  const int top = area.top() + area.height() * week / kWeeks;
  const int bottom = area.top() + area.height() * (week + 1) / kWeeks;
  return QStyle::visualRect(layoutDirection(), area, QRect(left, top, right - left, bottom - top));
}

int MonthView::DayIndexAt(const QPoint& point) const {
  for (int index = 0; index < kDaysShown; ++index) {
    // A place before year 1 or after 9999 is drawn as empty space, so it gives -1 like a miss.
    if (DayRect(index).contains(point)) return DayAt(index).isEmpty() ? -1 : index;
  }
  return -1;
}

QString MonthView::DayName(int index) const {
  if (DayAt(index).isEmpty()) return {};
  const std::int32_t day = state_->firstShown + index;
  const YearMonthDay date = DaysToSolar(day);
  // Weekday, day, month and year come first; the holiday, today and the run count follow, each
  // after kPartSeparator.
  std::string name = std::string(WeekDayName(WeekPlace(day))) + " " + std::to_string(date.day) + " " +
                     std::string(MonthNameOf(date.month)) + " " + std::to_string(date.year);
  if (state_->holidays->IsHoliday(date.year, date.month, date.day)) {
    name += std::string(texts::kPartSeparator) + texts::kHolidayOf +
            state_->holidays->Name(date.year, date.month, date.day);
  }
  if (day == state_->today) name += std::string(texts::kPartSeparator) + texts::kTodayMark;
  if (const auto runs = state_->runs.find(DateText(day)); runs != state_->runs.end() && runs->second > 0) {
    name += std::string(texts::kPartSeparator) + std::to_string(runs->second) + " " + texts::kRunsUnit;
  }
  return ShownDigits(name);
}

QSize MonthView::sizeHint() const {
  const QFontMetrics day(DayFont(font()));
  const QFontMetrics gregorian(GregorianFont(font()));
  // Room for two digits with a run's count in the corner beside them, and the Gregorian day
  // under them.
  const int cellWidth = day.height() * 5 / 2;
  const int cellHeight = day.height() + gregorian.height() + 2;
  const QMargins margins = contentsMargins();
  // Wide enough for whichever is wider, the seven cells or the header.
  const int width = std::max(kWeekLength * cellWidth, state_->header->sizeHint().width());
  return {width + margins.left() + margins.right(), state_->header->sizeHint().height() + kGap + WeekDaysHeight() +
                                                        kWeeks * cellHeight + margins.top() + margins.bottom()};
}

// The minimum equals the hint, so the cells are never squeezed below their content.
QSize MonthView::minimumSizeHint() const { return sizeHint(); }

void MonthView::Choose(std::int32_t day) {
  if (!InRange(day)) return;
  State& state = *state_;
  const YearMonthDay date = DaysToSolar(day);
  const bool otherMonth = date.year != state.year || date.month != state.month;
  const bool moved = day != state.chosen;
  state.chosen = day;
  if (otherMonth) {
    state.year = date.year;
    state.month = date.month;
    const std::int32_t first = SolarToDays(date.year, date.month, 1);
    // Place 0 falls on the Saturday on or before the first: if the first is a Tuesday, place 3,
    // the grid starts three days earlier.
    state.firstShown = first - WeekPlace(first);
  }
  // Refresh runs before the signals, so their handlers see the new state; monthShown goes out
  // before chosenDateChanged.
  if (!otherMonth && !moved) return;
  Refresh();
  if (otherMonth) emit monthShown(state.year, state.month);
  if (moved) emit chosenDateChanged(ChosenDate());
}

void MonthView::StepMonth(int months) {
  try {
    const std::optional<std::int32_t> day =
        DayNumber(QString::fromStdString(IncSolarMonth(ChosenDate().toStdString(), months)));
    if (day) Choose(*day);
  } catch (const ConvertError&) {
    // Beyond year 9999 or before year 1 the month stays.
  }
}

void MonthView::Refresh() {
  State& state = *state_;
  state.title->setText(Text(MonthNameOf(state.month)) + QLatin1Char(' ') + ShownNumber(state.year));
  // The steppers point away from the title, to the side their month lies on.
  state.previous->setArrowType(isRightToLeft() ? Qt::RightArrow : Qt::LeftArrow);
  state.next->setArrowType(isRightToLeft() ? Qt::LeftArrow : Qt::RightArrow);
  // Choose keeps the chosen day inside the month shown, so this place lies within 0 to 41.
  const int chosen = state.chosen - state.firstShown;
  setAccessibleName(DayName(chosen));
  // A Focus event on the chosen day's element lets a screen reader say the new day; it is sent
  // only while accessibility is active and the view holds the focus.
  if (QAccessible::isActive() && hasFocus()) {
    if (auto* view = dynamic_cast<MonthViewElement*>(QAccessible::queryAccessibleInterface(this))) {
      QAccessibleEvent focus(view->Day(chosen), QAccessible::Focus);
      QAccessible::updateAccessibility(&focus);
    }
  }
  update();
}

void MonthView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  PaintWeekDays(painter);
  for (int index = 0; index < kDaysShown; ++index) PaintDay(painter, index);
}

void MonthView::PaintWeekDays(QPainter& painter) const {
  const QFont weekDayFont = WeekDayFont(font());
  const QFontMetrics metrics(weekDayFont);
  painter.setFont(weekDayFont);
  // Every column is as wide as this one or one pixel wider.
  const int width = DayRect(0).width();
  // Whole names where every one fits, else their first letters.
  bool whole = true;
  // A single name too wide switches all seven to first letters, so the row stays of one kind.
  for (int place = 0; place < kWeekLength; ++place) {
    whole = whole && metrics.horizontalAdvance(Text(WeekDayName(place))) + kGap <= width;
  }
  // The row sits directly above the grid; its height includes kGap.
  const int top = GridArea().top() - WeekDaysHeight();
  for (int place = 0; place < kWeekLength; ++place) {
    const QRect column = DayRect(place);
    const QString name = Text(WeekDayName(place));
    painter.setPen(place == kFridayPlace ? HolidayRed(palette()) : palette().color(QPalette::Text));
    painter.drawText(QRect(column.left(), top, column.width(), WeekDaysHeight()), Qt::AlignCenter,
                     whole ? name : name.left(1));
  }
}

void MonthView::PaintDay(QPainter& painter, int index) const {
  // Places outside years 1 to 9999 stay blank.
  if (DayAt(index).isEmpty()) return;
  const State& state = *state_;
  const std::int32_t day = state.firstShown + index;
  const YearMonthDay date = DaysToSolar(day);
  const bool inMonth = date.year == state.year && date.month == state.month;
  const bool chosen = day == state.chosen;
  const bool red = index % kWeekLength == kFridayPlace || state.holidays->IsHoliday(date.year, date.month, date.day);
  const QPalette& colours = palette();
  // Shrunk by a pixel on each side, so the fills of neighbouring cells never touch.
  const QRect cell = DayRect(index).adjusted(1, 1, -1, -1);

  if (chosen) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.color(QPalette::Highlight));
    painter.drawRoundedRect(cell, 3, 3);
  }
  if (day == state.today) {
    // On the chosen day's fill, the today ring takes the highlighted-text colour so that it still
    // shows.
    painter.setPen(QPen(colours.color(chosen ? QPalette::HighlightedText : QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 3, 3);
  }

  QColor ink = chosen ? colours.color(QPalette::HighlightedText)
               : red  ? HolidayRed(colours)
                      : colours.color(QPalette::Text);
  QColor faint = chosen ? colours.color(QPalette::HighlightedText) : colours.color(QPalette::PlaceholderText);
  // Days of the neighbouring months keep their colours at reduced alpha.
  if (!inMonth) {
    ink = Dimmed(ink);
    faint = Dimmed(faint);
  }
  // The solar day over the Gregorian one, the two centred in the cell together.
  const QFont dayFont = DayFont(font());
  const QFont gregorianFont = GregorianFont(font());
  const int dayHeight = QFontMetrics(dayFont).height();
  const int gregorianHeight = QFontMetrics(gregorianFont).height();
  // Both lines are centred together: a cell 44 high with lines of 20 and 14 starts them 5 pixels
  // down.
  const int top = cell.top() + (cell.height() - dayHeight - gregorianHeight) / 2;
  painter.setFont(dayFont);
  painter.setPen(ink);
  painter.drawText(QRect(cell.left(), top, cell.width(), dayHeight), Qt::AlignCenter, ShownNumber(date.day));
  painter.setFont(gregorianFont);
  painter.setPen(faint);
  painter.drawText(QRect(cell.left(), top + dayHeight, cell.width(), gregorianHeight), Qt::AlignCenter,
                   ShownNumber(DaysToGregorian(day).day));

  const auto runs = state.runs.find(DateText(day));
  // Runs are looked up by date string; a count of zero or less marks nothing.
  if (runs == state.runs.end() || runs->second <= 0) return;
  // A dot in the corner the week reads towards, a badge with the number where several run.
  QColor mark = colours.color(chosen ? QPalette::HighlightedText : QPalette::Highlight);
  if (!inMonth) mark = Dimmed(mark);
  const QFontMetrics badgeMetrics(gregorianFont);
  // One run gets a plain dot 6 pixels across; only counts above 1 get a number.
  const QString count = runs->second > 1 ? ShownNumber(runs->second) : QString();
  const int height = count.isEmpty() ? 6 : badgeMetrics.height();
  // The badge is never narrower than it is tall: the text plus 4 pixels, or the height if that is
  // larger.
  const int width = count.isEmpty() ? 6 : std::max(height, badgeMetrics.horizontalAdvance(count) + 4);
  const int left = isRightToLeft() ? cell.left() + 2 : cell.right() - 1 - width;
  const QRect badge(left, cell.top() + 2, width, height);
  painter.setPen(Qt::NoPen);
  painter.setBrush(mark);
  painter.drawRoundedRect(badge, height / 2.0, height / 2.0);
  if (count.isEmpty()) return;
  // The number takes the badge's colours swapped, so it reads on the fill.
  painter.setPen(colours.color(chosen ? QPalette::Highlight : QPalette::HighlightedText));
  painter.drawText(badge, Qt::AlignCenter, count);
}

void MonthView::keyPressEvent(QKeyEvent* event) {
  // Left is the day after in a right-to-left week, the day before in a left-to-right one.
  const int left = isRightToLeft() ? 1 : -1;
  const std::int32_t chosen = state_->chosen;
  switch (event->key()) {
    case Qt::Key_Left:
      Choose(chosen + left);
      break;
    case Qt::Key_Right:
      Choose(chosen - left);
      break;
    case Qt::Key_Up:
      // Up and down move by a week; a move past the month's edge shows the next month through
      // Choose.
      Choose(chosen - kWeekLength);
      break;
    case Qt::Key_Down:
      Choose(chosen + kWeekLength);
      break;
    case Qt::Key_PageUp:
      StepMonth(-1);
      break;
    case Qt::Key_PageDown:
      StepMonth(1);
      break;
    case Qt::Key_Home:
      Choose(state_->today);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter picks the chosen day without moving it.
      emit datePicked(ChosenDate());
      break;
    default:
      // Other keys go to QWidget unaccepted; only the keys handled here reach the accept below.
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void MonthView::mousePressEvent(QMouseEvent* event) {
  const int index = DayIndexAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || index < 0) {
    // A press with another button, or on no day, forgets the earlier one, so no release can pick
    // after it.
    state_->pressed.reset();
    QWidget::mousePressEvent(event);
    return;
  }
  // Chosen once the button comes up on the same day: a day of another month moves the grid.
  state_->pressed = state_->firstShown + index;
  event->accept();
}

void MonthView::mouseReleaseEvent(QMouseEvent* event) {
  // Cleared on every release, whether or not it picks.
  const std::optional<std::int32_t> pressed = std::exchange(state_->pressed, std::nullopt);
  const int index = DayIndexAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || !pressed || index < 0 || state_->firstShown + index != *pressed) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  // Choose comes before datePicked, so the signal carries the clicked day, even one from a
  // neighbouring month, which brings its own month into view.
  Choose(*pressed);
  event->accept();
  emit datePicked(ChosenDate());
}

void MonthView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // A purely horizontal turn has no vertical delta and is left to QWidget.
  if (delta == 0) {
    QWidget::wheelEvent(event);
    return;
  }
  // Turned away from the user the wheel goes back in time, as a page scrolls up.
  const int notches = TakeWheelNotches(state_->wheelRest, delta);
  if (notches != 0) StepMonth(-notches);
  // Accepted even when no whole month was stepped, so the turn does not reach the parent.
  event->accept();
}

void MonthView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A change of direction flips the arrows and the mirrored cells; a change of font changes the
  // sizes.
  if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) Refresh();
}

void MonthView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The digits may have been chosen anew since the view was last shown.
  Refresh();
}

bool MonthView::event(QEvent* event) {
  // Only tooltips are handled here; every other event goes to QWidget.
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const int index = DayIndexAt(help->pos());
  const std::int32_t day = state_->firstShown + index;
  const YearMonthDay date = index >= 0 ? DaysToSolar(day) : YearMonthDay{0, 0, 0};
  const std::string name = index >= 0 ? state_->holidays->Name(date.year, date.month, date.day) : std::string();
  // A day with no holiday name hides any tooltip showing.
  if (name.empty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    // Tied to the day's cell, so the tooltip closes once the pointer leaves it.
    QToolTip::showText(help->globalPos(), ShownDigits(name), this, DayRect(index));
  }
  return true;
}

}  // namespace zorvat
