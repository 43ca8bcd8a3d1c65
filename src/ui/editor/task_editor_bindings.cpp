// The task editor's controls bound to the fields of the Tasks row.
#include "ui/editor/task_editor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

#include "core/calendar/date_stepping.h"
#include "core/calendar/date_strings.h"
#include "core/error.h"
#include "core/store/data_module.h"
#include "core/task/repeat_rule.h"
#include "ui/editor/catch_up_texts.h"
#include "ui/editor/editor_texts.h"
#include "ui/editor/repeat_texts.h"
#include "ui/framework/application.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/digit_input.h"
#include "ui/framework/radio_group.h"
#include "ui/framework/shown_digits.h"

namespace zorvat {

// Called once from the constructor, after CreateControls has built every control and before the
// observer is added to the table. Each Bind ties one control to a field of the Tasks row through
// dsrTasks.
void TaskEditor::BindControls() {
  // The description is only shown here, never written back. OnShow finds this binding by its
  // control and refreshes it, so ShownDescription runs again with the digits now chosen.
  auto& des = Bind<LineEditBinding>(*edtDes, dsrTasks, "Des");
  des.SetReadOnly(true);
  des.SetShown([](const QString& text) { return ShownDescription(text); });
  // The items carry values from 1, so chkSchTypeChange reads item index i as repeat code i + 1.
  Bind<RadioGroupBinding>(*chkSchType, dsrTasks, "SchType");
  Bind<SpinBoxBinding>(*edtEvery, dsrTasks, "RepeatEvery");
  // One bit per box, Saturday's first. SchTypeChosen writes 1 << weekday in the same order: a
  // Monday date, weekday 2, stores 4 and checks the third box.
  Bind<CheckBoxMaskBinding>(*pnlWeekDays, std::vector<QCheckBox*>(chkWeekDays.begin(), chkWeekDays.end()), dsrTasks,
                            "WeekDays");
  Bind<ComboBoxBinding>(*cmbNthWeek, dsrTasks, "NthWeek");
  Bind<ComboBoxBinding>(*cmbNthWeekday, dsrTasks, "NthWeekday");
  Bind<SpinBoxBinding>(*edtCycleLength, dsrTasks, "CycleLength");
  // Bit i is cycle day i + 1. DropHiddenCycleDays masks with (1 << length) - 1: with length 5 the
  // mask is 31, so days 97 (days 1, 6 and 7) are saved as 1.
  Bind<CheckBoxMaskBinding>(*pnlCycleDays, std::vector<QCheckBox*>(chkCycleDays.begin(), chkCycleDays.end()), dsrTasks,
                            "CycleDays");
  Bind<LineEditBinding>(*edtEndDate, dsrTasks, "EndDate");
  // When either end field changes, RepeatObserver calls ShowEndChoice(true), so the radio buttons
  // follow these two bindings.
  Bind<SpinBoxBinding>(*edtEndTimes, dsrTasks, "EndTimes");
  Bind<ComboBoxBinding>(*cmbWorkDays, dsrTasks, "WorkDays");
  Bind<CheckBoxBinding>(*chkSkipHolidays, dsrTasks, "SkipHolidays");
  Bind<LineEditBinding>(*edtDueDate, dsrTasks, "DueDate");
  Bind<LineEditBinding>(*edtDueTime, dsrTasks, "DueTime");
  Bind<RadioGroupBinding>(*chkTaskType, dsrTasks, "TaskType");
  Bind<LineEditBinding>(*edtProgPath, dsrTasks, "ProgPath");
  Bind<LineEditBinding>(*edtProgParam, dsrTasks, "ProgParam");
  Bind<SpinBoxBinding>(*edtCatchUp, dsrTasks, "CatchUp");
  // The handlers come after the bindings, so they see the field already changed.
  connect(edtDes, &QLineEdit::textChanged, this, &TaskEditor::edtDesChange);
  connect(edtDueDate, &QLineEdit::textChanged, this, &TaskEditor::edtDueDateChange);
  connect(chkSchType, &RadioGroup::Changed, this, &TaskEditor::chkSchTypeChange);
  connect(chkTaskType, &RadioGroup::Changed, this, &TaskEditor::chkTaskTypeChange);
  // Shows or hides the cycle's day boxes at once as the length changes, before anything is saved.
  connect(edtCycleLength, &QSpinBox::valueChanged, this, [this] { RunGuarded([this] { ShowCycleDays(); }); });
  // Only the user's choice fills in a rule's day: a row shown as stored stays as it is.
  for (int item = 0; item < chkSchType->Count(); ++item) {
    // clicked comes only from the user, not from setChecked, so loading a stored row never reaches
    // SchTypeChosen.
    connect(chkSchType->Button(item), &QRadioButton::clicked, this,
            [this] { RunGuarded([this] { SchTypeChosen(); }); });
  }
  // eventFilter sees key presses only on edits installed here.
  edtDueDate->installEventFilter(this);
  edtDueTime->installEventFilter(this);
  edtEndDate->installEventFilter(this);
  // Installed after the stepping filter, so it runs first and the stepping sees Latin digits.
  AcceptKeyboardDigits(*edtDueDate);
  AcceptKeyboardDigits(*edtDueTime);
  AcceptKeyboardDigits(*edtEndDate);
  // Sets the first tooltips, since textChanged has not fired for the text already in place.
  edtDesChange();
  edtDueDateChange();
}

}  // namespace zorvat
