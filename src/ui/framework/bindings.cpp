/*
 * Connects Qt widgets to fields of a Dataset. A DataSource names the current dataset and signals
 * when it switches. Each DataBinding is a child of its widget and observes that dataset, moving to
 * the new one on a switch and letting go when the source is destroyed. Field bindings show one
 * field of the current record in a line edit, check box, spin box, check-box bit mask, combo box,
 * radio group or lookup combo, and write user changes back. GridBinding shows all records through
 * a table model, keeps the view's row in step with the current record and walks columns, appending
 * at the end.
 */
#include "ui/framework/bindings.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QSpinBox>
#include <QTableView>
#include <algorithm>

#include "core/error.h"
#include "ui/framework/application.h"
#include "ui/framework/radio_group.h"

namespace zorvat {
namespace {

// A shared null returned by reference wherever no field can be read, so callers may keep a const
// reference without a temporary.
const Value kNull;

QString ToQString(const Value& value) { return QString::fromStdString(value.AsString()); }

// A field of the current record, or null when the dataset shows none.
const Value& CurrentValue(const Dataset* dataset, const std::string& field) {
  // An inactive dataset or an unknown field name gives null, without calling FieldByName.
  if (dataset == nullptr || !dataset->Active() || !dataset->FindField(field)) return kNull;
  return dataset->FieldByName(field);
}

// Item values that are numbers are stored as numbers.
Value ParsedValue(const QString& text) {
  // Only a text that prints back unchanged becomes an integer. "42" is stored as 42, while "042"
  // stays text because QString::number gives "42" for it.
  bool ok = false;
  const qlonglong number = text.toLongLong(&ok);
  if (ok && QString::number(number) == text) return Value(static_cast<std::int64_t>(number));
  return Value(text.toStdString());
}

// Characters with a meaning in Qt's input-mask syntax; a literal one taken from an edit mask must
// be escaped with a backslash.
bool IsInputMaskMeta(char c) { return std::string_view("AaNnXx90Dd#HhBb><!;[]{}\\").find(c) != std::string_view::npos; }

}  // namespace

// ---- the rows of a dataset as a table model ----

class DatasetTableModel final : public QAbstractTableModel {
 public:
  // Holds no copy of the data: each call reads the grid's dataset directly, and the grid calls
  // Reset or RowChanged when the dataset reports a change.
  DatasetTableModel(GridBinding& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}

  int rowCount(const QModelIndex& parent) const override {
    const Dataset* dataset = grid_.DataSet();
    // While a record is being inserted it has no stored row yet, so one more row is shown: 5
    // stored records in Insert state give 6 rows.
    if (parent.isValid() || dataset == nullptr || !dataset->Active()) return 0;
    const int stored = static_cast<int>(dataset->RecordCount());
    return dataset->State() == DatasetState::Insert ? stored + 1 : stored;
  }

  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(grid_.Columns().size());
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return Column(section).title;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const GridColumn& column = Column(index.column());
    // In a lookup grid, read-only columns are painted in the palette's button colour to set them
    // apart from the editable ones.
    if (role == Qt::BackgroundRole && grid_.IsLookupGrid() && column.readOnly) {
      return QApplication::palette().color(QPalette::Button);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // A column with a shown function builds its text from any fields of the same row, read through
    // FieldAt. The flags below never make such a column editable.
    if (column.shown) {
      return column.shown([&](std::string_view field) -> const Value& { return FieldAt(index.row(), field); });
    }
    const Value& value = ValueAt(index);
    const std::string format = grid_.DataSet()->DisplayFormat(column.field);
    // Only the display role of an integer in a ",0" field is grouped by the current locale;
    // 1234567 shows as "1,234,567" under an English locale. The edit role keeps the plain digits
    // for the editor.
    if (role == Qt::DisplayRole && format == ",0" && value.IsInteger()) {
      return QLocale().toString(static_cast<qlonglong>(value.AsInteger()));
    }
    return ToQString(value);
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn& column = Column(index.column());
    // A cell is editable only when the grid, the column and the column's plain field all allow it.
    if (!grid_.ReadOnly() && !column.readOnly && !column.shown) flags |= Qt::ItemIsEditable;
    return flags;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    Dataset* dataset = grid_.DataSet();
    if (role != Qt::EditRole || dataset == nullptr || !dataset->Active()) return false;
    bool written = false;
    RunGuarded([&] {
      // Only in browse state, and only for a stored row, does the dataset first move to the edited
      // row. In edit or insert state the write goes to the dataset's current record.
      if (static_cast<std::size_t>(index.row()) < dataset->RecordCount() && dataset->State() == DatasetState::Browse) {
        dataset->MoveTo(static_cast<std::size_t>(index.row()));
      }
      if (dataset->State() == DatasetState::Browse) dataset->Edit();
      const QString text = value.toString();
      // An emptied cell is stored as null; anything else is stored as text.
      dataset->SetFieldValue(Column(index.column()).field, text.isEmpty() ? Value() : Value(text.toStdString()));
      written = true;
    });
    // False when the dataset raised an error, which RunGuarded has already shown.
    return written;
  }

