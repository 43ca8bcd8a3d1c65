// The Schedule page of the main window: the task list and its five buttons.

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/error.h"
#include "ui/calendar/calendar_window.h"
#include "ui/framework/application.h"
#include "ui/history/history_window.h"
#include "ui/main/main_texts.h"
#include "ui/main/main_window.h"
#include "ui/main/schedule_list.h"

namespace zorvat {
namespace {

constexpr int kDesWidth = 600;
// Wide enough for "چهار شنبه 1405/09/30 23:30"; a result with its moment and reason may be elided.
constexpr int kNextRunWidth = 150;
constexpr int kLastResultWidth = 170;
// The system colours of an inactive title bar, which inactive tasks are drawn in.
const QColor kInactiveCaption(191, 205, 219);
const QColor kInactiveCaptionText(67, 78, 84);

QToolButton* PictureButton(const char* picture, const char* hint, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(QIcon(QStringLiteral(":/icons/") + QLatin1String(picture)));
  button->setIconSize(QSize(24, 24));
  button->setAutoRaise(true);
  button->setToolTip(QString::fromUtf8(hint));
  // It shows no text: a screen reader says what its tooltip says.
  button->setAccessibleName(button->toolTip());
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

InactiveTaskDelegate::InactiveTaskDelegate(int activeColumn, QObject* parent)
    : QStyledItemDelegate(parent), activeColumn_(activeColumn) {}

void InactiveTaskDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // A missing value counts as active.
  const QString active = index.siblingAtColumn(activeColumn_).data().toString();
  if (active.isEmpty() || active != QLatin1String("0")) return;
  const bool selected = option->state.testFlag(QStyle::State_Selected);
  const QColor background = selected ? option->palette.color(QPalette::Active, QPalette::Highlight) : kInactiveCaption;
  const QColor text = selected ? kInactiveCaptionText : option->palette.color(QPalette::WindowText);
  option->backgroundBrush = background;
  // Drawn by the style as a selected row would be, in these colours.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    option->palette.setColor(group, QPalette::Highlight, background);
    option->palette.setColor(group, QPalette::HighlightedText, text);
    option->palette.setColor(group, QPalette::Text, text);
  }
}

QWidget* MainWindow::CreateSchedulePage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("shtSchedule"));
  auto* column = new QVBoxLayout(page);
  // Seen from the right: new, delete, edit, toggle, delete all.
  auto* toolbar = new QHBoxLayout;
  btnTaskNew = PictureButton("task_new.svg", texts::kTaskNewHint, page);
  btnTaskDel = PictureButton("task_delete.svg", texts::kTaskDelHint, page);
  btnTaskEdit = PictureButton("task_edit.svg", texts::kTaskEditHint, page);
  btnActive = PictureButton("task_toggle.svg", texts::kTaskActiveHint, page);
  btnTaskClear = PictureButton("task_clear.svg", texts::kTaskClearHint, page);
  for (QToolButton* button : {btnTaskNew, btnTaskDel, btnTaskEdit, btnActive, btnTaskClear}) toolbar->addWidget(button);
  toolbar->addStretch(1);
  btnCalendar = PictureButton("calendar.svg", texts::kTaskCalendarHint, page);
  toolbar->addWidget(btnCalendar);
  btnHistory = PictureButton("history.svg", texts::kTaskHistoryHint, page);
  toolbar->addWidget(btnHistory);
  column->addLayout(toolbar);

  dbgTaskList = new QTableView(page);
  dbgTaskList->setObjectName(QStringLiteral("dbgTaskList"));
  scheduleList_ = new ScheduleList(module_, GetClock(), dbgTaskList);
  Bind<GridBinding>(*dbgTaskList, dsrTasks, scheduleList_->Columns());
  // Enter walks the rows through the one column that is a field; the text itself is the data
  // module's.
  dbgTaskList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgTaskList->verticalHeader()->hide();
  dbgTaskList->setWordWrap(false);
  QHeaderView* header = dbgTaskList->horizontalHeader();
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  header->setSectionResizeMode(2, QHeaderView::Interactive);
  header->setSectionResizeMode(3, QHeaderView::Interactive);
  header->resizeSection(2, kNextRunWidth);
  header->resizeSection(3, kLastResultWidth);
  header->setSectionsClickable(false);  // the order is the next run's
  dbgTaskList->setItemDelegate(new InactiveTaskDelegate(ScheduleList::kActiveColumn, dbgTaskList));
  dbgTaskList->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
  // The window keeps its size: the description gives up what the two new columns take, and
  // a text too long for its column is elided (the history window shows it whole).
  dbgTaskList->setMinimumSize(kDesWidth + 24, 300);
  dbgTaskList->viewport()->installEventFilter(this);
  column->addWidget(dbgTaskList);

  OnClick(btnTaskNew, &MainWindow::btnTaskNewClick);
  OnClick(btnTaskDel, &MainWindow::btnTaskDelClick);
  OnClick(btnTaskEdit, &MainWindow::btnTaskEditClick);
  OnClick(btnActive, &MainWindow::btnActiveClick);
  OnClick(btnTaskClear, &MainWindow::btnTaskClearClick);
  OnClick(btnHistory, &MainWindow::btnHistoryClick);
  OnClick(btnCalendar, &MainWindow::btnCalendarClick);
  return page;
}

