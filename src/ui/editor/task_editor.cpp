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
namespace {

constexpr int kHelpContext = 1003;
// Catching up: a day at most, and a quarter of an hour when first chosen.
constexpr int kFirstCatchUpMinutes = 15;
// A cycle when first chosen: a week's length, run on its first day, the task's date, as a
// weekly rule first runs on the task's weekday.
constexpr int kFirstCycleLength = 7;

// Saturday 0 to Friday 6, of a solar date; nothing for a text that is no date.
std::optional<int> SolarWeekdayOf(const std::string& text) {
  const std::optional<std::string> date = NormalizeSolarDate(text);
  if (!date) return std::nullopt;
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  if (std::sscanf(SolarToGregorianStr(*date).c_str(), "%d/%u/%u", &year, &month, &day) != 3) return std::nullopt;
  const std::chrono::weekday weekday{std::chrono::sys_days{std::chrono::year{year} / month / day}};
  return static_cast<int>((weekday.c_encoding() + 1) % 7);
}

// An end date with a digit in it: blank, or only the separators its edit mask shows, is none.
bool HasEndDate(const Value& value) {
  return !value.IsNull() && value.AsString().find_first_not_of(" /") != std::string::npos;
}

std::int64_t IntegerOr(const Value& value, std::int64_t otherwise) {
  try {
    return value.IsNull() ? otherwise : value.AsInteger();
  } catch (const ConvertError&) {
    return otherwise;
  }
}

int CaretOf(const QLineEdit& edit) { return edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition(); }

// Up and Down step the part of the text under the caret and select the stepped part.
template <typename Step>
void StepText(QLineEdit& edit, const QKeyEvent& key, Step step) {
  if (key.key() != Qt::Key_Up && key.key() != Qt::Key_Down) return;
  const auto stepped = step(edit.text().toStdString(), CaretOf(edit), key.key() == Qt::Key_Up ? 1 : -1);
  if (!stepped) return;
  edit.setText(QString::fromStdString(stepped->text));
  edit.setSelection(stepped->selectionStart, stepped->selectionLength);
}

// The file browser's filter: folders, and programs, known by their execute permission.
class ProgramFileFilter final : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files == nullptr) return true;
    const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
    return info.isDir() || info.isExecutable();
  }
};

}  // namespace

// The unit of "every N" for a repeat; empty for one that does not repeat.
const char* TaskEditor::EveryUnit(Repeat repeat) {
  switch (repeat) {
    case Repeat::Daily:
      return texts::kEveryDays;
    case Repeat::Weekly:
      return texts::kEveryWeeks;
    case Repeat::Monthly:
    case Repeat::MonthLastDay:
    case Repeat::MonthNthWeekday:
      return texts::kEveryMonths;
    case Repeat::Yearly:
      return texts::kEveryYears;
    default:
      return "";
  }
}

// Follows the row for the end choice, which no single field holds.
class TaskEditor::RepeatObserver final : public DatasetObserver {
 public:
  explicit RepeatObserver(TaskEditor& form) : window_(form) {}
  void DatasetChanged(const Dataset&, DatasetEvent event, std::string_view field) override {
    if (event != DatasetEvent::FieldChanged) {
      window_.ShowEndChoice(false);
      window_.ShowCatchUp();
    } else if (field == "EndDate" || field == "EndTimes") {
      // While the user edits the end, an emptied field does not take the choice away.
      window_.ShowEndChoice(true);
    } else if (field == "CatchUp") {
      window_.ShowCatchUp();
    }
  }

 private:
  TaskEditor& window_;
};

TaskEditor::TaskEditor(DataModule& module, const WindowServices& services, QWidget* parent)
    : BrandedWindow(services, parent),
      module_(module),
      dsrTasks(new DataSource(&module.TaskTable(), this)),
      repeatObserver_(std::make_unique<RepeatObserver>(*this)) {
  setWindowTitle(Text(texts::kNewTaskCaption));
  SetHelpContext(kHelpContext);
  CreateControls();
  BindControls();
  module.TaskTable().AddObserver(*repeatObserver_);
  ShowEndChoice(false);
  ShowCatchUp();
  chkSchTypeChange();
  chkTaskTypeChange();
}