  void Reset() {
    // An empty reset makes the view read every row and column again.
    beginResetModel();
    endResetModel();
  }

  // Repaints every column of one row.
  void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount({}) - 1)); }

 private:
  const GridColumn& Column(int column) const { return grid_.Columns().at(static_cast<std::size_t>(column)); }

  const Value& ValueAt(const QModelIndex& index) const { return FieldAt(index.row(), Column(index.column()).field); }

  // The insert row, and the current record while editing, come from the field buffer
  // (FieldByName), so unsaved edits show. Other rows come from the stored values by row and field
  // index.
  const Value& FieldAt(int shownRow, std::string_view field) const {
    const Dataset* dataset = grid_.DataSet();
    if (!dataset->FindField(field)) return kNull;
    const auto row = static_cast<std::size_t>(shownRow);
    // The record being inserted is the row after the stored ones.
    if (row >= dataset->RecordCount() || (dataset->State() == DatasetState::Edit && row == dataset->RecNo())) {
      return dataset->FieldByName(field);
    }
    return dataset->ValueAt(row, dataset->FieldIndex(field));
  }

  GridBinding& grid_;
};

// ---- DataSource ----

DataSource::DataSource(Dataset* dataset, QObject* parent) : QObject(parent), dataSet_(dataset) {}

void DataSource::SetDataSet(Dataset* dataset) {
  // Setting the same dataset again emits nothing. The signal carries the previous dataset, while
  // the bindings read the new one from the source.
  if (dataset == dataSet_) return;
  Dataset* previous = dataSet_;
  dataSet_ = dataset;
  emit DataSetChanged(previous);
}

// ---- DataBinding ----

DataBinding::DataBinding(QWidget& control, DataSource* source) : QObject(&control), control_(control), source_(source) {
  // With no source the binding observes nothing and DataSet stays null.
  if (source == nullptr) return;
  connect(source, &DataSource::DataSetChanged, this, [this](Dataset*) {
    // On a switch, observation moves to the new dataset and the subclass redraws from it.
    Attach();
    Rebind();
  });
  // A data source may end before its controls (both belong to the window).
  connect(source, &QObject::destroyed, this, [this] {
    // Letting go here and clearing attached_ leaves the destructor nothing to remove.
    if (attached_ != nullptr) attached_->RemoveObserver(*this);
    attached_ = nullptr;
  });
  Attach();
}

DataBinding::~DataBinding() {
  // Removes the observer so that the dataset no longer notifies a binding being destroyed.
  if (attached_ != nullptr) attached_->RemoveObserver(*this);
}

Dataset* DataBinding::DataSet() const { return source_ == nullptr ? nullptr : source_->DataSet(); }

bool DataBinding::Holds(const QWidget* widget) const {
  // True for the bound control itself or any widget inside it.
  return widget != nullptr && (widget == &control_ || control_.isAncestorOf(widget));
}

void DataBinding::Attach() {
  // The old dataset is left before the new one is joined, so the binding observes at most one
  // dataset; a null dataset leaves it observing none.
  if (attached_ != nullptr) attached_->RemoveObserver(*this);
  attached_ = DataSet();
  if (attached_ != nullptr) attached_->AddObserver(*this);
}

// ---- FieldBinding ----

FieldBinding::FieldBinding(QWidget& control, DataSource* source, std::string field)
    : DataBinding(control, source), field_(std::move(field)) {}

void FieldBinding::DatasetChanged(const Dataset&, DatasetEvent event, std::string_view field) {
  // A change to another field of the record is ignored; every other event (moves, state and data
  // changes) redraws this field.
  if (event == DatasetEvent::FieldChanged && field != field_) return;
  Refresh();
}