void MainWindow::ShowTaskEditor() {
  if (taskEditor_.isNull()) return;
  // The editor posts or cancels the row itself.
  taskEditor_->ShowModal({});
}

void MainWindow::btnTaskNewClick() {
  Dataset& tasks = module_.TaskTable();
  if (tasks.State() != DatasetState::Insert) {
    // A task changed in the list and not yet saved is saved first, as leaving its row would.
    if (tasks.State() == DatasetState::Edit) tasks.Post();
    tasks.Append();
  }
  ShowTaskEditor();
}

void MainWindow::btnTaskDelClick() {
  Dataset& tasks = module_.TaskTable();
  if (tasks.IsEmpty()) return;
  if (Confirm(texts::kDeleteQuestion)) tasks.Delete();
}

void MainWindow::btnTaskEditClick() {
  Dataset& tasks = module_.TaskTable();
  if (tasks.IsEmpty()) return;
  if (!IfNull(tasks.FieldByName("Active"), Value(1)).AsBoolean()) throw Error(texts::kEditInactive);
  if (tasks.State() == DatasetState::Browse) tasks.Edit();
  ShowTaskEditor();
}

void MainWindow::btnActiveClick() {
  Dataset& tasks = module_.TaskTable();
  if (tasks.IsEmpty()) return;
  if (tasks.State() == DatasetState::Browse) tasks.Edit();
  tasks.SetFieldValue("Active", Value(!IfNull(tasks.FieldByName("Active"), Value(1)).AsBoolean()));
  tasks.Post();
}

void MainWindow::RefreshTaskList() { scheduleList_->Refresh(); }

void MainWindow::btnHistoryClick() { ShowHistory(); }

void MainWindow::ShowHistory() {
  if (history_.isNull()) history_ = new HistoryWindow(module_, Services(), this);
  if (history_->isVisible()) history_->Reload();
  history_->show();
  history_->BringToForeground();
}

void MainWindow::btnCalendarClick() { ShowCalendar(); }

void MainWindow::ShowCalendar() {
  if (calendar_.isNull()) {
    // A run is edited as the list's Edit button edits its task.
    const auto editTask = [this](std::int32_t taskId) {
      if (module_.TaskTable().Locate("TaskID", Value(taskId))) btnTaskEditClick();
    };
    calendar_ = new CalendarWindow(module_, plugins_.holidays, Services(), editTask, this);
  }
  if (calendar_->isVisible()) calendar_->Reload();
  calendar_->show();
  calendar_->BringToForeground();
}

void MainWindow::btnTaskClearClick() {
  Dataset& tasks = module_.TaskTable();
  if (tasks.IsEmpty() || !Confirm(texts::kDeleteAllQuestion)) return;
  while (!tasks.IsEmpty()) tasks.Delete();
}

}  // namespace zorvat
