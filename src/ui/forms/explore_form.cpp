/*
 * A lookup dialog: a search box over a read-only grid of one dataset, with OK and Cancel below.
 * SetLookupDataSet binds the dataset and saves its filter; SetListFields turns a
 * semicolon-separated field list into grid columns, and the same fields are matched when the user
 * types into the search box. Each edit of the search text replaces the dataset's filter. FormClose
 * reads FKeyField from the current row into FResult and then puts the saved filter back, so
 * FKeyField must be set before the dialog closes. LookupHandler wraps the whole round trip for an
 * F2 press in a grid column: it opens the dialog and writes the chosen key into the grid's own
 * dataset.
 */
#include "ui/forms/explore_form.h"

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
#include "ui/forms/application.h"
#include "ui/forms/form_texts.h"

namespace zorvat {
namespace {

constexpr QSize kWindowSize(374, 565);
constexpr int kButtonPanelHeight = 41;
constexpr int kSearchPanelHeight = 37;

// Blanks and control characters off both ends.
std::string Trimmed(const std::string& text) {
  // Any byte at or below a space counts as blank. The cast keeps UTF-8 lead and continuation
  // bytes, which would be negative as plain char, from being trimmed.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  // All-blank text ends with begin equal to end and gives an empty string.
  return text.substr(begin, end - begin);
}

QFrame* Bar(QWidget* parent, int height) {
  auto* bar = new QFrame(parent);
  bar->setFrameShape(QFrame::NoFrame);
  bar->setFixedHeight(height);
  return bar;
}

}  // namespace

// The data source starts with no dataset and gets one from SetLookupDataSet.
TfrmExplore::TfrmExplore(const FormServices& services, QWidget* parent)
    : TfrmChild(services, parent), dsr(new DataSource(nullptr, this)) {
  setObjectName(QStringLiteral("frmExplore"));
  setWindowFlags(Qt::Tool);
  setWindowTitle(QString());
  resize(kWindowSize);

  pnl2 = Bar(this, kSearchPanelHeight);
  lblSearch = new QLabel(Text(texts::kExploreSearch), pnl2);
  edtSearch = new QLineEdit(pnl2);
  lblSearch->setBuddy(edtSearch);
  auto* search = new QHBoxLayout(pnl2);
  search->setContentsMargins(0, 0, 0, 0);
  // Right to left: the label on the right of the box.
  search->addWidget(lblSearch);
  search->addWidget(edtSearch, 1);

  dbg = new QTableView(this);
  // The grid starts with no columns; SetListFields supplies them. Read-only, because the grid is
  // used only to pick a row.
  FGrid = &Bind<GridBinding>(*dbg, dsr, std::vector<GridColumn>{}, true);
  FGrid->SetReadOnly(true);
  // Interactive sections with no stretching, so TntFormResize alone decides the column widths.
  dbg->horizontalHeader()->setStretchLastSection(false);
  dbg->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

  pnl1 = Bar(this, kButtonPanelHeight);
  btnOK = new QPushButton(Text(texts::kOK), pnl1);
  btnCancel = new QPushButton(Text(texts::kCancel), pnl1);
  btnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  btnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  auto* buttons = new QHBoxLayout(pnl1);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  // PreviewKey in the base form clicks these on Enter and Esc.
  SetDefaultButton(btnOK);
  SetCancelButton(btnCancel);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(pnl2);
  column->addWidget(dbg, 1);
  column->addWidget(pnl1);
  // Tab goes from the search box to the grid and then to OK.
  setTabOrder(edtSearch, dbg);
  setTabOrder(dbg, btnOK);

  connect(btnOK, &QPushButton::clicked, this, &TfrmExplore::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmExplore::btnCancelClick);
  connect(dbg, &QTableView::doubleClicked, this, &TfrmExplore::dbgDblClick);
  connect(edtSearch, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { edtSearchChange(); }); });
  // Lets eventFilter see key presses on the search box before the line edit handles them.
  edtSearch->installEventFilter(this);
}

void TfrmExplore::SetLookupDataSet(Dataset* dataSet) {
  FDataSet = dataSet;
  // Kept so that FormClose can restore it; with no dataset there is nothing to restore, and an
  // empty RowFilter is stored.
  FSavedFilter = dataSet == nullptr ? RowFilter() : dataSet->Filter();
  dsr->SetDataSet(dataSet);
}

void TfrmExplore::SetListFields(const std::string& fields) {
  FListFields = fields;
  std::vector<GridColumn> columns;
  // Each field in a list such as "Code;Name" becomes its own column, in list order.
  for (std::string& field : SplitText(fields, ";")) columns.push_back(GridColumn{std::move(field), {}, true});
  FGrid->SetColumns(std::move(columns));
  // Whatever text is passed, every column title becomes a single space and the header is hidden.
  SetTitles({});
  // The new columns are scaled to the grid's current width at once.
  TntFormResize();
}

void TfrmExplore::SetTitles(const std::string& titles) {
  FTitles = titles;
  std::vector<GridColumn> columns = FGrid->Columns();
  for (GridColumn& column : columns) column.title = QStringLiteral(" ");
  FGrid->SetColumns(std::move(columns));
  dbg->horizontalHeader()->hide();
}

