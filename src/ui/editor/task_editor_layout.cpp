// The task editor's controls and how they are laid out.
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
#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>

#include "core/calendar/date_stepping.h"
#include "core/calendar/date_strings.h"
#include "core/error.h"
#include "core/store/data_module.h"
#include "core/task/repeat_rule.h"
#include "ui/calendar/date_picker.h"
#include "ui/editor/catch_up_texts.h"
#include "ui/editor/editor_texts.h"
#include "ui/editor/repeat_texts.h"
#include "ui/framework/application.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/digit_input.h"
#include "ui/framework/radio_group.h"
#include "ui/framework/shown_digits.h"

namespace zorvat {
namespace {

// The top of the "every N" spin box.
constexpr int kMaxEvery = 999;
// The top of the "after N runs" spin box.
constexpr int kMaxEndTimes = 9999;

// The captions with the values first, first + 1, ...
std::vector<RadioItem> Items(const auto& captions, int first = 1) {
  std::vector<RadioItem> items;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    // Each value is the caption's index plus `first`, as text: three captions with first 0 give
    // "0", "1" and "2".
    items.push_back({Text(captions[i]), QString::number(static_cast<int>(i) + first)});
  }
  return items;
}

// The seed's four repeat choices in their row, the later ones in the rows below.
std::vector<RadioItem> SchTypeItems() {
  std::vector<RadioItem> items = Items(texts::kSchTypeItems);
  // The extra items take values that go on from the seed's four, so each item's value is its
  // repeat code.
  for (const RadioItem& item : Items(texts::kExtraSchTypeItems, CodeOf(Repeat::Weekly))) items.push_back(item);
  return items;
}

void FillCombo(QComboBox& box, const auto& captions, int first) {
  // Each item's data is the value string from Items, the same value its caption has in a radio
  // group.
  for (const RadioItem& item : Items(captions, first)) box.addItem(item.caption, item.value);
}

// A panel of check boxes, `perRow` a row in reading order, each with its caption.
template <std::size_t N>
QWidget* CheckBoxGrid(QWidget* parent, const char* name, std::array<QCheckBox*, N>& boxes, int perRow,
                      const std::function<QString(std::size_t)>& caption) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromUtf8(name));
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  for (std::size_t index = 0; index < N; ++index) {
    boxes[index] = new QCheckBox(caption(index), panel);
    const int at = static_cast<int>(index);
    // Row-major placement: with 4 per row, index 5 lands in row 1, column 1, so seven weekdays
    // take two rows of 4 and 3.
    grid->addWidget(boxes[index], at / perRow, at % perRow);
  }
  return panel;
}

}  // namespace

