/*
 * Edits one row of the Tasks table in a window: its read-only description, schedule type, due date
 * and time, task type and, for a program, its path and parameters. The controls are bound to
 * tblTasks through dsrTasks. The key filter and the file browser put the table in Edit before they
 * write. OK and Apply post and close, while Cancel, Escape and closing discard the change. Up and
 * Down step the part of the date or time under the caret.
 */
#include "ui/schedule/new_task_form.h"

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
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

#include "core/calendar/date_strings.h"
#include "core/error.h"
#include "core/store/data_module.h"
#include "ui/forms/application.h"
#include "ui/forms/digit_input.h"
#include "ui/forms/radio_group.h"
#include "ui/schedule/schedule_texts.h"

#include "ui/forms/form_texts.h"

namespace zorvat {
namespace {

constexpr int kHelpContext = 1003;
constexpr int kMinutesPerDay = 24 * 60;

// Each caption's value is its 1-based position as text, so three captions give "1", "2" and "3".
std::vector<RadioItem> Items(const auto& captions) {
  std::vector<RadioItem> items;
  for (std::size_t i = 0; i < captions.size(); ++i) items.push_back({Text(captions[i]), QString::number(i + 1)});
  return items;
}

// With a selection, its start decides the part, so a part just selected by a step is stepped again
// by the next key.
int CaretOf(const QLineEdit& edit) { return edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition(); }

// Up and Down step the part of the text under the caret and select the stepped part.
template <typename Step>
void StepText(QLineEdit& edit, const QKeyEvent& key, Step step) {
  // Up steps by +1 and Down by -1. A step that returns nothing leaves the text as it was. For
  // example, "1403/06/30" with the caret at 6 and Up becomes the stepped month plus the typed
  // "30", with "07" selected at 5 for 2.
  if (key.key() != Qt::Key_Up && key.key() != Qt::Key_Down) return;
  const auto stepped = step(edit.text().toStdString(), CaretOf(edit), key.key() == Qt::Key_Up ? 1 : -1);
  if (!stepped) return;
  edit.setText(QString::fromStdString(stepped->text));
  edit.setSelection(stepped->selectionStart, stepped->selectionLength);
}

// The file browser's filter: folders, the patterns of the filter, and programs without an
// extension (the usual form of a program here), known by their execute permission.
class ProgramFileFilter final : public QSortFilterProxyModel {
 public:
  // Each wildcard pattern becomes a case-insensitive regular expression.
  explicit ProgramFileFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    for (const char* pattern : texts::kBrowsePatterns) {
      FPatterns.emplace_back(QRegularExpression::wildcardToRegularExpression(QString::fromLatin1(pattern)),
                             QRegularExpression::CaseInsensitiveOption);
    }
  }

 protected:
  // Anything is accepted when the source is not a QFileSystemModel. Folders always pass, so the
  // user can still move through them.
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files == nullptr) return true;
    const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
    if (info.isDir()) return true;
    for (const QRegularExpression& pattern : FPatterns) {
      if (pattern.match(info.fileName()).hasMatch()) return true;
    }
    return info.suffix().isEmpty() && info.isExecutable();
  }

 private:
  std::vector<QRegularExpression> FPatterns;
};

}  // namespace

// Throws ConvertError for text that is no solar date or has no Gregorian date. The weekday comes
// from the Gregorian date, and c_encoding() is 0 for Sunday, hence the +1. The day and month are
// read at the fixed positions of the normalized "yyyy/mm/dd", and stoi drops their leading zeros,
// so "1403/06/01" gives the weekday, "1", the sixth month's name and "1403".
std::string SolarDateHint(const std::string& text) {
  const std::optional<std::string> date = NormalizeSolarDate(text);
  if (!date) throw ConvertError(text + " is not a solar date");
  const std::string& solarDate = *date;
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  if (std::sscanf(SolarToGregorianStr(solarDate).c_str(), "%d/%u/%u", &year, &month, &day) != 3) {
    throw ConvertError(solarDate + " has no Gregorian date");
  }
  const std::chrono::weekday weekday{std::chrono::sys_days{std::chrono::year{year} / month / day}};
  const int solarDay = std::stoi(solarDate.substr(8, 2));
  const int solarMonth = std::stoi(solarDate.substr(5, 2));
  return std::string(WeekDayNames.at(weekday.c_encoding() + 1)) + " " + std::to_string(solarDay) + " " +
         std::string(SolarMonthNames.at(static_cast<std::size_t>(solarMonth))) + " " + solarDate.substr(0, 4);
}

