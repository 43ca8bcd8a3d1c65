/*
 * Shows a solar month with the days active tasks run on, and keeps it in step with the task table.
 * ShowMonth walks each active saved task's run dates over the month shown, groups them by solar
 * date in monthRuns_ and gives the per-day counts to the month view. ShowDay then copies the
 * chosen day's runs into chosenRuns_ and the table. The month view's signals, OnShow and a queued
 * Reload after each data change drive these two, and a double click or Enter in the table passes
 * the run's task number to the editTask callback. The window observes the task table from
 * construction until destruction.
 */
#include "ui/calendar/calendar_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/calendar/date_strings.h"
#include "core/calendar/holidays.h"
#include "core/calendar/solar_calendar.h"
#include "core/task/occurrence.h"
#include "platform/clock.h"
#include "ui/calendar/calendar_texts.h"
#include "ui/calendar/month_view.h"
#include "ui/framework/application.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/shown_digits.h"

namespace zorvat {
namespace {

// The columns of the runs table; kRunColumns, after the last, is their count of 2.
enum RunColumn { colTime, colDescription, kRunColumns };

// The first and last solar date strings of a month.
std::pair<std::string, std::string> MonthSpan(int year, int month) {
  const auto y = static_cast<std::uint32_t>(year), m = static_cast<std::uint32_t>(month);
  // Day 1 and the month's last day, for example day 30 in a month of 30 days, bound the dates
  // RunDates walks.
  return {
      FormatSolarDate(y, m, 1),
      FormatSolarDate(y, m, DaysInMonth(ckSolar, static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month)))};
}

}  // namespace