void FieldBinding::Refresh() {
  // busy_ prevents re-entry. Showing a value makes the widget emit its change signal, which calls
  // WriteField; with busy_ set that write is dropped, so a redraw never writes back. The flag is
  // cleared on both the normal and the error path.
  if (busy_) return;
  busy_ = true;
  try {
    const Dataset* dataset = DataSet();
    ShowField(dataset, CurrentValue(dataset, field_));
  } catch (...) {
    busy_ = false;
    throw;
  }
  busy_ = false;
}

void FieldBinding::WriteField(Value value) {
  // Dropped during a redraw or another write. Setting the field notifies this binding too, and
  // busy_ drops that Refresh, so the widget is not rewritten in the middle of the user's edit.
  if (busy_) return;
  Dataset* dataset = DataSet();
  if (dataset == nullptr || !dataset->Active() || readOnly_) {
    // A write that cannot be stored is undone on screen.
    Refresh();  // the widget goes back to what the dataset holds
    return;
  }
  busy_ = true;
  try {
    // Browse state is switched to edit first; insert and edit state are written into directly.
    if (dataset->State() == DatasetState::Browse) dataset->Edit();
    dataset->SetFieldValue(field_, std::move(value));
  } catch (...) {
    busy_ = false;
    // busy_ is cleared before this Refresh, so the widget really returns to the stored value
    // before the error goes on to RunGuarded.
    Refresh();
    throw;
  }
  busy_ = false;
}

// ---- the widgets ----

QString ToInputMask(std::string_view editMask) {
  // The pattern ends at the first semicolon. The blank character follows the last semicolon, but
  // only when there are at least two; otherwise it stays a space. "000;1;_" gives "999;_" and
  // "000;1" gives "999; ". The middle field is not read.
  const std::string_view pattern = editMask.substr(0, editMask.find(';'));
  QString blank = QStringLiteral(" ");
  const std::size_t last = editMask.rfind(';');
  if (last != std::string_view::npos && last + 1 < editMask.size() && editMask.find(';') != last) {
    blank = QString(QLatin1Char(editMask[last + 1]));
  }
  QString mask;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    switch (c) {
      case '9':
        mask += QLatin1Char('0');
        break;  // an optional digit
      case '0':
        mask += QLatin1Char('9');
        break;  // a required digit
      case '#':
        mask += QLatin1Char('#');
        break;
      case 'L':
        mask += QLatin1Char('A');
        break;
      case 'l':
        mask += QLatin1Char('a');
        break;
      case 'A':
        mask += QLatin1Char('N');
        break;
      case 'a':
        mask += QLatin1Char('n');
        break;
      case 'C':
        mask += QLatin1Char('X');
        break;
      case 'c':
        mask += QLatin1Char('x');
        break;
      case '>':
      case '<':
        mask += QLatin1Char(c);
        break;
      case '!':
        break;  // trimming blanks has no counterpart
      case '\\':
        // A backslash copies the next character as a Qt escape; a backslash at the very end is
        // dropped.
        if (i + 1 < pattern.size()) mask += QLatin1Char('\\') + QString(QLatin1Char(pattern[++i]));
        break;
      default:
        // Any other character is a literal. One that Qt reads as a mask code is escaped, so a
        // literal N becomes \N.
        if (IsInputMaskMeta(c)) mask += QLatin1Char('\\');
        mask += QLatin1Char(c);
    }
  }
  // An empty pattern gives an empty mask, which removes any mask from the edit.
  return mask.isEmpty() ? mask : mask + QLatin1Char(';') + blank;
}

LineEditBinding::LineEditBinding(QLineEdit& edit, DataSource* source, std::string field)
    : FieldBinding(edit, source, std::move(field)), edit_(edit) {
  // Typed text is written back, with an empty text stored as null. Text set by a redraw comes here
  // too and is dropped by busy_.
  connect(&edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    RunGuarded([&] { WriteField(text.isEmpty() ? Value() : Value(text.toStdString())); });
  });
  Refresh();
}

void LineEditBinding::ShowField(const Dataset* dataset, const Value& value) {
  const bool open = dataset != nullptr && dataset->Active() && dataset->FindField(FieldName());
  // The mask is set before the text because applying a mask reformats the edit's text, which
  // setText then replaces. Each is set only when it differs from what the edit holds.
  const QString mask = open ? ToInputMask(dataset->EditMask(FieldName())) : QString();
  if (edit_.inputMask() != mask) edit_.setInputMask(mask);
  const QString text = shown_ ? shown_(ToQString(value)) : ToQString(value);
  if (edit_.text() != text) edit_.setText(text);
}