// Builds every control once, parented to the client area or its panels, which then own them. It
// must run before BindControls, which binds these pointers.
void TaskEditor::CreateControls() {
  QWidget* client = ClientArea();
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);

  lblDes = new QLabel(Text(texts::kDesLabel), client);
  edtDes = new QLineEdit(client);
  edtDes->setReadOnly(true);
  edtDes->setMinimumWidth(340);
  auto* desRow = new QHBoxLayout;
  desRow->addWidget(lblDes);
  desRow->addWidget(edtDes, 1);
  column->addLayout(desRow);

  chkSchType = new RadioGroup(Text(texts::kSchTypeCaption), SchTypeItems(), 4, client, RadioFill::Rows);
  column->addWidget(chkSchType);
  // Comes after chkSchType exists, because pnlRepeat is made its child and added below its items.
  CreateRepeatControls();

  lblDate = new QLabel(Text(texts::kDateLabel), client);
  edtDueDate = new QLineEdit(client);
  lblDueTime = new QLabel(Text(texts::kTimeLabel), client);
  edtDueTime = new QLineEdit(client);
  // Digits of dates and times read left to right whatever the window's direction.
  for (QLineEdit* edit : {edtDueDate, edtDueTime}) edit->setLayoutDirection(Qt::LeftToRight);
  const QFontMetrics metrics(font());
  // The edit is as wide as a full date in the window's font, plus 16 pixels for frame and margins.
  edtDueDate->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("0000/00/00")) + 16);
  edtDueTime->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("00:00")) + 16);
  btnDueDatePick = MakeDatePicker(*edtDueDate, client, "btnDueDatePick");
  auto* whenRow = new QHBoxLayout;
  whenRow->addWidget(lblDate);
  whenRow->addWidget(edtDueDate);
  whenRow->addWidget(btnDueDatePick);
  whenRow->addSpacing(16);
  whenRow->addWidget(lblDueTime);
  whenRow->addWidget(edtDueTime);
  whenRow->addStretch(1);
  column->addLayout(whenRow);

  chkTaskType = new RadioGroup(Text(texts::kTaskTypeCaption), Items(texts::kTaskTypeItems), 2, client);
  column->addWidget(chkTaskType);

  pnlProgram = new QWidget(client);
  pnlProgram->setObjectName(QStringLiteral("pnlProgram"));
  auto* program = new QGridLayout(pnlProgram);
  program->setContentsMargins(0, 0, 0, 0);
  lblProgPath = new QLabel(Text(texts::kProgPathLabel), pnlProgram);
  edtProgPath = new QLineEdit(pnlProgram);
  btnBrowse = new QPushButton(Text(texts::kBrowse), pnlProgram);
  // Without auto-default, Enter pressed while Browse has focus still goes to OK, the default
  // button set below.
  btnBrowse->setAutoDefault(false);
  btnBrowse->setFixedWidth(metrics.horizontalAdvance(Text(texts::kBrowse)) + 20);
  lblProgParam = new QLabel(Text(texts::kProgParamLabel), pnlProgram);
  edtProgParam = new QLineEdit(pnlProgram);
  for (QLineEdit* edit : {edtProgPath, edtProgParam}) edit->setLayoutDirection(Qt::LeftToRight);
  program->addWidget(lblProgPath, 0, 0);
  program->addWidget(edtProgPath, 0, 1);
  program->addWidget(btnBrowse, 0, 2);
  program->addWidget(lblProgParam, 1, 0);
  // Spans two columns, so the parameters edit is as wide as the path and Browse together.
  program->addWidget(edtProgParam, 1, 1, 1, 2);
  program->setColumnStretch(1, 1);
  column->addWidget(pnlProgram);

  chkCatchUp = new QCheckBox(Text(texts::kCatchUpLabel), client);
  edtCatchUp = new DigitSpinBox(client);
  edtCatchUp->setObjectName(QStringLiteral("edtCatchUp"));
  // The spin box starts at 1. Catch-up off is CatchUp 0, set through the check box, not through
  // this box.
  edtCatchUp->setRange(1, kMaxCatchUpMinutes);
  lblCatchUpUnit = new QLabel(Text(texts::kCatchUpUnit), client);
  auto* catchUpRow = new QHBoxLayout;
  catchUpRow->addWidget(chkCatchUp);
  catchUpRow->addWidget(edtCatchUp);
  catchUpRow->addWidget(lblCatchUpUnit);
  catchUpRow->addStretch(1);
  column->addLayout(catchUpRow);

  // Seen from the right: OK, Cancel, Apply.
  btnOK = new QPushButton(Text(texts::kEditorOK), client);
  btnCancel = new QPushButton(Text(texts::kEditorCancel), client);
  btnApply = new QPushButton(Text(texts::kEditorApply), client);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* button : {btnOK, btnCancel, btnApply}) buttons->addWidget(button);
  buttons->addStretch(1);
  column->addLayout(buttons);

  // The labels of the edits form one column.
  int labelWidth = 0;
  for (QLabel* label : {lblDes, lblDate, lblProgPath, lblProgParam})
    labelWidth = std::max(labelWidth, label->sizeHint().width());
  // Every label gets the widest one's width, so the edits after them start at one x.
  for (QLabel* label : {lblDes, lblDate, lblProgPath, lblProgParam}) label->setFixedWidth(labelWidth);

  SetDefaultButton(btnOK);
  SetCancelButton(btnCancel);
  // The window fits the panels that are visible.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  // Each handler runs inside RunGuarded, so what it throws goes through RunGuarded rather than out
  // of Qt's signal dispatch. SaveAndClose rethrows a failed save.
  connect(btnOK, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOKClick(); }); });
  connect(btnApply, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnApplyClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCancelClick(); }); });
  connect(btnBrowse, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnBrowseClick(); }); });
  // clicked carries the box's new checked state. CatchUpChosen then writes 15 minutes or 0.
  connect(chkCatchUp, &QCheckBox::clicked, this, [this](bool on) { RunGuarded([this, on] { CatchUpChosen(on); }); });
}

