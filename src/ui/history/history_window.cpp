/*
 * Holds the history rows in a table model and shows them in a window that filters them by task and
 * by result, and saves the rows shown as a CSV file. The model keeps a vector of HistoryRecord,
 * formats each row into six display-only columns, and replaces all rows at once with a model
 * reset. Each showing calls Reload: it reads the whole history to fill the task combo, then reads
 * again through Filter() to fill the model. A combo change reruns ShowFiltered, except while
 * FillTasks refills cmbTask, which the filling_ flag marks. The export writes the model's current
 * rows.
 */
#include "ui/history/history_window.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <map>

#include "core/error.h"
#include "core/store/store_texts.h"
#include "core/text.h"
#include "ui/framework/application.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/dialog_service.h"
#include "ui/framework/shown_digits.h"
#include "ui/history/history_texts.h"

namespace zorvat {
namespace {

constexpr QSize kMinimumSize(760, 420);
constexpr int kDescriptionWidth = 260;

// Builds a caption label from a text key, aligned to the right edge and centred vertically beside
// its combo.
QLabel* Caption(const char* text, QWidget* parent) {
  auto* label = new QLabel(Text(text), parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace

// ---- the rows ----

void HistoryTableModel::SetRecords(std::vector<HistoryRecord> records) {
  beginResetModel();
  records_ = std::move(records);
  endResetModel();
}

int HistoryTableModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: only the invisible root has rows, so a valid parent gets 0 and views never
  // look for children.
  return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
  // Only display text is supplied; every other role gets an empty QVariant, so the view uses its
  // defaults for alignment, colours and tooltips.
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  // at() throws std::out_of_range for a row past the records rather than reading outside the
  // vector.
  const HistoryRecord& record = records_.at(static_cast<std::size_t>(index.row()));
  switch (index.column()) {
    case colDate:
      return ShownDigits(record.localDate);
    case colTime:
      return ShownDigits(record.localTime);
    case colTask:
      return ShownNumber(record.taskId);
    case colDescription:
      return ShownDescription(record.description);
    case colResult:
      return Text(HistoryResultCaption(record.result));
    case colReason:
      // An empty reason gives an empty cell; any other reason is passed through
      // FirstStrongIsolated before it is shown.
      return record.reason.empty() ? QString() : QString::fromStdString(FirstStrongIsolated(record.reason));
    default:
      return {};
  }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // The titles follow the Column enum's order, one per column; a new column needs its title at the
  // same position here.
  static constexpr const char* kTitles[kColumns] = {texts::kHistoryDateColumn,   texts::kHistoryTimeColumn,
                                                    texts::kHistoryTaskColumn,   texts::kHistoryDescriptionColumn,
                                                    texts::kHistoryResultColumn, texts::kHistoryReasonColumn};
  // Sections outside 0..kColumns-1 get no title instead of reading past the array.
  return section >= 0 && section < kColumns ? Text(kTitles[section]) : QVariant();
}

// ---- the window ----

HistoryWindow::HistoryWindow(DataModule& module, const WindowServices& services, QWidget* parent)
    : RtlWindow(services, parent), module_(module), model_(new HistoryTableModel(this)) {
  setObjectName(QStringLiteral("frmHistory"));
  setWindowTitle(Text(texts::kHistoryCaption));
  setWindowFlags(Qt::Window);
  setMinimumSize(kMinimumSize);
  // Nothing here is edited: closing has nothing to ask.
  confirmClose_ = false;

  cmbTask = new QComboBox(this);
  cmbTask->setObjectName(QStringLiteral("cmbTask"));
  // With this size policy the combo stays about 30 characters wide, however long the task
  // descriptions are.
  cmbTask->setMinimumContentsLength(30);
  cmbTask->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cmbResult = new QComboBox(this);
  cmbResult->setObjectName(QStringLiteral("cmbResult"));
  // The first item, "all", carries no data, so its currentData is invalid, which Filter reads as
  // no result filter; each later item carries its HistoryResult as an int.
  cmbResult->addItem(Text(texts::kHistoryAll));
  for (const HistoryResult result : kHistoryResults) {
    cmbResult->addItem(Text(HistoryResultCaption(result)), static_cast<int>(result));
  }
  auto* filters = new QHBoxLayout;
  filters->addWidget(Caption(texts::kHistoryTaskFilter, this));
  filters->addWidget(cmbTask, 1);
  filters->addSpacing(12);
  filters->addWidget(Caption(texts::kHistoryResultFilter, this));
  filters->addWidget(cmbResult);

  dbgHistory = new QTableView(this);
  dbgHistory->setObjectName(QStringLiteral("dbgHistory"));
  dbgHistory->setModel(model_);
  dbgHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgHistory->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgHistory->verticalHeader()->hide();
  dbgHistory->setWordWrap(false);
  dbgHistory->setTabKeyNavigation(false);  // Tab leaves the list for the buttons
  QHeaderView* header = dbgHistory->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Description is the only column the user can resize; it starts at kDescriptionWidth, the others
  // fit their contents, and the last stretches to the right edge.
  header->setSectionResizeMode(HistoryTableModel::colDescription, QHeaderView::Interactive);
  header->resizeSection(HistoryTableModel::colDescription, kDescriptionWidth);
  header->setStretchLastSection(true);

  btnExport = new QPushButton(Text(texts::kHistoryExport), this);
  btnExport->setObjectName(QStringLiteral("btnExport"));
  // With auto-default off, Enter in the table or a combo does not press Export.
  btnExport->setAutoDefault(false);
  btnClose = new QPushButton(Text(texts::kHistoryClose), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setAutoDefault(false);
  SetCancelButton(btnClose);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnExport);
  buttons->addStretch(1);
  buttons->addWidget(btnClose);

  auto* column = new QVBoxLayout(this);
  column->addLayout(filters);
  column->addWidget(dbgHistory, 1);
  column->addLayout(buttons);

  // Both combos share this handler; filling_ keeps it quiet while FillTasks clears and refills
  // cmbTask, which would otherwise emit several index changes and read the table for each.
  const auto filterChanged = [this] {
    if (!filling_) RunGuarded([this] { ShowFiltered(); });
  };
  connect(cmbTask, &QComboBox::currentIndexChanged, this, filterChanged);
  connect(cmbResult, &QComboBox::currentIndexChanged, this, filterChanged);
  connect(btnExport, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnExportClick(); }); });
  connect(btnClose, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
}

void HistoryWindow::OnShow() {
  // The base's showing steps run first; then every showing reads the table afresh.
  RtlWindow::OnShow();
  Reload();
}

void HistoryWindow::Reload() {
  // An unfiltered read, so the task combo offers every task in the history, not only those that
  // pass the result filter.
  FillTasks(module_.ReadHistory());
  ShowFiltered();
}

void HistoryWindow::FillTasks(const std::vector<HistoryRecord>& all) {
  // Each task once, by the description it had last; a task chosen before stays chosen.
  std::map<std::int32_t, std::string> tasks;
  // try_emplace keeps the first description met for a task id and ignores later ones. The map
  // orders tasks by id: records (7,"b"), (3,"a"), (7,"c") give the items all, "3 - a", "7 - b".
  for (const HistoryRecord& record : all) tasks.try_emplace(record.taskId, record.description);
  // Read before clear(), which drops the current item and its data.
  const QVariant chosen = cmbTask->currentData();
  filling_ = true;
  cmbTask->clear();
  cmbTask->addItem(Text(texts::kHistoryAll));
  for (const auto& [taskId, description] : tasks) {
    cmbTask->addItem(ShownNumber(taskId) + QStringLiteral(" - ") + ShownDescription(description), taskId);
  }
  // When "all" was chosen (invalid data), or the chosen task no longer appears in the history, the
  // index is -1 and "all" is chosen.
  const int again = chosen.isValid() ? cmbTask->findData(chosen) : -1;
  cmbTask->setCurrentIndex(again < 0 ? 0 : again);
  // The refill emitted no filter change, so Reload calls ShowFiltered itself afterwards.
  filling_ = false;
}

HistoryFilter HistoryWindow::Filter() const {
  HistoryFilter filter;
  // Invalid data means "all": that part of the filter stays unset.
  if (const QVariant task = cmbTask->currentData(); task.isValid()) filter.taskId = task.toInt();
  if (const QVariant result = cmbResult->currentData(); result.isValid()) {
    filter.result = static_cast<HistoryResult>(result.toInt());
  }
  return filter;
}

// Each call reads the table again; the model reset clears the table's selection.
void HistoryWindow::ShowFiltered() { model_->SetRecords(module_.ReadHistory(Filter())); }

void HistoryWindow::btnExportClick() {
  // Starts from the default name in the home folder; when SaveFileName returns false the box was
  // cancelled and nothing is written.
  QString path = QDir::home().filePath(Text(texts::kHistoryExportName));
  // The box gives a bare name its suffix, so the file it asks about replacing is the one saved.
  if (!Dialogs().SaveFileName(this, Text(texts::kHistoryExportTitle), Text(texts::kHistoryExportFilter),
                              QStringLiteral("csv"), path)) {
    return;
  }
  // What is shown is what is saved: the filters apply to the file too.
  const std::error_code failed = ExportHistoryCsv(path.toStdString(), model_->Records());
  // A write failure becomes an Error holding the path and the system's message, thrown out of
  // btnExportClick to the RunGuarded call around the button's handler.
  if (failed) throw Error(texts::kHistoryExportFailed + path.toStdString() + " (" + failed.message() + ")");
}

}  // namespace zorvat