void LineEditBinding::SetShown(std::function<QString(const QString&)> shown) {
  shown_ = std::move(shown);
  // Redraws at once so that the new display form applies to the current value.
  Refresh();
}

CheckBoxBinding::CheckBoxBinding(QCheckBox& box, DataSource* source, std::string field)
    : FieldBinding(box, source, std::move(field)), box_(box) {
  connect(&box_, &QCheckBox::toggled, this, [this](bool checked) { RunGuarded([&] { WriteField(Value(checked)); }); });
  Refresh();
}

void CheckBoxBinding::ShowField(const Dataset*, const Value& value) {
  bool checked = false;
  try {
    // Null, and a text that fails conversion, both show unchecked.
    checked = !value.IsNull() && value.AsBoolean();
  } catch (const ConvertError&) {
    // A text that is no number shows unchecked.
  }
  box_.setChecked(checked);
}

SpinBoxBinding::SpinBoxBinding(QSpinBox& box, DataSource* source, std::string field)
    : FieldBinding(box, source, std::move(field)), box_(box) {
  connect(&box_, &QSpinBox::valueChanged, this,
          [this](int value) { RunGuarded([&] { WriteField(Value(static_cast<std::int64_t>(value))); }); });
  Refresh();
}

void SpinBoxBinding::ShowField(const Dataset*, const Value& value) {
  // The value is clamped into the box's range: with a range of 0..99, a stored 150 shows 99, and
  // null shows the minimum. The clamped value is not written back, because busy_ drops the
  // valueChanged write.
  int shown = box_.minimum();
  try {
    if (!value.IsNull())
      shown = static_cast<int>(std::clamp<std::int64_t>(value.AsInteger(), box_.minimum(), box_.maximum()));
  } catch (const ConvertError&) {
    // A text that is no number shows the minimum.
  }
  box_.setValue(shown);
}

// Box i stands for bit i of an integer field.
CheckBoxMaskBinding::CheckBoxMaskBinding(QWidget& control, std::vector<QCheckBox*> boxes, DataSource* source,
                                         std::string field)
    : FieldBinding(control, source, std::move(field)), boxes_(std::move(boxes)) {
  for (QCheckBox* box : boxes_) {
    connect(box, &QCheckBox::toggled, this, [this] { RunGuarded([&] { WriteField(Value(Mask())); }); });
  }
  Refresh();
}

std::int64_t CheckBoxMaskBinding::Mask() const {
  // Starts from the last value shown, so bits without a box keep what the field held. With 13
  // (binary 1101) and two boxes, unchecking box 0 writes 12.
  std::int64_t mask = shown_;
  for (std::size_t bit = 0; bit < boxes_.size(); ++bit) {
    const std::int64_t flag = std::int64_t{1} << bit;
    mask = boxes_[bit]->isChecked() ? (mask | flag) : (mask & ~flag);
  }
  return mask;
}

void CheckBoxMaskBinding::ShowField(const Dataset*, const Value& value) {
  shown_ = 0;
  try {
    if (!value.IsNull()) shown_ = value.AsInteger();
  } catch (const ConvertError&) {
    // A text that is no number shows no box checked.
  }
  // Each setChecked fires toggled before the later boxes are set; busy_ keeps those signals from
  // writing a half-updated mask.
  for (std::size_t bit = 0; bit < boxes_.size(); ++bit) boxes_[bit]->setChecked((shown_ >> bit) & 1);
}

ComboBoxBinding::ComboBoxBinding(QComboBox& box, DataSource* source, std::string field)
    : FieldBinding(box, source, std::move(field)), box_(box) {
  // `activated` comes from the user's choice only, by the mouse, the keys or the wheel.
  connect(&box_, &QComboBox::activated, this, [this](int index) {
    // Item data holds the values as text; ParsedValue stores a numeric one as a number.
    RunGuarded([&] { WriteField(index < 0 ? Value() : ParsedValue(box_.itemData(index).toString())); });
  });
  Refresh();
}

void ComboBoxBinding::ShowField(const Dataset*, const Value& value) {
  // findData compares item data with the value as text. A value that matches no item gives -1, an
  // empty selection, just as null does.
  box_.setCurrentIndex(value.IsNull() ? -1 : box_.findData(ToQString(value)));
}