TaskEditor::~TaskEditor() { module_.TaskTable().RemoveObserver(*repeatObserver_); }

void TaskEditor::chkSchTypeChange() {
  const int index = chkSchType->ItemIndex();
  const auto repeat = static_cast<Repeat>(index < 0 ? 0 : index + 1);
  pnlRepeat->setVisible(repeat >= Repeat::Daily && repeat <= kLastRepeat);
  lblEveryUnit->setText(Text(EveryUnit(repeat)));
  const bool cycle = repeat == Repeat::Cycle;
  for (QWidget* every : std::initializer_list<QWidget*>{lblEvery, edtEvery, lblEveryUnit}) every->setVisible(!cycle);
  for (QWidget* days : std::initializer_list<QWidget*>{lblCycleLength, edtCycleLength, lblCycleDays, pnlCycleDays}) {
    days->setVisible(cycle);
  }
  ShowCycleDays();
  for (QWidget* weekly : std::initializer_list<QWidget*>{lblWeekDays, pnlWeekDays})
    weekly->setVisible(repeat == Repeat::Weekly);
  for (QWidget* nth : std::initializer_list<QWidget*>{lblNth, cmbNthWeek, cmbNthWeekday}) {
    nth->setVisible(repeat == Repeat::MonthNthWeekday);
  }
  FitToPanels();
}

void TaskEditor::ShowCycleDays() {
  const int length = edtCycleLength->value();
  for (std::size_t day = 0; day < chkCycleDays.size(); ++day) {
    chkCycleDays[day]->setText(ShownNumber(static_cast<long long>(day) + 1));
    chkCycleDays[day]->setVisible(static_cast<int>(day) < length);
  }
  FitToPanels();
}

void TaskEditor::DropHiddenCycleDays() {
  Dataset& tasks = module_.TaskTable();
  if (tasks.State() != DatasetState::Edit && tasks.State() != DatasetState::Insert) return;
  if (IntegerOr(tasks.FieldByName("SchType"), 0) != CodeOf(Repeat::Cycle)) return;
  const std::int64_t length = IntegerOr(tasks.FieldByName("CycleLength"), 0);
  const std::int64_t days = IntegerOr(tasks.FieldByName("CycleDays"), 0);
  if (length < kMinCycleLength || length > kMaxCycleLength) return;  // the data module says what is wrong
  const std::int64_t shown = days & ((std::int64_t{1} << length) - 1);
  if (shown != days) tasks.SetFieldValue("CycleDays", Value(shown));
}

void TaskEditor::SchTypeChosen() {
  Dataset& tasks = module_.TaskTable();
  if (tasks.State() != DatasetState::Edit && tasks.State() != DatasetState::Insert) return;
  const auto repeat = static_cast<Repeat>(IntegerOr(tasks.FieldByName("SchType"), 0));
  if (repeat == Repeat::Cycle) {
    if (IntegerOr(tasks.FieldByName("CycleLength"), 0) == 0) tasks.SetFieldValue("CycleLength", kFirstCycleLength);
    if (IntegerOr(tasks.FieldByName("CycleDays"), 0) == 0) tasks.SetFieldValue("CycleDays", Value(CycleDayBit(1)));
    return;
  }
  const std::string dueDate = tasks.FieldByName("DueDate").AsString();
  const std::optional<int> weekday = SolarWeekdayOf(dueDate);
  if (!weekday) return;
  if (repeat == Repeat::Weekly && IntegerOr(tasks.FieldByName("WeekDays"), 0) == 0) {
    tasks.SetFieldValue("WeekDays", Value(std::int64_t{1} << *weekday));
  }
  if (repeat == Repeat::MonthNthWeekday && IntegerOr(tasks.FieldByName("NthWeek"), 0) == 0) {
    // Its day's place among the month's days of that weekday; a fifth is the month's last.
    const int day = std::stoi(NormalizeSolarDate(dueDate)->substr(8, 2));
    tasks.SetFieldValue("NthWeek", (day - 1) / 7 + 1);
    tasks.SetFieldValue("NthWeekday", *weekday);
  }
}

