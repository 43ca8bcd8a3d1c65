/*
 * Lists the rows of a dataset in a read-only grid, narrows them as the search text changes, and
 * returns the key field of the row that is current when the dialog closes. SetLookupDataSet
 * attaches the dataset and saves its filter; OnCloseRequest reads the key into result_ and then
 * puts that filter back. SetListFields makes one grid column per field, and FitColumns spreads the
 * columns over the grid's width, again on every resize. Keys typed in the search box reach the
 * dialog through eventFilter. LookupHandler ties these together for F2 in a grid: it sets the
 * dataset, the key field and the list fields, runs the dialog modally and writes the key on OK.
 */
#include "ui/lookup/lookup_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/system/program_launch.h"
#include "ui/framework/application.h"
#include "ui/framework/common_texts.h"

namespace zorvat {
namespace {

constexpr QSize kWindowSize(374, 565);
constexpr int kButtonPanelHeight = 41;
constexpr int kSearchPanelHeight = 37;

// Blanks and control characters off both ends.
std::string Trimmed(const std::string& text) {
  // Any byte at or below a space counts as blank, so space, tab, newlines and other control
  // characters are trimmed. The cast keeps UTF-8 bytes above 0x7F from turning into negative
  // chars, so Persian letters are never trimmed.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  // "  ab\t" gives "ab"; text that is all blanks leaves begin equal to end and gives an empty
  // string.
  return text.substr(begin, end - begin);
}

QFrame* Bar(QWidget* parent, int height) {
  auto* bar = new QFrame(parent);
  bar->setFrameShape(QFrame::NoFrame);
  bar->setFixedHeight(height);
  return bar;
}

}  // namespace

// The data source starts with no dataset; SetLookupDataSet attaches one later.
LookupDialog::LookupDialog(const WindowServices& services, QWidget* parent)
    : PersistentWindow(services, parent), dsr(new DataSource(nullptr, this)) {
  setObjectName(QStringLiteral("frmExplore"));
  setWindowFlags(Qt::Tool);
  setWindowTitle(QString());
  resize(kWindowSize);

  pnlSearch = Bar(this, kSearchPanelHeight);
  lblSearch = new QLabel(Text(texts::kExploreSearch), pnlSearch);
  edtSearch = new QLineEdit(pnlSearch);
  lblSearch->setBuddy(edtSearch);
  auto* search = new QHBoxLayout(pnlSearch);
  search->setContentsMargins(0, 0, 0, 0);
  // Right to left: the label on the right of the box.
  search->addWidget(lblSearch);
  search->addWidget(edtSearch, 1);

  dbg = new QTableView(this);
  // Bound with no columns; SetListFields supplies them.
  grid_ = &Bind<GridBinding>(*dbg, dsr, std::vector<GridColumn>{}, true);
  grid_->SetReadOnly(true);
  // With stretching off and interactive sections, FitColumns alone sets the column widths.
  dbg->horizontalHeader()->setStretchLastSection(false);
  dbg->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

  pnlButtons = Bar(this, kButtonPanelHeight);
  btnOK = new QPushButton(Text(texts::kOK), pnlButtons);
  btnCancel = new QPushButton(Text(texts::kCancel), pnlButtons);
  btnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  btnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  auto* buttons = new QHBoxLayout(pnlButtons);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  SetDefaultButton(btnOK);
  SetCancelButton(btnCancel);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(pnlSearch);
  column->addWidget(dbg, 1);
  column->addWidget(pnlButtons);
  setTabOrder(edtSearch, dbg);
  setTabOrder(dbg, btnOK);

  connect(btnOK, &QPushButton::clicked, this, &LookupDialog::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &LookupDialog::btnCancelClick);
  connect(dbg, &QTableView::doubleClicked, this, &LookupDialog::dbgDblClick);
  connect(edtSearch, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { edtSearchChange(); }); });
  // Lets eventFilter see the search box's key presses before the box handles them.
  edtSearch->installEventFilter(this);
}

void LookupDialog::SetLookupDataSet(Dataset* dataSet) {
  dataSet_ = dataSet;
  // Copied so that OnCloseRequest can restore the filter; with no dataset, a default RowFilter is
  // kept.
  savedFilter_ = dataSet == nullptr ? RowFilter() : dataSet->Filter();
  dsr->SetDataSet(dataSet);
}

void LookupDialog::SetListFields(const std::string& fields) {
  listFields_ = fields;
  std::vector<GridColumn> columns;
  for (std::string& field : SplitText(fields, ";")) columns.push_back(GridColumn{std::move(field), {}, true});
  grid_->SetColumns(std::move(columns));
  // Every new column gets placeholder titles and the header is hidden; then the widths are fitted.
  SetTitles({});
  FitColumns();
}

void LookupDialog::SetTitles(const std::string& titles) {
  titles_ = titles;
  std::vector<GridColumn> columns = grid_->Columns();
  // Each title becomes a single space whatever text was passed in; the text is only stored in
  // titles_.
  for (GridColumn& column : columns) column.title = QStringLiteral(" ");
  grid_->SetColumns(std::move(columns));
  dbg->horizontalHeader()->hide();
}

Value LookupDialog::GetResult() const {
  // A non-null result_ from the close is returned as it is; without an active, non-empty dataset,
  // result_ (null before any close) is returned; otherwise the key of the current row is read
  // live.
  if (!result_.IsNull() || dataSet_ == nullptr || !dataSet_->Active() || dataSet_->IsEmpty()) return result_;
  return dataSet_->FieldByName(keyField_);
}