RadioGroupBinding::RadioGroupBinding(RadioGroup& group, DataSource* source, std::string field)
    : FieldBinding(group, source, std::move(field)), group_(group) {
  connect(&group_, &RadioGroup::Changed, this, [this](int index) {
    RunGuarded([&] { WriteField(index < 0 ? Value() : ParsedValue(group_.Item(index).value)); });
  });
  Refresh();
}

void RadioGroupBinding::ShowField(const Dataset*, const Value& value) {
  // Null passes -1 to clear the choice.
  group_.SetItemIndex(value.IsNull() ? -1 : group_.IndexOfValue(ToQString(value)));
}

// A second observer, on the list dataset, lets the binding watch two datasets at once. Data and
// state changes rebuild the items; moves and field edits in the list are ignored.
class LookupComboBinding::ListObserver final : public DatasetObserver {
 public:
  explicit ListObserver(LookupComboBinding& owner) : owner_(owner) {}
  void DatasetChanged(const Dataset&, DatasetEvent event, std::string_view) override {
    if (event == DatasetEvent::DataChanged || event == DatasetEvent::StateChanged) owner_.FillList();
  }

 private:
  LookupComboBinding& owner_;
};

LookupComboBinding::LookupComboBinding(QComboBox& box, DataSource* source, std::string field, DataSource& listSource,
                                       std::string keyField, std::string listField)
    : FieldBinding(box, source, std::move(field)),
      box_(box),
      listSource_(&listSource),
      keyField_(std::move(keyField)),
      listField_(std::move(listField)),
      listObserver_(std::make_unique<ListObserver>(*this)) {
  // The list dataset is followed like the field's own dataset: rebuilt on a switch and released
  // when its source is destroyed.
  AttachList();
  connect(&listSource, &DataSource::DataSetChanged, this, [this](Dataset*) {
    AttachList();
    FillList();
  });
  connect(&listSource, &QObject::destroyed, this, [this] {
    if (listAttached_ != nullptr) listAttached_->RemoveObserver(*listObserver_);
    listAttached_ = nullptr;
  });
  connect(&box_, &QComboBox::activated, this, [this](int index) {
    RunGuarded([&] { WriteField(index < 0 ? Value() : ParsedValue(box_.itemData(index).toString())); });
  });
  FillList();
}

LookupComboBinding::~LookupComboBinding() {
  if (listAttached_ != nullptr) listAttached_->RemoveObserver(*listObserver_);
}

void LookupComboBinding::AttachList() {
  if (listAttached_ != nullptr) listAttached_->RemoveObserver(*listObserver_);
  listAttached_ = ListDataSet();
  if (listAttached_ != nullptr) listAttached_->AddObserver(*listObserver_);
}

void LookupComboBinding::FillList() {
  // Signals are blocked while the items are rebuilt. Each list record becomes an item that shows
  // the list field and carries the key field, as text, as its data. An inactive list or a missing
  // field leaves the box empty.
  const QSignalBlocker block(box_);
  box_.clear();
  const Dataset* list = ListDataSet();
  if (list != nullptr && list->Active() && list->FindField(keyField_) && list->FindField(listField_)) {
    const std::size_t key = list->FieldIndex(keyField_);
    const std::size_t shown = list->FieldIndex(listField_);
    for (std::size_t row = 0; row < list->RecordCount(); ++row) {
      box_.addItem(ToQString(list->ValueAt(row, shown)), ToQString(list->ValueAt(row, key)));
    }
  }
  // Clearing lost the selection, so the current value is selected again from the new items.
  Refresh();
}

void LookupComboBinding::ShowField(const Dataset*, const Value& value) {
  // With signals blocked, nothing connected to the box hears this redraw.
  const QSignalBlocker block(box_);
  box_.setCurrentIndex(value.IsNull() ? -1 : box_.findData(ToQString(value)));
}

// ---- GridBinding ----

GridBinding::GridBinding(QTableView& view, DataSource* source, std::vector<GridColumn> columns, bool lookupGrid)
    : DataBinding(view, source),
      view_(view),
      columns_(std::move(columns)),
      lookupGrid_(lookupGrid),
      model_(new DatasetTableModel(*this, this)) {
  // The model is a child of this binding, and rows are selected whole, one at a time.
  view_.setModel(model_);
  view_.setSelectionBehavior(QAbstractItemView::SelectRows);
  view_.setSelectionMode(QAbstractItemView::SingleSelection);
  HideColumns();
  connect(view_.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            Dataset* dataset = DataSet();
            // A row the user moves to becomes the current record. moving_ silences this while
            // ShowCurrentRow moves the view itself, and the insert row past the stored ones moves
            // nothing.
            if (moving_ || dataset == nullptr || !dataset->Active() || !current.isValid()) return;
            const auto row = static_cast<std::size_t>(current.row());
            if (row < dataset->RecordCount() && row != dataset->RecNo()) RunGuarded([&] { dataset->MoveTo(row); });
          });
  Rebind();
}