void TaskEditor::ShowEndChoice(bool keepNone) {
  const Dataset& tasks = module_.TaskTable();
  EndChoice choice = EndChoice::None;
  if (tasks.Active() && tasks.FindField("EndDate") && tasks.FindField("EndTimes")) {
    if (HasEndDate(tasks.FieldByName("EndDate"))) {
      choice = EndChoice::Until;
    } else if (IntegerOr(tasks.FieldByName("EndTimes"), 0) > 0) {
      choice = EndChoice::After;
    }
  }
  if (choice == EndChoice::None && keepNone) return;
  rdoEndNone->setChecked(choice == EndChoice::None);
  rdoEndUntil->setChecked(choice == EndChoice::Until);
  rdoEndAfter->setChecked(choice == EndChoice::After);
  edtEndDate->setEnabled(choice == EndChoice::Until);
  edtEndTimes->setEnabled(choice == EndChoice::After);
}

void TaskEditor::EndChosen(EndChoice choice) {
  Dataset& tasks = module_.TaskTable();
  if (!tasks.Active()) return;
  if (tasks.State() == DatasetState::Browse) tasks.Edit();
  // The value the choice starts from: the end date held, else the task's own date; the count shown.
  const Value endDate = tasks.FieldByName("EndDate");
  const int shownTimes = edtEndTimes->value();
  tasks.SetFieldValue(
      "EndDate", choice == EndChoice::Until ? (HasEndDate(endDate) ? endDate : tasks.FieldByName("DueDate")) : Value());
  tasks.SetFieldValue("EndTimes", choice == EndChoice::After ? shownTimes : 0);
  ShowEndChoice(false);
  if (choice == EndChoice::Until) edtEndDate->setFocus(Qt::OtherFocusReason);
  if (choice == EndChoice::After) edtEndTimes->setFocus(Qt::OtherFocusReason);
}

void TaskEditor::ShowCatchUp() {
  const Dataset& tasks = module_.TaskTable();
  const bool on = tasks.Active() && tasks.FindField("CatchUp") && IntegerOr(tasks.FieldByName("CatchUp"), 0) > 0;
  chkCatchUp->setChecked(on);
  edtCatchUp->setEnabled(on);
}

void TaskEditor::CatchUpChosen(bool on) {
  Dataset& tasks = module_.TaskTable();
  if (!tasks.Active()) return;
  if (tasks.State() == DatasetState::Browse) tasks.Edit();
  tasks.SetFieldValue("CatchUp", on ? kFirstCatchUpMinutes : 0);
  ShowCatchUp();
  if (on) edtCatchUp->setFocus(Qt::OtherFocusReason);
}

void TaskEditor::chkTaskTypeChange() {
  const int index = chkTaskType->ItemIndex();
  pnlProgram->setVisible(index == CodeOf(Action::RunProgram) - 1);
  chkTaskType->setToolTip(index == CodeOf(Action::PowerOn) - 1 ? Text(texts::kPowerOnHint) : QString());
  FitToPanels();
}

void TaskEditor::edtDesChange() {
  const QString text = edtDes->text();
  const bool wider = edtDes->fontMetrics().horizontalAdvance(text) > edtDes->contentsRect().width();
  edtDes->setToolTip(wider ? text : QString());
}

void TaskEditor::edtDueDateChange() {
  try {
    edtDueDate->setToolTip(ShownDigits(SolarDateHint(edtDueDate->text().toStdString(), MonthNamingShown())));
  } catch (const std::exception&) {
    // A text that is no date leaves the hint as it was.
  }
}

void TaskEditor::EditForKey() {
  Dataset& tasks = module_.TaskTable();
  if (tasks.State() == DatasetState::Browse) tasks.Edit();
}

void TaskEditor::edtDueDateKeyDown(const QKeyEvent& key) {
  if (!IsSolarDate(edtDueDate->text().toStdString())) return;
  EditForKey();
  StepText(*edtDueDate, key, StepSolarDate);
}

void TaskEditor::edtEndDateKeyDown(const QKeyEvent& key) {
  if (!IsSolarDate(edtEndDate->text().toStdString())) return;
  EditForKey();
  StepText(*edtEndDate, key, StepSolarDate);
}

