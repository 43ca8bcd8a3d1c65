#pragma once
// The Schedule page's list beyond each task's description: when each task runs next and what
// became of its last run, and the rows ordered by their next run. The moments are the
// runners'; they are read again whenever the Tasks rows change (a post, a deletion, a run
// counted, a one-time task gone), and once a minute when a run is due or the history has
// grown, since a run that changes no row moves its runner on all the same.

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/store/data_module.h"
#include "ui/framework/bindings.h"

namespace zorvat {

class Clock;

// "weekday yyyy/mm/dd hh:mm" of the local moment, digits as the windows show them.
QString NextRunText(std::chrono::system_clock::time_point moment);
// What became of a run: its caption, its moment and the reason the system gave, if any.
QString LastResultText(const HistoryRecord& record);

class ScheduleList final : public QObject, private DatasetObserver {
  Q_OBJECT

 public:
  // The column of Tasks.Active among Columns().
  static constexpr int kActiveColumn = 1;

  // `module` outlives the list.
  ScheduleList(DataModule& module, const Clock& clock, QObject* parent);
  ~ScheduleList() override;

  // The description, Active (hidden: it only colours the row), the next run, the last result.
  std::vector<GridColumn> Columns();
  // Reads the runners' moments and the history again and orders the rows by them. A row
  // being changed is left alone: the order follows once it is saved or cancelled.
  void Refresh();

 private:
  struct Keys {
    std::unordered_map<std::int32_t, std::optional<std::chrono::system_clock::time_point>> next;
    std::unordered_map<std::int32_t, HistoryRecord> last;
    std::optional<std::chrono::system_clock::time_point> earliest;  // the first next run of all
    std::int64_t newestEntry = 0;
  };

  void DatasetChanged(const Dataset& dataset, DatasetEvent event, std::string_view field) override;
  void RefreshLater();
  void MinutePassed();
  void ArmMinuteTimer();
  std::int64_t NewestEntry();
  const HistoryRecord* LastOf(const RowFields& row) const;

  DataModule& module_;
  const Clock& clock_;
  std::shared_ptr<const Keys> keys_;
  QTimer minute_;
  bool ordering_ = false;  // the list's own change of order is under way
  bool posted_ = false;    // a refresh waits in the event queue
  bool stale_ = false;     // a refresh was put off while a row was being changed
};

}  // namespace zorvat
