/*
 * Keeps the Schedule grid's next-run and last-result columns and its row order in step with the
 * task runners and the run history. Refresh builds a whole new Keys snapshot and only then swaps
 * it into keys_. The snapshot holds each live runner's next run, the earliest of them, each task's
 * newest history record and the newest entry id. The column lambdas and the order lambda read that
 * snapshot. Dataset notices reach DatasetChanged and are posted to the event queue by
 * RefreshLater. A single-shot timer fires just after each minute turns and refreshes only when a
 * run is due, a refresh was put off, or the history's newest entry changed.
 */
#include "ui/main/schedule_list.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <string>

#include "core/calendar/date_strings.h"
#include "core/task/occurrence.h"
#include "core/text.h"
#include "platform/clock.h"
#include "ui/framework/application.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/shown_digits.h"
#include "ui/main/main_texts.h"

namespace zorvat {
namespace {

using time_point = std::chrono::system_clock::time_point;

// Rows without a next run (inactive, ended, without a runner) come after every moment.
constexpr std::int64_t kNoRun = std::numeric_limits<std::int64_t>::max();
// Runs happen in the first second of their minute; a moment later their runners have moved on.
constexpr auto kAfterTheMinute = std::chrono::seconds(2);

// Whole seconds since the epoch, truncated by duration_cast, so two runs in the same second tie. A
// missing next run ranks kNoRun and sorts after every real moment.
std::int64_t Rank(const std::optional<time_point>& next) {
  return next ? std::chrono::duration_cast<std::chrono::seconds>(next->time_since_epoch()).count() : kNoRun;
}

// A null TaskID gives nullopt, which the callers turn into an empty cell or kNoRun.
std::optional<std::int32_t> TaskIdOf(const RowFields& row) {
  const Value& id = row("TaskID");
  if (id.IsNull()) return std::nullopt;
  return id.AsInt32();
}

}  // namespace

// tm_wday runs from 0 for Sunday to 6 for Saturday, so the +1 picks entries 1 to 7. The weekday
// comes from the local calendar and the date and clock from the solar conversion of the same
// moment.
QString NextRunText(time_point moment) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  localtime_r(&seconds, &local);
  const SolarMoment solar = ToSolarMoment(moment);
  // WeekDayNames counts Sunday as 1.
  return QString::fromUtf8(WeekDayNames.at(static_cast<std::size_t>(local.tm_wday) + 1).data()) + QLatin1Char(' ') +
         ShownDigits(solar.date + " " + solar.clock);
}

// substr(0, 5) keeps "hh:mm" of a stored "hh:mm:ss", so "23:30:15" shows as "23:30". The reason
// part is added only when the record has one.
QString LastResultText(const HistoryRecord& record) {
  QString text = QString::fromUtf8(HistoryResultCaption(record.result).data()) + QStringLiteral(" - ") +
                 ShownDigits(record.localDate + " " + record.localTime.substr(0, 5));
  if (!record.reason.empty()) text += QStringLiteral(" - ") + QString::fromStdString(FirstStrongIsolated(record.reason));
  return text;
}

// The observer is registered before the first Refresh, and the destructor removes it, so every
// later change of the Tasks rows reaches DatasetChanged. The first Refresh fills keys_ before any
// column lambda can read it.
ScheduleList::ScheduleList(DataModule& module, const Clock& clock, QObject* parent)
    : QObject(parent), module_(module), clock_(clock), keys_(std::make_shared<Keys>()) {
  minute_.setSingleShot(true);
  connect(&minute_, &QTimer::timeout, this, &ScheduleList::MinutePassed);
  module_.TaskTable().AddObserver(*this);
  Refresh();
  ArmMinuteTimer();
}

ScheduleList::~ScheduleList() { module_.TaskTable().RemoveObserver(*this); }

std::vector<GridColumn> ScheduleList::Columns() {
  // The next-run and last-result columns name no field. Their text comes only from lambdas that
  // capture this and read keys_ at paint time, so a Refresh changes what they show without the
  // columns being built again.
  GridColumn description{"Des", Text(texts::kListDescription), false, true};
  // Its digits as the other columns show theirs; a program's path as written.
  description.shown = [](const RowFields& row) { return ShownDescription(row("Des").AsString()); };
  GridColumn active{"Active", {}, true, false};
  GridColumn next{{}, Text(texts::kListNextRun), true, true};
  next.shown = [this](const RowFields& row) {
    const std::optional<std::int32_t> id = TaskIdOf(row);
    if (!id) return QString();
    const auto found = keys_->next.find(*id);
    // Empty both when the task has no runner in the snapshot and when its runner has no next run.
    return found == keys_->next.end() || !found->second ? QString() : NextRunText(*found->second);
  };
  GridColumn last{{}, Text(texts::kListLastResult), true, true};
  last.shown = [this](const RowFields& row) {
    const HistoryRecord* record = LastOf(row);
    return record == nullptr ? QString() : LastResultText(*record);
  };
  return {description, active, next, last};
}

