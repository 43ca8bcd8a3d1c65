#pragma once
// CalendarWindow: a month of the solar calendar with the days the active tasks will run on, and
// under it the runs of the chosen day: their time and description, a double click editing the
// task. The runs are the rules' own, walked from now over the month shown as the scheduler
// walks them, so a run a holiday or a working week moves shows where it will happen.

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/store/data_module.h"
#include "ui/framework/rtl_window.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace zorvat {

class Holidays;
class MonthView;

class CalendarWindow final : public RtlWindow, private DatasetObserver {
  Q_OBJECT

 public:
  struct Run {
    QString clock;  // "hh:mm"
    std::int32_t taskId;
    QString description;  // as stored; shown through ShownDescription
  };

  // `module` outlives the window. `editTask` edits the task of that number as the list's Edit
  // button does.
  CalendarWindow(DataModule& module, std::shared_ptr<const Holidays> holidays, const WindowServices& services,
                 std::function<void(std::int32_t taskId)> editTask, QWidget* parent = nullptr);
  ~CalendarWindow() override;

  // Reads the tasks and the clock again; the chosen day stays chosen.
  void Reload();
  // The runs of the chosen day, by time.
  const std::vector<Run>& ChosenDayRuns() const { return chosenRuns_; }

  MonthView* monthView;
  QLabel* lblDay;
  QTableWidget* dbgRuns;
  QPushButton* btnClose;

 protected:
  void OnShow() override;
  // Enter in the runs edits the chosen run; in the month it is the month's own.
  void OnKeyDown(QKeyEvent& key, QWidget* focused) override;

 private:
  // A task saved, switched or deleted while the window shows: its runs are read again once the
  // change is done, as observers may not read on in the middle of it.
  void DatasetChanged(const Dataset& dataset, DatasetEvent event, std::string_view field) override;
  void ShowMonth(int year, int month);
  void ShowDay(const QString& solarDate);
  void EditRun(int row);

  DataModule& module_;
  std::shared_ptr<const Holidays> holidays_;
  std::function<void(std::int32_t)> editTask_;
  std::map<QString, std::vector<Run>> monthRuns_;  // the month shown, by solar date
  std::vector<Run> chosenRuns_;
  bool posted_ = false;  // a reading waits in the event queue
};

}  // namespace zorvat