// A null `holidays` is replaced by an empty set, so ShowMonth can always dereference holidays_.
CalendarWindow::CalendarWindow(DataModule& module, std::shared_ptr<const Holidays> holidays,
                               const WindowServices& services, std::function<void(std::int32_t taskId)> editTask,
                               QWidget* parent)
    : RtlWindow(services, parent),
      module_(module),
      holidays_(holidays ? std::move(holidays) : std::make_shared<const Holidays>()),
      editTask_(std::move(editTask)) {
  setObjectName(QStringLiteral("frmCalendar"));
  setWindowTitle(Text(texts::kCalendarCaption));
  setWindowFlags(Qt::Window);
  // Nothing here is edited: closing has nothing to ask.
  confirmClose_ = false;

  monthView = new MonthView(this);
  monthView->setObjectName(QStringLiteral("monthView"));
  // The month view marks the same holidays that the runs are walked with.
  monthView->SetHolidays(holidays_);

  lblDay = new QLabel(this);
  lblDay->setObjectName(QStringLiteral("lblDay"));
  lblDay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  dbgRuns = new QTableWidget(0, kRunColumns, this);
  dbgRuns->setObjectName(QStringLiteral("dbgRuns"));
  dbgRuns->setHorizontalHeaderLabels({Text(texts::kCalendarTimeColumn), Text(texts::kCalendarDescriptionColumn)});
  // One whole row is selected at a time and nothing is edited in place, so currentRow names the
  // run that Enter edits.
  dbgRuns->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgRuns->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgRuns->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgRuns->setTabKeyNavigation(false);  // Tab leaves the list for the button
  dbgRuns->verticalHeader()->hide();
  dbgRuns->setWordWrap(false);
  // The time column fits its "hh:mm" text; the description takes the rest of the width.
  dbgRuns->horizontalHeader()->setSectionResizeMode(colTime, QHeaderView::ResizeToContents);
  dbgRuns->horizontalHeader()->setStretchLastSection(true);
  dbgRuns->setMinimumHeight(140);

  btnClose = new QPushButton(Text(texts::kCalendarClose), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setAutoDefault(false);
  SetCancelButton(btnClose);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnClose);

  auto* column = new QVBoxLayout(this);
  column->addWidget(monthView, 0, Qt::AlignHCenter);
  column->addWidget(lblDay);
  column->addWidget(dbgRuns, 1);
  column->addLayout(buttons);

  // Paging the month reads that month's runs again. Choosing a day only refills the table from
  // monthRuns_.
  connect(monthView, &MonthView::monthShown, this,
          [this](int year, int month) { RunGuarded([this, year, month] { ShowMonth(year, month); }); });
  connect(monthView, &MonthView::chosenDateChanged, this,
          [this](const QString& date) { RunGuarded([this, date] { ShowDay(date); }); });
  connect(dbgRuns, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { RunGuarded([this, row] { EditRun(row); }); });
  connect(btnClose, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
  setTabOrder(monthView, dbgRuns);
  setTabOrder(dbgRuns, btnClose);
  // Registered last, once every widget it touches exists. The destructor removes it, so the table
  // never calls a destroyed window.
  module_.TaskTable().AddObserver(*this);
}

CalendarWindow::~CalendarWindow() { module_.TaskTable().RemoveObserver(*this); }

void CalendarWindow::DatasetChanged(const Dataset&, DatasetEvent event, std::string_view) {
  // Only DataChanged counts. One queued reading stands for any number of changes, and a hidden
  // window skips them because OnShow reads again anyway.
  if (event != DatasetEvent::DataChanged || posted_ || !isVisible()) return;
  posted_ = true;
  // The zero delay, with this window as context, runs the reading once the change returns to the
  // event loop, and never if the window is destroyed first.
  QTimer::singleShot(0, this, [this] {
    // Cleared before reading, so a change made during Reload posts a new reading.
    posted_ = false;
    RunGuarded([this] { Reload(); });
  });
}

void CalendarWindow::OnShow() {
  RtlWindow::OnShow();
  Reload();
  monthView->setFocus();
}

void CalendarWindow::OnKeyDown(QKeyEvent& key, QWidget* focused) {
  const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
  // currentRow is -1 when no row is current, and EditRun turns that away.
  if (enter && focused == dbgRuns) return EditRun(dbgRuns->currentRow());
  // Enter in the month view stops here and never reaches the window's own key handling.
  if (enter && focused == monthView) return;
  RtlWindow::OnKeyDown(key, focused);
}

void CalendarWindow::Reload() {
  const QString today = Text(DateToSolarStr(GetClock().Now()));
  monthView->SetToday(today);
  // The first reading finds no valid chosen date and takes today. Later readings keep the day the
  // user chose.
  if (!IsSolarDate(monthView->ChosenDate().toStdString())) {
    // The month is read once, below, not again for the signals of the first choice.
    const QSignalBlocker quiet(monthView);
    monthView->SetChosenDate(today);
  }
  // The month is read exactly once, whatever the choice above did.
  ShowMonth(monthView->ShownYear(), monthView->ShownMonth());
}

void CalendarWindow::ShowMonth(int year, int month) {
  // Cleared so runs from the previous month or reading do not linger.
  monthRuns_.clear();
  const auto [first, last] = MonthSpan(year, month);
  const auto now = GetClock().Now();
  for (const DataModule::SavedTask& saved : module_.SavedTasks()) {
    if (!saved.task.active) continue;
    for (const std::string& date : RunDates(saved.task, *holidays_, now, first, last)) {
      monthRuns_[Text(date)].push_back({Text(saved.task.dueTime), saved.task.id, Text(saved.description)});
    }
  }
  std::map<QString, int> counts;
  for (auto& [date, runs] : monthRuns_) {
    // "hh:mm" is zero-padded, so string order is time order: "09:30" comes before "14:00". The
    // stable sort keeps SavedTasks order for equal times.
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.clock < b.clock; });
    counts[date] = static_cast<int>(runs.size());
  }
  monthView->SetRunCounts(std::move(counts));
  // The chosen day is shown again from the new map. A day outside this month has no entry, so it
  // shows no runs.
  ShowDay(monthView->ChosenDate());
}

void CalendarWindow::ShowDay(const QString& solarDate) {
  const auto found = monthRuns_.find(solarDate);
  // A copy, so the table and EditRun keep this list until the next ShowDay.
  chosenRuns_ = found == monthRuns_.end() ? std::vector<Run>{} : found->second;
  lblDay->setText(chosenRuns_.empty() ? Text(texts::kCalendarNoRuns)
                                      : Text(texts::kCalendarRunsOf) + ShownDigits(solarDate));
  // setRowCount drops rows past the new count, and setItem hands each new item to the table,
  // replacing the one before.
  dbgRuns->setRowCount(static_cast<int>(chosenRuns_.size()));
  for (int row = 0; row < dbgRuns->rowCount(); ++row) {
    const Run& run = chosenRuns_[static_cast<std::size_t>(row)];
    dbgRuns->setItem(row, colTime, new QTableWidgetItem(ShownDigits(run.clock)));
    dbgRuns->setItem(row, colDescription, new QTableWidgetItem(ShownDescription(run.description)));
  }
}

void CalendarWindow::EditRun(int row) {
  // This also turns away the call when no edit callback was given.
  if (row < 0 || row >= static_cast<int>(chosenRuns_.size()) || !editTask_) return;
  // A saved change comes back through the observer.
  editTask_(chosenRuns_[static_cast<std::size_t>(row)].taskId);
}

}  // namespace zorvat