// Points into the Keys that keys_ holds now. A later Refresh swaps in another Keys, so the pointer
// is for immediate use, as the column lambda does.
const HistoryRecord* ScheduleList::LastOf(const RowFields& row) const {
  const std::optional<std::int32_t> id = TaskIdOf(row);
  if (!id) return nullptr;
  const auto found = keys_->last.find(*id);
  return found == keys_->last.end() ? nullptr : &found->second;
}

void ScheduleList::Refresh() {
  Dataset& tasks = module_.TaskTable();
  // While a row is in Edit or Insert, the snapshot and the order are left as they are. stale_
  // makes DatasetChanged refresh once the dataset is back in Browse.
  if (tasks.State() == DatasetState::Edit || tasks.State() == DatasetState::Insert) {
    stale_ = true;
    return;
  }
  stale_ = false;
  // Filled apart and assigned to keys_ only when complete, so a reader never sees a half-built
  // snapshot.
  auto keys = std::make_shared<Keys>();
  for (const auto& runner : module_.TaskList()) {
    // Terminated runners get no entry in next, so their row's next-run cell stays empty.
    if (runner->Terminated()) continue;
    const std::optional<time_point> next = runner->NextRun();
    keys->next.emplace(runner->TaskID(), next);
    // earliest ends as the smallest next run among the runners that have one, or empty if none
    // has; MinutePassed compares it with the clock.
    if (next && (!keys->earliest || *next < *keys->earliest)) keys->earliest = next;
  }
  // Newest first, as NewestEntry reads the table's newest row.
  std::vector<HistoryRecord> last = module_.NewestHistoryOfEachTask();
  // With no history at all, newestEntry keeps 0, the same value NewestEntry returns for an empty
  // history, so an empty history alone never triggers a refresh.
  if (!last.empty()) keys->newestEntry = last.front().entryId;
  // emplace keeps the first record if a task id appears twice.
  for (HistoryRecord& record : last) keys->last.emplace(record.taskId, std::move(record));
  keys_ = keys;
  // The snapshot is replaced even when the dataset is closed; only the ordering needs open rows.
  if (!tasks.Active()) return;
  // While SetOrder runs, ordering_ makes DatasetChanged ignore the notices the reorder itself
  // raises. The catch clears the flag before rethrowing so later notices are not lost.
  ordering_ = true;
  try {
    // A row saved after this refresh, before the next one, has no key yet: its runner is asked.
    tasks.SetOrder([keys, &module = module_](const RowView& row) {
      const Value& id = row["TaskID"];
      if (id.IsNull()) return kNoRun;
      const auto found = keys->next.find(id.AsInt32());
      if (found != keys->next.end()) return Rank(found->second);
      const TaskRunner* runner = module.FindTask(id.AsInt32());
      return runner == nullptr ? kNoRun : Rank(runner->NextRun());
    });
  } catch (...) {
    ordering_ = false;
    throw;
  }
  ordering_ = false;
}

// DataChanged always schedules a refresh. A StateChanged does so only when the dataset is back in
// Browse and a refresh was put off. The field name is not used.
void ScheduleList::DatasetChanged(const Dataset& dataset, DatasetEvent event, std::string_view) {
  if (ordering_) return;
  const bool browsing = dataset.State() == DatasetState::Browse;
  if (event == DatasetEvent::DataChanged || (event == DatasetEvent::StateChanged && browsing && stale_)) {
    RefreshLater();
  }
}

void ScheduleList::RefreshLater() {
  // Observers may not change the dataset that tells them; the refresh runs once it is done.
  if (posted_) return;
  // posted_ folds every notice that arrives before the queued call runs into a single refresh. The
  // call is tied to this object as its context.
  posted_ = true;
  QTimer::singleShot(0, this, [this] {
    posted_ = false;
    RunGuarded([this] { Refresh(); });
  });
}

// A limit-1 read of the history, which by the comment in Refresh yields the newest entry; 0 when
// the history is empty.
std::int64_t ScheduleList::NewestEntry() {
  const std::vector<HistoryRecord> newest = module_.ReadHistory(HistoryFilter{.limit = 1});
  return newest.empty() ? 0 : newest.front().entryId;
}

// The refresh is skipped when no run is due, nothing was put off and no run was recorded since the
// last refresh. The timer is armed again after the check, so the minute cycle continues.
void ScheduleList::MinutePassed() {
  RunGuarded([this] {
    const bool due = keys_->earliest && *keys_->earliest <= clock_.Now();
    if (due || stale_ || NewestEntry() != keys_->newestEntry) Refresh();
  });
  ArmMinuteTimer();
}

// Aims two seconds past the next whole minute. For example, at 10:15:40.300 the minute is
// 10:15:00, and the wait is 10:16:02 minus 10:15:40.300, which is 21700 ms. For a clock that moves
// forward the wait lies between 2 and 62 seconds; the clamp bounds it to 1 to 62 seconds whatever
// Now returns.
void ScheduleList::ArmMinuteTimer() {
  const auto now = clock_.Now();
  const auto minute = std::chrono::floor<std::chrono::minutes>(now);
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(minute + std::chrono::minutes(1) +
                                                                           kAfterTheMinute - now);
  minute_.start(std::clamp(wait, std::chrono::milliseconds(1000), std::chrono::milliseconds(62000)));
}

}  // namespace zorvat