// Caret 0 to 4 steps the year, 5 to 7 the month, 8 to 10 the day. Any later caret steps nothing,
// as does text that does not normalize.
std::optional<SteppedText> StepSolarDate(const std::string& text, int caret, int step) {
  // Stepped in the fixed form: the day of "1403/06/1" is "01", not "/1".
  const std::optional<std::string> fixed = NormalizeSolarDate(text);
  if (!fixed) return std::nullopt;
  const std::string& date = *fixed;
  const std::string day = date.substr(8);
  // Year and month steps keep the typed day.
  if (caret < 5) return SteppedText{IncSolarYear(date, step).substr(0, 8) + day, 0, 4};
  if (caret < 8) return SteppedText{IncSolarMonth(date, step).substr(0, 8) + day, 5, 2};
  if (caret < 11) return SteppedText{IncSolarDay(date, step), 8, 2};
  return std::nullopt;
}

// Caret 0 to 2 steps the hours modulo 24: 23 with Up gives 00, and 00 with Down gives 23. Caret 3
// to 5 steps through the whole day, so minutes carry into the hours: 23:59 with Up gives 00:00,
// and 09:00 with Down gives 08:59.
std::optional<SteppedText> StepClock(const std::string& text, int caret, int step) {
  // Stepped in the fixed form: the minutes of "09:5" are "05", not ":5".
  const std::optional<std::string> fixed = NormalizeClock(text);
  if (!fixed) return std::nullopt;
  const std::string& clock = *fixed;
  const int hours = std::stoi(clock.substr(0, 2));
  const int minutes = std::stoi(clock.substr(3, 2));
  if (caret < 3) {
    // The minutes stay as they were typed.
    const int stepped = ((hours + step) % 24 + 24) % 24;
    return SteppedText{FormatNumber(static_cast<std::uint32_t>(stepped), 2) + clock.substr(2), 0, 2};
  }
  if (caret < 6) {
    const int total = ((hours * 60 + minutes + step) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
    return SteppedText{FormatNumber(static_cast<std::uint32_t>(total / 60), 2) + ":" + FormatNumber(static_cast<std::uint32_t>(total % 60), 2), 3, 2};
  }
  return std::nullopt;
}

// Panel visibility is set only after binding, from the task type the bound row holds.
TfrmNewTask::TfrmNewTask(TfrmModule& module, const FormServices& services, QWidget* parent)
    : TfrmRTLNardis(services, parent), FModule(module), dsrTasks(new DataSource(&module.tblTasks(), this)) {
  setWindowTitle(Text(texts::kNewTaskCaption));
  SetHelpContext(kHelpContext);
  CreateControls();
  BindControls();
  chkTaskTypeChange();
}

void TfrmNewTask::CreateControls() {
  QWidget* client = ClientArea();
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);

  lbl1 = new QLabel(Text(texts::kDesLabel), client);
  edtDes = new QLineEdit(client);
  edtDes->setReadOnly(true);
  edtDes->setMinimumWidth(340);
  auto* desRow = new QHBoxLayout;
  desRow->addWidget(lbl1);
  desRow->addWidget(edtDes, 1);
  column->addLayout(desRow);

  chkSchType = new TRadioGroup(Text(texts::kSchTypeCaption), Items(texts::kSchTypeItems), 4, client);
  column->addWidget(chkSchType);

  lbl2 = new QLabel(Text(texts::kDateLabel), client);
  edtDueDate = new QLineEdit(client);
  lblDueTime = new QLabel(Text(texts::kTimeLabel), client);
  edtDueTime = new QLineEdit(client);
  for (QLineEdit* edit : {edtDueDate, edtDueTime}) edit->setLayoutDirection(Qt::LeftToRight);
  const QFontMetrics metrics(font());
  edtDueDate->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("0000/00/00")) + 16);
  edtDueTime->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("00:00")) + 16);
  auto* whenRow = new QHBoxLayout;
  whenRow->addWidget(lbl2);
  whenRow->addWidget(edtDueDate);
  whenRow->addSpacing(16);
  whenRow->addWidget(lblDueTime);
  whenRow->addWidget(edtDueTime);
  whenRow->addStretch(1);
  column->addLayout(whenRow);

  chkTaskType = new TRadioGroup(Text(texts::kTaskTypeCaption), Items(texts::kTaskTypeItems), 2, client);
  column->addWidget(chkTaskType);

  pnlProgram = new QWidget(client);
  pnlProgram->setObjectName(QStringLiteral("pnlProgram"));
  auto* program = new QGridLayout(pnlProgram);
  program->setContentsMargins(0, 0, 0, 0);
  lblProgPath = new QLabel(Text(texts::kProgPathLabel), pnlProgram);
  edtProgPath = new QLineEdit(pnlProgram);
  btnBrowse = new QPushButton(Text(texts::kBrowse), pnlProgram);
  btnBrowse->setAutoDefault(false);
  btnBrowse->setFixedWidth(metrics.horizontalAdvance(Text(texts::kBrowse)) + 20);
  lblProgParam = new QLabel(Text(texts::kProgParamLabel), pnlProgram);
  edtProgParam = new QLineEdit(pnlProgram);
  for (QLineEdit* edit : {edtProgPath, edtProgParam}) edit->setLayoutDirection(Qt::LeftToRight);
  program->addWidget(lblProgPath, 0, 0);
  program->addWidget(edtProgPath, 0, 1);
  program->addWidget(btnBrowse, 0, 2);
  program->addWidget(lblProgParam, 1, 0);
  program->addWidget(edtProgParam, 1, 1, 1, 2);
  program->setColumnStretch(1, 1);
  column->addWidget(pnlProgram);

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
  // The four labels take the widest one's width so their edits start in one column; the time label
  // sits mid-row and is left out.
  for (QLabel* label : {lbl1, lbl2, lblProgPath, lblProgParam}) labelWidth = std::max(labelWidth, label->sizeHint().width());
  for (QLabel* label : {lbl1, lbl2, lblProgPath, lblProgParam}) label->setFixedWidth(labelWidth);

  SetDefaultButton(btnOK);
  SetCancelButton(btnCancel);
  // The window fits the panels that are visible.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnOK, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOKClick(); }); });
  connect(btnApply, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnApplyClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCancelClick(); }); });
  connect(btnBrowse, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnBrowseClick(); }); });
}