// Builds the rows in pnlRepeat once. chkSchTypeChange later hides the rows that do not apply to
// the chosen repeat.
void TaskEditor::CreateRepeatControls() {
  pnlRepeat = new QWidget(chkSchType);
  pnlRepeat->setObjectName(QStringLiteral("pnlRepeat"));
  auto* grid = new QGridLayout(pnlRepeat);
  grid->setContentsMargins(0, 4, 0, 0);
  const QFontMetrics metrics(font());
  // A row of widgets after a label; a row without a label goes on the one above. The label of
  // rows of days stands by the first, at the top.
  const auto row = [&](QLabel* label, std::initializer_list<QWidget*> widgets, Qt::Alignment labelAlignment = {}) {
    // The grid's current row count is the new row's index, so each call adds its row below those
    // before it.
    const int at = grid->rowCount();
    // With no label, column 0 stays empty and the widgets line up under those of the row above.
    if (label != nullptr) grid->addWidget(label, at, 0, labelAlignment);
    auto* line = new QHBoxLayout;
    for (QWidget* widget : widgets) line->addWidget(widget);
    // The stretch keeps each row's widgets packed together at its start.
    line->addStretch(1);
    grid->addLayout(line, at, 1);
  };

  lblEvery = new QLabel(Text(texts::kEveryLabel), pnlRepeat);
  edtEvery = new DigitSpinBox(pnlRepeat);
  edtEvery->setObjectName(QStringLiteral("edtEvery"));
  edtEvery->setRange(1, kMaxEvery);
  lblEveryUnit = new QLabel(pnlRepeat);
  row(lblEvery, {edtEvery, lblEveryUnit});

  lblWeekDays = new QLabel(Text(texts::kWeekDaysLabel), pnlRepeat);
  // Two rows of days, so that the week is no wider than the rest of the window.
  pnlWeekDays = CheckBoxGrid(pnlRepeat, "pnlWeekDays", chkWeekDays, 4,
                             [](std::size_t day) { return Text(texts::kWeekDayItems[day]); });
  row(lblWeekDays, {pnlWeekDays}, Qt::AlignTop);

  lblNth = new QLabel(Text(texts::kNthLabel), pnlRepeat);
  cmbNthWeek = new QComboBox(pnlRepeat);
  // Values 1 to 5, as SchTypeChosen computes from the day: day 17 gives (17 - 1) / 7 + 1 = 3, and
  // day 29 gives 5, the last.
  FillCombo(*cmbNthWeek, texts::kNthItems, 1);
  cmbNthWeekday = new QComboBox(pnlRepeat);
  // Values go on from wdSaturday, in the same Saturday-first order as the weekday boxes.
  FillCombo(*cmbNthWeekday, texts::kWeekDayItems, wdSaturday);
  row(lblNth, {cmbNthWeek, cmbNthWeekday});

  lblCycleLength = new QLabel(Text(texts::kCycleLengthLabel), pnlRepeat);
  edtCycleLength = new DigitSpinBox(pnlRepeat);
  edtCycleLength->setObjectName(QStringLiteral("edtCycleLength"));
  // The same bounds DropHiddenCycleDays checks before it masks the days.
  edtCycleLength->setRange(kMinCycleLength, kMaxCycleLength);
  row(lblCycleLength, {edtCycleLength});
  lblCycleDays = new QLabel(Text(texts::kCycleDaysLabel), pnlRepeat);
  // Seven days a row, a week's worth: no wider than the rest of the window. Their numbers are
  // given as the digits are shown.
  pnlCycleDays = CheckBoxGrid(pnlRepeat, "pnlCycleDays", chkCycleDays, 7, [](std::size_t) { return QString(); });
  row(lblCycleDays, {pnlCycleDays}, Qt::AlignTop);

  lblEnd = new QLabel(Text(texts::kEndLabel), pnlRepeat);
  rdoEndNone = new QRadioButton(Text(texts::kEndNone), pnlRepeat);
  rdoEndUntil = new QRadioButton(Text(texts::kEndUntil), pnlRepeat);
  edtEndDate = new QLineEdit(pnlRepeat);
  edtEndDate->setLayoutDirection(Qt::LeftToRight);
  edtEndDate->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("0000/00/00")) + 16);
  rdoEndAfter = new QRadioButton(Text(texts::kEndAfter), pnlRepeat);
  edtEndTimes = new DigitSpinBox(pnlRepeat);
  edtEndTimes->setObjectName(QStringLiteral("edtEndTimes"));
  // At least 1, since EndChosen stores this box's value as the count when "after" is chosen.
  edtEndTimes->setRange(1, kMaxEndTimes);
  lblEndTimes = new QLabel(Text(texts::kEndTimesUnit), pnlRepeat);
  // The three form one choice, apart from the repeat's own items.
  auto* ends = new QButtonGroup(pnlRepeat);
  for (QRadioButton* end : {rdoEndNone, rdoEndUntil, rdoEndAfter}) ends->addButton(end);
  btnEndDatePick = MakeDatePicker(*edtEndDate, pnlRepeat, "btnEndDatePick");
  row(lblEnd, {rdoEndNone, rdoEndUntil, edtEndDate, btnEndDatePick});
  // The second end row: no label, so it sits under the first.
  row(nullptr, {rdoEndAfter, edtEndTimes, lblEndTimes});

  lblWorkDays = new QLabel(Text(texts::kWorkDaysLabel), pnlRepeat);
  cmbWorkDays = new QComboBox(pnlRepeat);
  // Values start at wkAnyDay, in the order of the work-day codes.
  FillCombo(*cmbWorkDays, texts::kWorkDaysItems, wkAnyDay);
  chkSkipHolidays = new QCheckBox(Text(texts::kSkipHolidays), pnlRepeat);
  row(lblWorkDays, {cmbWorkDays, chkSkipHolidays});
  grid->setColumnStretch(1, 1);
  // pnlRepeat is shown inside the repeat group, under its radio items.
  chkSchType->AddBelow(pnlRepeat);

  connect(rdoEndNone, &QRadioButton::clicked, this, [this] { RunGuarded([this] { EndChosen(EndChoice::None); }); });
  connect(rdoEndUntil, &QRadioButton::clicked, this, [this] { RunGuarded([this] { EndChosen(EndChoice::Until); }); });
  // clicked is used, not toggled, so the setChecked calls in ShowEndChoice never call EndChosen
  // again.
  connect(rdoEndAfter, &QRadioButton::clicked, this, [this] { RunGuarded([this] { EndChosen(EndChoice::After); }); });
}

DatePickerButton* TaskEditor::MakeDatePicker(QLineEdit& edit, QWidget* parent, const char* name) {
  // The lambda reads the window's clock each time it is called, so "today" is current at each use,
  // not fixed when the window is built.
  auto* picker = new DatePickerButton(
      edit, [this] { return QString::fromStdString(DateToSolarStr(GetClock().Now())); }, parent);
  picker->setObjectName(QString::fromLatin1(name));
  return picker;
}

// Both pickers share the one holidays object through the shared pointer.
void TaskEditor::SetHolidays(std::shared_ptr<const Holidays> holidays) {
  for (DatePickerButton* picker : {btnDueDatePick, btnEndDatePick}) picker->SetHolidays(holidays);
}

void TaskEditor::FitToPanels() {
  // The window fits the panels now visible, at once rather than on the next layout pass.
  ClientArea()->layout()->invalidate();
  // With the fixed-size constraint, activating the layout resizes the window to fit what is now
  // visible.
  layout()->activate();
}

}  // namespace zorvat