void GridBinding::SetColumns(std::vector<GridColumn> columns) {
  columns_ = std::move(columns);
  // The hidden flags are set after the reset, which makes the view read the new columns.
  Rebind();
  HideColumns();
}

void GridBinding::HideColumns() {
  for (std::size_t i = 0; i < columns_.size(); ++i) view_.setColumnHidden(static_cast<int>(i), !columns_[i].visible);
}

void GridBinding::SetReadOnly(bool readOnly) {
  // The flag also removes the editable flag from every cell in the model. Editing starts by double
  // click, the edit key or typing.
  readOnly_ = readOnly;
  view_.setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                 : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed);
}

int GridBinding::SelectedColumn() const {
  const QModelIndex current = view_.currentIndex();
  // Column 0 when the view has no current cell.
  return current.isValid() ? current.column() : 0;
}

void GridBinding::SetSelectedColumn(int column) {
  const QModelIndex current = view_.currentIndex();
  // Keeps the current row, or uses row 0 when there is none.
  const int row = current.isValid() ? current.row() : 0;
  view_.setCurrentIndex(model_->index(row, column));
}

bool GridBinding::Stops(int column) const {
  const GridColumn& c = columns_[static_cast<std::size_t>(column)];
  // Whether ColumnWalk stops at the column: a lookup grid skips read-only and hidden columns,
  // other grids skip only read-only ones.
  return lookupGrid_ ? !c.readOnly && c.visible : !c.readOnly;
}

// Moves to the next column that Stops accepts, wrapping to column 0 of the next record. Passing
// the last record, an empty dataset or the insert row appends a record. With A read-only, B and C,
// and C selected on the last record: the walk wraps to A and appends, then skips A and selects B.
void GridBinding::ColumnWalk() {
  Dataset* dataset = DataSet();
  const int count = static_cast<int>(columns_.size());
  if (dataset == nullptr || !dataset->Active() || count == 0) return;
  bool stoppable = false;
  for (int i = 0; i < count; ++i) stoppable = stoppable || Stops(i);
  // With no stopping column the loop below would never end.
  if (!stoppable) return;
  int column = SelectedColumn();
  do {
    column = (column + 1) % count;
    if (column == 0) {
      const bool atEnd = dataset->IsEmpty() || dataset->State() == DatasetState::Insert ||
                         dataset->RecNo() + 1 >= dataset->RecordCount();
      if (atEnd) {
        dataset->Append();
      } else {
        dataset->Next();
      }
    }
  } while (!Stops(column));
  SetSelectedColumn(column);
}

void GridBinding::DatasetChanged(const Dataset& dataset, DatasetEvent event, std::string_view) {
  // A field change repaints only the affected row: the insert row while inserting, otherwise the
  // current record.
  if (event == DatasetEvent::FieldChanged) {
    model_->RowChanged(dataset.State() == DatasetState::Insert ? static_cast<int>(dataset.RecordCount())
                                                               : static_cast<int>(dataset.RecNo()));
    return;
  }
  // A move keeps the model and only moves the view's current cell; any other event resets the
  // model first.
  if (event != DatasetEvent::RowMoved) model_->Reset();
  ShowCurrentRow();
}

void GridBinding::Rebind() {
  model_->Reset();
  ShowCurrentRow();
}

void GridBinding::ShowCurrentRow() {
  const Dataset* dataset = DataSet();
  // Nothing to select when the model has no rows, such as an empty dataset that is not inserting.
  if (dataset == nullptr || !dataset->Active() || model_->rowCount({}) == 0) return;
  const int row = dataset->State() == DatasetState::Insert ? static_cast<int>(dataset->RecordCount())
                                                           : static_cast<int>(dataset->RecNo());
  // moving_ keeps the resulting currentRowChanged from moving the dataset back. The previous
  // column is kept, clamped into range, so a shorter column list does not select past its end.
  moving_ = true;
  view_.setCurrentIndex(model_->index(row, std::clamp(SelectedColumn(), 0, model_->columnCount({}) - 1)));
  moving_ = false;
}

}  // namespace zorvat