void LookupDialog::btnOKClick() { CloseWith(mrOk); }

void LookupDialog::btnCancelClick() { CloseWith(mrCancel); }

void LookupDialog::dbgDblClick() { CloseWith(mrOk); }

void LookupDialog::edtSearchChange() {
  if (dataSet_ == nullptr) return;
  const std::string text = Trimmed(edtSearch->text().toStdString());
  // A blank search shows every row through an accept-all filter; it does not go back to the saved
  // filter.
  if (text.empty()) {
    dataSet_->SetFilter([](const RowView&) { return true; });
    return;
  }
  // Each change builds the filter again from the whole text, splitting listFields_ anew each time.
  dataSet_->SetFilter(ContainsText(SplitText(listFields_, ";"), text));
}

void LookupDialog::edtSearchKeyDown(const QKeyEvent& key) {
  // These keys come from eventFilter, before the search box handles them: Esc closes the dialog as
  // Cancel.
  switch (key.key()) {
    case Qt::Key_Escape:
      CloseWith(mrCancel);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // The grid takes the focus; the key itself stays with the search box, so the grid's row
    // does not move.
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
      dbg->setFocus(Qt::OtherFocusReason);
      break;
    default:
      break;
  }
}

void LookupDialog::FitColumns() {
  QHeaderView& header = *dbg->horizontalHeader();
  const int count = header.count();
  // A grid without columns needs nothing fitted.
  if (count == 0) return;
  int total = 0;
  for (int i = 0; i < count; ++i) total += header.sectionSize(i);
  // Prevents a division by zero when every column has zero width.
  if (total <= 0) return;
  // The columns share the width the grid shows them in, in their old proportions; the
  // arithmetic truncates the way the widths are whole pixels.
  const int width = dbg->viewport()->width();
  // Sections of 100 and 300 in a 200-pixel viewport become 100*200/400=50 and 300*200/400=150;
  // three sections of 100 in 200 pixels become 66 each, leaving 2 pixels unused.
  for (int i = 0; i < count; ++i) header.resizeSection(i, header.sectionSize(i) * width / total);
}

void LookupDialog::resizeEvent(QResizeEvent* event) {
  PersistentWindow::resizeEvent(event);
  // The base runs first; then the columns are fitted again to the new width.
  RunGuarded([this] { FitColumns(); });
}

bool LookupDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtSearch && event->type() == QEvent::KeyPress) {
    RunGuarded([this, event] { edtSearchKeyDown(*static_cast<QKeyEvent*>(event)); });
  }
  // The event is never consumed here, so the search box still gets every key after
  // edtSearchKeyDown has seen it.
  return PersistentWindow::eventFilter(watched, event);
}

void LookupDialog::OnKeyDown(QKeyEvent& key, QWidget* focused) {
  const bool inSearch = focused == edtSearch;
  const int code = key.key();
  // Outside the search box, Enter means OK and Esc means Cancel; inside it, those keys are left to
  // edtSearchKeyDown, so they are not handled twice.
  if (!inSearch && (code == Qt::Key_Return || code == Qt::Key_Enter)) {
    btnOKClick();
  } else if (!inSearch && code == Qt::Key_Escape) {
    btnCancelClick();
  } else {
    PersistentWindow::OnKeyDown(key, focused);
  }
}

bool LookupDialog::OnCloseRequest() {
  // The close query: the key of the row chosen, null when the search left none.
  result_ =
      dataSet_ != nullptr && dataSet_->Active() && !dataSet_->IsEmpty() ? dataSet_->FieldByName(keyField_) : Value();
  // The saved filter goes back only after the key is read, because restoring it changes which rows
  // the dataset holds.
  if (dataSet_ != nullptr) dataSet_->SetFilter(savedFilter_);
  return PersistentWindow::OnCloseRequest();
}

RtlWindow::LookupHandler LookupDialog::LookupHandler(const WindowServices& services) {
  // services is captured by value, so the handler keeps its own copy after this call returns.
  return [services](RtlWindow&, GridBinding& grid) {
    const int selected = grid.SelectedColumn();
    // With no column selected, or an index past the columns, F2 does nothing.
    if (selected < 0 || static_cast<std::size_t>(selected) >= grid.Columns().size()) return;
    const GridColumn column = grid.Columns()[static_cast<std::size_t>(selected)];
    // If any lookup setting of the column is missing, F2 does nothing rather than open a dialog it
    // could not fill or use.
    if (!column.lookupButton || column.lookupDataSet == nullptr || column.dropDownFields.empty() ||
        column.lookupKeyField.empty() || column.lookupLinkField.empty() || column.field.empty()) {
      return;
    }
    // The dialog is modal and lives on the stack only while the handler runs.
    LookupDialog dialog(services);
    dialog.SetLookupDataSet(column.lookupDataSet);
    dialog.keyField_ = column.lookupKeyField;
    dialog.SetListFields(column.dropDownFields);
    if (dialog.exec() != mrOk) return;
    Dataset* dataset = grid.DataSet();
    if (dataset == nullptr || !dataset->Active()) return;
    // A browsing record is put into edit state; a record already being edited or inserted takes
    // the value as it is. The record is not posted.
    if (dataset->State() == DatasetState::Browse) dataset->Edit();
    dataset->SetFieldValue(column.field, dialog.GetResult());
  };
}

}  // namespace zorvat