void TaskEditor::edtDueTimeKeyDown(const QKeyEvent& key) {
  if (!IsValidClock(edtDueTime->text().toStdString())) return;
  EditForKey();
  StepText(*edtDueTime, key, StepClock);
}

bool TaskEditor::eventFilter(QObject* watched, QEvent* event) {
  // The keys are seen, never consumed: the edit still gets them.
  if (event->type() == QEvent::KeyPress) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (watched == edtDueDate) RunGuarded([&] { edtDueDateKeyDown(key); });
    if (watched == edtDueTime) RunGuarded([&] { edtDueTimeKeyDown(key); });
    if (watched == edtEndDate) RunGuarded([&] { edtEndDateKeyDown(key); });
  }
  return BrandedWindow::eventFilter(watched, event);
}

void TaskEditor::btnBrowseClick() {
  auto* browser = new QFileDialog(this, Text(texts::kBrowseTitle), QDir::currentPath());
  browser->setAttribute(Qt::WA_DeleteOnClose);
  // Qt's own dialog: the filter below needs its file list.
  browser->setOption(QFileDialog::DontUseNativeDialog);
  browser->setOption(QFileDialog::HideNameFilterDetails);
  browser->setFileMode(QFileDialog::ExistingFile);
  browser->setAcceptMode(QFileDialog::AcceptOpen);
  browser->setNameFilter(Text(texts::kBrowseFilterName) + QStringLiteral(" (*)"));
  browser->setProxyModel(new ProgramFileFilter(browser));
  connect(browser, &QFileDialog::fileSelected, this, [this](const QString& file) {
    if (!QFileInfo(file).isFile()) return;  // a typed path that names no file is not kept
    RunGuarded([&] {
      Dataset& tasks = module_.TaskTable();
      if (tasks.State() == DatasetState::Browse) tasks.Edit();
      tasks.SetFieldValue("ProgPath", file.toStdString());
    });
  });
  browser_ = browser;
  browser->open();
}

void TaskEditor::SaveAndClose() {
  // The window closes with OK whether or not the save succeeds; a refused save is then
  // shown and its change discarded as the window closes. A moment that has already come is
  // put right here instead, and a disk without room refuses nothing the user typed: the window
  // stays open with every value, to be saved once the moment is put right or there is room.
  std::exception_ptr error;
  try {
    DropHiddenCycleDays();
    PostAllData();
  } catch (const PastMomentError&) {
    throw;
  } catch (const DatabaseError& e) {
    if (e.Full()) throw;
    error = std::current_exception();
  } catch (...) {
    error = std::current_exception();
  }
  CloseWith(mrOk);
  if (error) std::rethrow_exception(error);
}

void TaskEditor::btnOKClick() { SaveAndClose(); }

void TaskEditor::btnApplyClick() { SaveAndClose(); }

void TaskEditor::btnCancelClick() {
  CancelAllData();
  CloseWith(mrCancel);
}

void TaskEditor::OnShow() {
  BrandedWindow::OnShow();
  // The digits may have been chosen anew since the window was last shown.
  for (DataBinding* binding : Bindings()) {
    if (auto* des = dynamic_cast<FieldBinding*>(binding); des != nullptr && &des->Control() == edtDes) des->Refresh();
  }
  edtDueDateChange();
  ShowEndChoice(false);
  ShowCatchUp();
  chkSchTypeChange();
  chkTaskTypeChange();
  adjustSize();
}

bool TaskEditor::OnCloseRequest() {
  Dataset& tasks = module_.TaskTable();
  if (tasks.State() == DatasetState::Edit || tasks.State() == DatasetState::Insert) {
    try {
      tasks.Cancel();
    } catch (...) {
      // Nothing of the change is kept either way.
    }
  }
  return BrandedWindow::OnCloseRequest();
}

void TaskEditor::OnKeyDown(QKeyEvent& key, QWidget* focused) {
  BrandedWindow::OnKeyDown(key, focused);
  if (key.key() == Qt::Key_Escape) module_.TaskTable().Cancel();
}

}  // namespace zorvat