void TfrmNewTask::BindControls() {
  Bind<LineEditBinding>(*edtDes, dsrTasks, "Des").SetReadOnly(true);
  Bind<RadioGroupBinding>(*chkSchType, dsrTasks, "SchType");
  Bind<LineEditBinding>(*edtDueDate, dsrTasks, "DueDate");
  Bind<LineEditBinding>(*edtDueTime, dsrTasks, "DueTime");
  Bind<RadioGroupBinding>(*chkTaskType, dsrTasks, "TaskType");
  Bind<LineEditBinding>(*edtProgPath, dsrTasks, "ProgPath");
  Bind<LineEditBinding>(*edtProgParam, dsrTasks, "ProgParam");
  // The handlers come after the bindings, so they see the field already changed.
  connect(edtDes, &QLineEdit::textChanged, this, &TfrmNewTask::edtDesChange);
  connect(edtDueDate, &QLineEdit::textChanged, this, &TfrmNewTask::edtDueDateChange);
  connect(chkTaskType, &TRadioGroup::Changed, this, &TfrmNewTask::chkTaskTypeChange);
  edtDueDate->installEventFilter(this);
  edtDueTime->installEventFilter(this);
  // Installed after the stepping filter, so it runs first and the stepping sees Latin digits.
  AcceptKeyboardDigits(*edtDueDate);
  AcceptKeyboardDigits(*edtDueTime);
  // Run once so the tooltips match the bound row's first values.
  edtDesChange();
  edtDueDateChange();
}

// ItemIndex is 0-based while the ttRunProgram and ttPowerOn constants are 1-based, hence the -1.
void TfrmNewTask::chkTaskTypeChange() {
  const int index = chkTaskType->ItemIndex();
  pnlProgram->setVisible(index == ttRunProgram - 1);
  chkTaskType->setToolTip(index == ttPowerOn - 1 ? Text(texts::kPowerOnHint) : QString());
  // The window fits the panels now visible, at once rather than on the next layout pass.
  ClientArea()->layout()->invalidate();
  layout()->activate();
}

