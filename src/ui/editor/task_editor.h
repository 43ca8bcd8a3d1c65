#pragma once
// TaskEditor, the task editor: the current row of the data module's Tasks table, which the
// caller has put into insert or edit state, shown for the user to choose the repeat, date,
// time and action (and for "run a program" the program and its parameters). OK and Apply
// save the row through the data module's rules, Cancel and Esc discard the change; either
// way the window closes. Up and Down step the part of the date or time under the caret.
//
// One editor lives for the whole run. Construct it after the data module:
//   TaskEditor editor(module, WindowServices{dialogs, clock});
// and show it with ShowModal (or exec) once TaskTable is in insert or edit state.

#include <QFileDialog>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/task/task.h"
#include "ui/framework/branded_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zorvat {

class DatePickerButton;
class DigitSpinBox;
class DataModule;
class Holidays;
class RadioGroup;

class TaskEditor final : public BrandedWindow {
  Q_OBJECT

 public:
  TaskEditor(DataModule& module, const WindowServices& services, QWidget* parent = nullptr);
  ~TaskEditor() override;

  // Shows the repeat fields that apply to the chosen repeat.
  void chkSchTypeChange();
  void chkTaskTypeChange();
  void edtDesChange();
  void edtDueDateChange();
  void edtDueDateKeyDown(const QKeyEvent& key);
  void edtDueTimeKeyDown(const QKeyEvent& key);
  // Up and Down step the end date as they step the task's date.
  void edtEndDateKeyDown(const QKeyEvent& key);
  void btnBrowseClick();
  void btnOKClick();
  void btnApplyClick();
  void btnCancelClick();

  // The official holidays the date pickers' months show in red: those the program loaded.
  void SetHolidays(std::shared_ptr<const Holidays> holidays);

  // The file browser while it is open; null otherwise.
  QFileDialog* Browser() const { return browser_.data(); }

  QLabel* lblDes;
  QLineEdit* edtDes;
  RadioGroup* chkSchType;
  // The repeat's fields, inside chkSchType under its items; each row shown where it applies.
  QWidget* pnlRepeat;
  QLabel* lblEvery;
  DigitSpinBox* edtEvery;
  QLabel* lblEveryUnit;
  QLabel* lblWeekDays;
  QWidget* pnlWeekDays;
  std::array<QCheckBox*, 7> chkWeekDays;  // Saturday first
  QLabel* lblNth;
  QComboBox* cmbNthWeek;
  QComboBox* cmbNthWeekday;
  QLabel* lblCycleLength;
  DigitSpinBox* edtCycleLength;
  QLabel* lblCycleDays;
  QWidget* pnlCycleDays;
  // The cycle's days, its first day first; those past its length are hidden.
  std::array<QCheckBox*, kMaxCycleLength> chkCycleDays;
  QLabel* lblEnd;
  QRadioButton* rdoEndNone;
  QRadioButton* rdoEndUntil;
  QLineEdit* edtEndDate;
  DatePickerButton* btnEndDatePick;
  QRadioButton* rdoEndAfter;
  DigitSpinBox* edtEndTimes;
  QLabel* lblEndTimes;
  QLabel* lblWorkDays;
  QComboBox* cmbWorkDays;
  QCheckBox* chkSkipHolidays;
  QLabel* lblDate;
  QLineEdit* edtDueDate;
  DatePickerButton* btnDueDatePick;
  QLabel* lblDueTime;
  QLineEdit* edtDueTime;
  RadioGroup* chkTaskType;
  QWidget* pnlProgram;
  QLabel* lblProgPath;
  QLineEdit* edtProgPath;
  QPushButton* btnBrowse;
  QLabel* lblProgParam;
  QLineEdit* edtProgParam;
  // A run missed while the computer was off or asleep: caught up when no later than this.
  QCheckBox* chkCatchUp;
  DigitSpinBox* edtCatchUp;
  QLabel* lblCatchUpUnit;
  QPushButton* btnOK;
  QPushButton* btnApply;
  QPushButton* btnCancel;

 protected:
  void OnShow() override;
  bool OnCloseRequest() override;
  void OnKeyDown(QKeyEvent& key, QWidget* focused) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class RepeatObserver;
  enum class EndChoice { None, Until, After };

  // The unit of "every N" for a repeat code; empty for a code that does not repeat.
  static const char* EveryUnit(Repeat repeat);
  void CreateControls();
  void CreateRepeatControls();
  void BindControls();
  // The user chose a repeat: a weekly or monthly rule with no day yet takes the task's date's.
  void SchTypeChosen();
  // The days of the cycle its length holds, in the digits the windows show.
  void ShowCycleDays();
  // Days past the cycle's length are hidden, and go from the row when it is saved.
  void DropHiddenCycleDays();
  // The end as the row holds it; `keepNone` leaves a chosen end that has no value yet alone.
  void ShowEndChoice(bool keepNone);
  void EndChosen(EndChoice choice);
  // The catch-up choice as the row holds it: checked when its minutes are above 0.
  void ShowCatchUp();
  void CatchUpChosen(bool on);
  void FitToPanels();
  void SaveAndClose();
  // Puts the Tasks row into edit state for a key in the date or time edit.
  void EditForKey();
  // The button beside a date edit that opens a month to pick the day from.
  DatePickerButton* MakeDatePicker(QLineEdit& edit, QWidget* parent, const char* name);

  DataModule& module_;
  DataSource* dsrTasks;
  QPointer<QFileDialog> browser_;
  std::unique_ptr<RepeatObserver> repeatObserver_;
};

}  // namespace zorvat