Value TfrmExplore::GetResult() const {
  // After a close, FResult holds the key that was picked, and it wins when not null. Otherwise the
  // key comes from the current row, but only when the dataset is open and has rows.
  if (!FResult.IsNull() || FDataSet == nullptr || !FDataSet->Active() || FDataSet->IsEmpty()) return FResult;
  return FDataSet->FieldByName(FKeyField);
}

void TfrmExplore::btnOKClick() { CloseWith(mrOk); }

void TfrmExplore::btnCancelClick() { CloseWith(mrCancel); }

void TfrmExplore::dbgDblClick() { CloseWith(mrOk); }

// Text that is blank after trimming (for example "   ") clears the search with an accept-all
// filter. Any other text filters the rows on the listed fields.
void TfrmExplore::edtSearchChange() {
  if (FDataSet == nullptr) return;
  const std::string text = Trimmed(edtSearch->text().toStdString());
  if (text.empty()) {
    FDataSet->SetFilter([](const RowView&) { return true; });
    return;
  }
  FDataSet->SetFilter(ContainsText(SplitText(FListFields, ";"), text));
}

void TfrmExplore::edtSearchKeyDown(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Escape:
      CloseWith(mrCancel);
      break;
    // Enter in the search box moves to the grid instead of confirming, as the navigation keys do.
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

// Keeps the columns in their old proportions. Example: widths 100 and 300 (total 400) in a
// 200-pixel viewport become 50 and 150. Three columns of 100 in 200 pixels become 66 each, which
// leaves 2 pixels unused.
void TfrmExplore::TntFormResize() {
  QHeaderView& header = *dbg->horizontalHeader();
  const int count = header.count();
  // With no columns, or a total width of zero, there is nothing to scale, and the division below
  // never runs.
  if (count == 0) return;
  int total = 0;
  for (int i = 0; i < count; ++i) total += header.sectionSize(i);
  if (total <= 0) return;
  // The columns share the width the grid shows them in, in their old proportions; the
  // arithmetic truncates the way the widths are whole pixels.
  const int width = dbg->viewport()->width();
  for (int i = 0; i < count; ++i) header.resizeSection(i, header.sectionSize(i) * width / total);
}

void TfrmExplore::resizeEvent(QResizeEvent* event) {
  TfrmChild::resizeEvent(event);
  RunGuarded([this] { TntFormResize(); });
}

bool TfrmExplore::eventFilter(QObject* watched, QEvent* event) {
  // The event is passed on to the base filter unchanged, so the search box still receives the key.
  if (watched == edtSearch && event->type() == QEvent::KeyPress) {
    RunGuarded([this, event] { edtSearchKeyDown(*static_cast<QKeyEvent*>(event)); });
  }
  return TfrmChild::eventFilter(watched, event);
}

// Outside the search box, Enter and Esc press OK and Cancel directly. Inside it, they go to the
// base handling, where Enter moves on to the next tab stop, which is the grid.
void TfrmExplore::FormKeyDown(QKeyEvent& key, QWidget* focused) {
  const bool inSearch = focused == edtSearch;
  const int code = key.key();
  if (!inSearch && (code == Qt::Key_Return || code == Qt::Key_Enter)) {
    btnOKClick();
  } else if (!inSearch && code == Qt::Key_Escape) {
    btnCancelClick();
  } else {
    TfrmChild::FormKeyDown(key, focused);
  }
}

bool TfrmExplore::FormClose() {
  // The close query: the key of the row chosen, null when the search left none.
  FResult = FDataSet != nullptr && FDataSet->Active() && !FDataSet->IsEmpty() ? FDataSet->FieldByName(FKeyField) : Value();
  // Done after the key is read, while the row the user picked is still current.
  if (FDataSet != nullptr) FDataSet->SetFilter(FSavedFilter);
  return TfrmChild::FormClose();
}

// The closure copies the services and acts only when the selected column is in range and carries
// every lookup setting it needs.
TfrmRTL::LookupHandler TfrmExplore::LookupHandler(const FormServices& services) {
  return [services](TfrmRTL&, GridBinding& grid) {
    const int selected = grid.SelectedColumn();
    if (selected < 0 || static_cast<std::size_t>(selected) >= grid.Columns().size()) return;
    const GridColumn column = grid.Columns()[static_cast<std::size_t>(selected)];
    if (!column.lookupButton || column.lookupDataSet == nullptr || column.dropDownFields.empty() ||
        column.lookupKeyField.empty() || column.lookupLinkField.empty() || column.field.empty()) {
      return;
    }
    // A stack dialog run with exec. FKeyField is set before exec so that FormClose reads the right
    // field.
    TfrmExplore dialog(services);
    dialog.SetLookupDataSet(column.lookupDataSet);
    dialog.FKeyField = column.lookupKeyField;
    dialog.SetListFields(column.dropDownFields);
    if (dialog.exec() != mrOk) return;
    Dataset* dataset = grid.DataSet();
    if (dataset == nullptr || !dataset->Active()) return;
    // A row that is only being browsed is put into edit mode first. A row already being edited or
    // inserted is written as it is.
    if (dataset->State() == DatasetState::Browse) dataset->Edit();
    // If the search left no rows, this writes a null value.
    dataset->SetFieldValue(column.field, dialog.GetResult());
  };
}

}  // namespace zorvat