// The full text goes in the tooltip only when it is wider than the edit's visible area; otherwise
// the tooltip is cleared.
void TfrmNewTask::edtDesChange() {
  const QString text = edtDes->text();
  const bool wider = edtDes->fontMetrics().horizontalAdvance(text) > edtDes->contentsRect().width();
  edtDes->setToolTip(wider ? text : QString());
}

void TfrmNewTask::edtDueDateChange() {
  try {
    edtDueDate->setToolTip(QString::fromStdString(SolarDateHint(edtDueDate->text().toStdString())));
  } catch (const std::exception&) {
    // A text that is no date leaves the hint as it was.
  }
}

// Only Browse is moved to Edit; a row already in Edit or Insert is left as it is.
void TfrmNewTask::EditForKey() {
  Dataset& tasks = FModule.tblTasks();
  if (tasks.State() == DatasetState::Browse) tasks.Edit();
}

// Nothing happens unless the text is already a valid solar date. Then any key, not only Up and
// Down, puts the table in Edit; only those two step the text.
void TfrmNewTask::edtDueDateKeyDown(const QKeyEvent& key) {
  if (!IsSolarDate(edtDueDate->text().toStdString())) return;
  EditForKey();
  StepText(*edtDueDate, key, StepSolarDate);
}

void TfrmNewTask::edtDueTimeKeyDown(const QKeyEvent& key) {
  if (!IsValidClock(edtDueTime->text().toStdString())) return;
  EditForKey();
  StepText(*edtDueTime, key, StepClock);
}

bool TfrmNewTask::eventFilter(QObject* watched, QEvent* event) {
  // The keys are seen, never consumed: the edit still gets them.
  if (event->type() == QEvent::KeyPress) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // RunGuarded handles an error thrown by a handler, so the key still goes on to the edit.
    if (watched == edtDueDate) RunGuarded([&] { edtDueDateKeyDown(key); });
    if (watched == edtDueTime) RunGuarded([&] { edtDueTimeKeyDown(key); });
  }
  return TfrmRTLNardis::eventFilter(watched, event);
}

// open() returns at once. The chosen file arrives through fileSelected, and WA_DeleteOnClose frees
// the dialog when it closes.
void TfrmNewTask::btnBrowseClick() {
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
      Dataset& tasks = FModule.tblTasks();
      if (tasks.State() == DatasetState::Browse) tasks.Edit();
      // Written into the table's field, from which the binding shows it in the path edit.
      tasks.SetFieldValue("ProgPath", file.toStdString());
    });
  });
  FBrowser = browser;
  browser->open();
}

// The post's exception is held across CloseWith and thrown again afterwards, so the click's
// RunGuarded receives it.
void TfrmNewTask::SaveAndClose() {
  // The window closes with OK whether or not the save succeeds; a refused save is then
  // shown and its change discarded as the window closes.
  std::exception_ptr error;
  try {
    PostAllData();
  } catch (...) {
    error = std::current_exception();
  }
  CloseWith(mrOk);
  if (error) std::rethrow_exception(error);
}

void TfrmNewTask::btnOKClick() { SaveAndClose(); }

// Apply closes the window just as OK does.
void TfrmNewTask::btnApplyClick() { SaveAndClose(); }

void TfrmNewTask::btnCancelClick() {
  CancelAllData();
  CloseWith(mrCancel);
}

// Panel visibility is applied again because the row may have changed since the window was built,
// and the window is then resized to fit.
void TfrmNewTask::FormShow() {
  TfrmRTLNardis::FormShow();
  chkTaskTypeChange();
  adjustSize();
}

// Any unsaved Edit or Insert is cancelled before the window closes, and an error from that Cancel
// is ignored.
bool TfrmNewTask::FormClose() {
  Dataset& tasks = FModule.tblTasks();
  if (tasks.State() == DatasetState::Edit || tasks.State() == DatasetState::Insert) {
    try {
      tasks.Cancel();
    } catch (...) {
      // Nothing of the change is kept either way.
    }
  }
  return TfrmRTLNardis::FormClose();
}

// Escape cancels the table after the base class has handled the key.
void TfrmNewTask::FormKeyDown(QKeyEvent& key, QWidget* focused) {
  TfrmRTLNardis::FormKeyDown(key, focused);
  if (key.key() == Qt::Key_Escape) FModule.tblTasks().Cancel();
}

}  // namespace zorvat
