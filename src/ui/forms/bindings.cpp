/*
 * Connects Qt widgets to fields of a Dataset through a DataSource, whose dataset can be switched
 * at run time. Each binding observes its source's current dataset, registering again when the
 * source switches and dropping out when the source is destroyed. Dataset events make the binding
 * redraw, and user input is written into the current record, putting a browsing dataset into edit
 * first. Field bindings use FBusy so that a widget's change signal does not write back what was
 * just shown. GridBinding shows all records through DatasetTableModel and keeps the view's current
 * row and the dataset's record in step in both directions.
 */
#include "ui/forms/bindings.h"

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
#include "ui/forms/application.h"
#include "ui/forms/radio_group.h"

namespace zorvat {
namespace {

// Shared null value returned by reference wherever no field or record is available, so the
// reference stays valid after return.
const Value kNull;

QString ToQString(const Value& value) { return QString::fromStdString(value.AsString()); }

// A field of the current record, or null when the dataset shows none.
const Value& CurrentValue(const Dataset* dataset, const std::string& field) {
  if (dataset == nullptr || !dataset->Active() || !dataset->FindField(field)) return kNull;
  return dataset->FieldByName(field);
}

// Item values that are numbers are stored as numbers.
Value ParsedValue(const QString& text) {
  bool ok = false;
  const qlonglong number = text.toLongLong(&ok);
  // Only a text that reads back unchanged becomes a number: "42" is stored as 42, while "042" or
  // "+5" fail the round trip and stay text.
  if (ok && QString::number(number) == text) return Value(static_cast<std::int64_t>(number));
  return Value(text.toStdString());
}

bool IsInputMaskMeta(char c) {
  // Characters that have a meaning in a Qt input mask; a literal one of these must be escaped with
  // a backslash.
  return std::string_view("AaNnXx90Dd#HhBb><!;[]{}\\").find(c) != std::string_view::npos;
}

}  // namespace

// ---- the rows of a dataset as a table model ----

class DatasetTableModel final : public QAbstractTableModel {
 public:
  DatasetTableModel(GridBinding& grid, QObject* parent) : QAbstractTableModel(parent), FGrid(grid) {}

  int rowCount(const QModelIndex& parent) const override {
    const Dataset* dataset = FGrid.DataSet();
    if (parent.isValid() || dataset == nullptr || !dataset->Active()) return 0;
    const int stored = static_cast<int>(dataset->RecordCount());
    // While a record is being inserted, it is shown as one extra row after the stored ones, so 5
    // stored records give 6 rows.
    return dataset->State() == DatasetState::Insert ? stored + 1 : stored;
  }

  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(FGrid.Columns().size());
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return Column(section).title;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const GridColumn& column = Column(index.column());
    // In a lookup grid, read-only columns are shaded with the Button colour of the application
    // palette.
    if (role == Qt::BackgroundRole && FGrid.IsLookupGrid() && column.readOnly) {
      return QApplication::palette().color(QPalette::Button);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (column.shown) {
      // A computed column gets its text from its shown callback, which can read any field of the
      // same row through FieldAt, not only its own field.
      return column.shown([&](std::string_view field) -> const Value& { return FieldAt(index.row(), field); });
    }
    const Value& value = ValueAt(index);
    const std::string format = FGrid.DataSet()->DisplayFormat(column.field);
    // The ',0' display format groups digits with the current locale, for example 1234567 as
    // 1,234,567. Only the display role is grouped, so editing starts from the plain number.
    if (role == Qt::DisplayRole && format == ",0" && value.IsInteger()) {
      return QLocale().toString(static_cast<qlonglong>(value.AsInteger()));
    }
    return ToQString(value);
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn& column = Column(index.column());
    // A cell is editable only when neither the grid nor the column is read-only and the column is
    // not computed.
    if (!FGrid.ReadOnly() && !column.readOnly && !column.shown) flags |= Qt::ItemIsEditable;
    return flags;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    Dataset* dataset = FGrid.DataSet();
    if (role != Qt::EditRole || dataset == nullptr || !dataset->Active()) return false;
    bool written = false;
    RunGuarded([&] {
      // A stored row becomes the current record only while the dataset is browsing. During edit or
      // insert the cursor stays where it is, and the value goes to the pending record.
      if (static_cast<std::size_t>(index.row()) < dataset->RecordCount() && dataset->State() == DatasetState::Browse) {
        dataset->MoveTo(static_cast<std::size_t>(index.row()));
      }
      if (dataset->State() == DatasetState::Browse) dataset->Edit();
      const QString text = value.toString();
      // Every edit writes text, and an empty cell becomes null. written turns true only once
      // SetFieldValue has returned.
      dataset->SetFieldValue(Column(index.column()).field, text.isEmpty() ? Value() : Value(text.toStdString()));
      written = true;
    });
    return written;
  }

  void Reset() {
    // An empty reset makes views drop and re-query every row and column; it is used when the
    // count, order or columns may have changed.
    beginResetModel();
    endResetModel();
  }

  // Repaints one row across all columns without a full reset, which would clear the view's
  // selection.
  void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount({}) - 1)); }

 private:
  const GridColumn& Column(int column) const { return FGrid.Columns().at(static_cast<std::size_t>(column)); }

  const Value& ValueAt(const QModelIndex& index) const { return FieldAt(index.row(), Column(index.column()).field); }

  const Value& FieldAt(int shownRow, std::string_view field) const {
    const Dataset* dataset = FGrid.DataSet();
    // Unknown fields read as null rather than failing.
    if (!dataset->FindField(field)) return kNull;
    const auto row = static_cast<std::size_t>(shownRow);
    // The record being inserted is the row after the stored ones.
    if (row >= dataset->RecordCount() || (dataset->State() == DatasetState::Edit && row == dataset->RecNo())) {
      // Both the inserted row and the row in edit read the current record, so values not yet
      // posted show in the grid; other rows read stored values.
      return dataset->FieldByName(field);
    }
    return dataset->ValueAt(row, dataset->FieldIndex(field));
  }

  GridBinding& FGrid;
};

// ---- DataSource ----

DataSource::DataSource(Dataset* dataset, QObject* parent) : QObject(parent), FDataSet(dataset) {}

void DataSource::SetDataSet(Dataset* dataset) {
  // Setting the same dataset again emits nothing, so bindings are not rebound for no change.
  if (dataset == FDataSet) return;
  Dataset* previous = FDataSet;
  FDataSet = dataset;
  // Listeners get the previous dataset; the bindings ignore it and read DataSet() again.
  emit DataSetChanged(previous);
}

// ---- DataBinding ----

DataBinding::DataBinding(QWidget& control, DataSource* source) : QObject(&control), FControl(control), FSource(source) {
  // The binding is parented to the control, so it is deleted with its widget. A null source leaves
  // it with no dataset, and DataSet() then returns null.
  if (source == nullptr) return;
  connect(source, &DataSource::DataSetChanged, this, [this](Dataset*) {
    // The observer registration moves to the new dataset before the widget redraws from it.
    Attach();
    Rebind();
  });
  // A data source may end before its controls (both belong to the window).
  connect(source, &QObject::destroyed, this, [this] {
    if (FAttached != nullptr) FAttached->RemoveObserver(*this);
    FAttached = nullptr;
  });
  // Only registers; each derived binding draws its first value once it is fully constructed.
  Attach();
}

DataBinding::~DataBinding() {
  if (FAttached != nullptr) FAttached->RemoveObserver(*this);
}

Dataset* DataBinding::DataSet() const { return FSource == nullptr ? nullptr : FSource->DataSet(); }

bool DataBinding::Holds(const QWidget* widget) const {
  // True for the bound control and any widget nested in it; a null widget is never held.
  return widget != nullptr && (widget == &FControl || FControl.isAncestorOf(widget));
}

void DataBinding::Attach() {
  // Keeps a single registration: the old dataset is released before the new one, possibly the
  // same, is added.
  if (FAttached != nullptr) FAttached->RemoveObserver(*this);
  FAttached = DataSet();
  if (FAttached != nullptr) FAttached->AddObserver(*this);
}

// ---- FieldBinding ----

FieldBinding::FieldBinding(QWidget& control, DataSource* source, std::string field)
    : DataBinding(control, source), FField(std::move(field)) {}

void FieldBinding::DatasetChanged(const Dataset&, DatasetEvent event, std::string_view field) {
  // FieldChanged events for other fields are ignored; every other event redraws.
  if (event == DatasetEvent::FieldChanged && field != FField) return;
  Refresh();
}

void FieldBinding::Refresh() {
  // FBusy breaks the loop both ways. Showing a value fires the widget's change signal, and its
  // WriteField returns at once. Writing a value fires FieldChanged, and its Refresh returns at
  // once, so the widget keeps what the user typed.
  if (FBusy) return;
  FBusy = true;
  try {
    const Dataset* dataset = DataSet();
    ShowField(dataset, CurrentValue(dataset, FField));
  } catch (...) {
    // The flag is cleared before rethrowing, so one failure does not leave the binding ignoring
    // later events.
    FBusy = false;
    throw;
  }
  FBusy = false;
}

void FieldBinding::WriteField(Value value) {
  if (FBusy) return;
  Dataset* dataset = DataSet();
  if (dataset == nullptr || !dataset->Active() || FReadOnly) {
    Refresh();  // the widget goes back to what the dataset holds
    return;
  }
  FBusy = true;
  try {
    // A browsing dataset is put into edit first; during insert or edit the value goes straight to
    // the pending record.
    if (dataset->State() == DatasetState::Browse) dataset->Edit();
    dataset->SetFieldValue(FField, std::move(value));
  } catch (...) {
    FBusy = false;
    // After a failed write, the widget is redrawn from the dataset, which undoes the rejected
    // input.
    Refresh();
    throw;
  }
  FBusy = false;
}

// ---- the widgets ----

QString ToInputMask(std::string_view editMask) {
  // Converts an edit mask of the form pattern;flag;blank into a Qt input mask. Only the text
  // before the first ';' is the pattern.
  const std::string_view pattern = editMask.substr(0, editMask.find(';'));
  QString blank = QStringLiteral(" ");
  const std::size_t last = editMask.rfind(';');
  // The blank character is taken only when there are two separators and a character follows the
  // last one: "000-00;1;_" gives '_', while "000-00;1" keeps the space.
  if (last != std::string_view::npos && last + 1 < editMask.size() && editMask.find(';') != last) {
    blank = QString(QLatin1Char(editMask[last + 1]));
  }
  QString mask;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    switch (c) {
      case '9': mask += QLatin1Char('0'); break;  // an optional digit
      case '0': mask += QLatin1Char('9'); break;  // a required digit
      case '#': mask += QLatin1Char('#'); break;
      case 'L': mask += QLatin1Char('A'); break;
      case 'l': mask += QLatin1Char('a'); break;
      case 'A': mask += QLatin1Char('N'); break;
      case 'a': mask += QLatin1Char('n'); break;
      case 'C': mask += QLatin1Char('X'); break;
      case 'c': mask += QLatin1Char('x'); break;
      case '>':
      case '<': mask += QLatin1Char(c); break;
      case '!': break;  // trimming blanks has no counterpart
      case '\\':
        // A backslash copies the next character as an escaped literal; a lone backslash at the end
        // is dropped.
        if (i + 1 < pattern.size()) mask += QLatin1Char('\\') + QString(QLatin1Char(pattern[++i]));
        break;
      default:
        // Any other character is a literal. One that Qt would read as a mask code, such as D, gets
        // a backslash in front.
        if (IsInputMaskMeta(c)) mask += QLatin1Char('\\');
        mask += QLatin1Char(c);
    }
  }
  // For example, "000-00;1;_" becomes "999-99;_". An empty pattern gives an empty mask, which
  // turns masking off.
  return mask.isEmpty() ? mask : mask + QLatin1Char(';') + blank;
}

LineEditBinding::LineEditBinding(QLineEdit& edit, DataSource* source, std::string field)
    : FieldBinding(edit, source, std::move(field)), FEdit(edit) {
  connect(&FEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    // An emptied edit writes null, not an empty string.
    RunGuarded([&] { WriteField(text.isEmpty() ? Value() : Value(text.toStdString())); });
  });
  // The first draw happens here and not in the base constructors, because ShowField is virtual and
  // FEdit only exists once this constructor has run.
  Refresh();
}

void LineEditBinding::ShowField(const Dataset* dataset, const Value& value) {
  const bool open = dataset != nullptr && dataset->Active() && dataset->FindField(FieldName());
  const QString mask = open ? ToInputMask(dataset->EditMask(FieldName())) : QString();
  // Mask and text are set only when they differ, so the edit and its cursor are not reset on every
  // dataset event.
  if (FEdit.inputMask() != mask) FEdit.setInputMask(mask);
  // When FShown is set, it turns the stored text into the displayed text.
  const QString text = FShown ? FShown(ToQString(value)) : ToQString(value);
  if (FEdit.text() != text) FEdit.setText(text);
}

void LineEditBinding::SetShown(std::function<QString(const QString&)> shown) {
  FShown = std::move(shown);
  // Redraws at once, so the new display applies without waiting for a dataset event.
  Refresh();
}

CheckBoxBinding::CheckBoxBinding(QCheckBox& box, DataSource* source, std::string field)
    : FieldBinding(box, source, std::move(field)), FBox(box) {
  connect(&FBox, &QCheckBox::toggled, this, [this](bool checked) {
    RunGuarded([&] { WriteField(Value(checked)); });
  });
  Refresh();
}

void CheckBoxBinding::ShowField(const Dataset*, const Value& value) {
  bool checked = false;
  try {
    // Null shows unchecked; AsBoolean may throw ConvertError, which is caught below.
    checked = !value.IsNull() && value.AsBoolean();
  } catch (const ConvertError&) {
    // A text that is no number shows unchecked.
  }
  FBox.setChecked(checked);
}

SpinBoxBinding::SpinBoxBinding(QSpinBox& box, DataSource* source, std::string field)
    : FieldBinding(box, source, std::move(field)), FBox(box) {
  connect(&FBox, &QSpinBox::valueChanged, this, [this](int value) {
    RunGuarded([&] { WriteField(Value(static_cast<std::int64_t>(value))); });
  });
  Refresh();
}

void SpinBoxBinding::ShowField(const Dataset*, const Value& value) {
  int shown = FBox.minimum();
  try {
    // Out-of-range values are clamped for display only, for example 500 with a maximum of 100
    // shows 100. The valueChanged this causes arrives while FBusy is set, so the dataset keeps
    // 500.
    if (!value.IsNull()) shown = static_cast<int>(std::clamp<std::int64_t>(value.AsInteger(), FBox.minimum(), FBox.maximum()));
  } catch (const ConvertError&) {
    // A text that is no number shows the minimum.
  }
  FBox.setValue(shown);
}

CheckBoxMaskBinding::CheckBoxMaskBinding(QWidget& control, std::vector<QCheckBox*> boxes, DataSource* source,
                                         std::string field)
    : FieldBinding(control, source, std::move(field)), FBoxes(std::move(boxes)) {
  for (QCheckBox* box : FBoxes) {
    connect(box, &QCheckBox::toggled, this, [this] { RunGuarded([&] { WriteField(Value(Mask())); }); });
  }
  Refresh();
}

std::int64_t CheckBoxMaskBinding::Mask() const {
  // Starts from the last shown value so that bits beyond the boxes are kept: with 12 stored and
  // two boxes, checking box 0 writes 13, and bits 2 and 3 stay set.
  std::int64_t mask = FShown;
  for (std::size_t bit = 0; bit < FBoxes.size(); ++bit) {
    const std::int64_t flag = std::int64_t{1} << bit;
    mask = FBoxes[bit]->isChecked() ? (mask | flag) : (mask & ~flag);
  }
  return mask;
}

void CheckBoxMaskBinding::ShowField(const Dataset*, const Value& value) {
  FShown = 0;
  try {
    if (!value.IsNull()) FShown = value.AsInteger();
  } catch (const ConvertError&) {
    // A text that is no number shows no box checked.
  }
  // Box i shows bit i of the stored value.
  for (std::size_t bit = 0; bit < FBoxes.size(); ++bit) FBoxes[bit]->setChecked((FShown >> bit) & 1);
}

ComboBoxBinding::ComboBoxBinding(QComboBox& box, DataSource* source, std::string field)
    : FieldBinding(box, source, std::move(field)), FBox(box) {
  // `activated` comes from the user's choice only, by the mouse, the keys or the wheel.
  connect(&FBox, &QComboBox::activated, this, [this](int index) {
    // Items carry their value as text in the item data. ParsedValue turns it back into a number
    // where it is one, and a cleared choice (-1) writes null.
    RunGuarded([&] { WriteField(index < 0 ? Value() : ParsedValue(FBox.itemData(index).toString())); });
  });
  Refresh();
}

void ComboBoxBinding::ShowField(const Dataset*, const Value& value) {
  // A value with no matching item leaves no item selected.
  FBox.setCurrentIndex(value.IsNull() ? -1 : FBox.findData(ToQString(value)));
}

RadioGroupBinding::RadioGroupBinding(TRadioGroup& group, DataSource* source, std::string field)
    : FieldBinding(group, source, std::move(field)), FGroup(group) {
  connect(&FGroup, &TRadioGroup::Changed, this, [this](int index) {
    RunGuarded([&] { WriteField(index < 0 ? Value() : ParsedValue(FGroup.Item(index).value)); });
  });
  Refresh();
}

void RadioGroupBinding::ShowField(const Dataset*, const Value& value) {
  // A null value clears the selection.
  FGroup.SetItemIndex(value.IsNull() ? -1 : FGroup.IndexOfValue(ToQString(value)));
}

class LookupComboBinding::ListObserver final : public DatasetObserver {
 public:
  explicit ListObserver(LookupComboBinding& owner) : FOwner(owner) {}
  void DatasetChanged(const Dataset&, DatasetEvent event, std::string_view) override {
    // Only reloads and state changes of the list dataset rebuild the items; other events are
    // ignored.
    if (event == DatasetEvent::DataChanged || event == DatasetEvent::StateChanged) FOwner.FillList();
  }

 private:
  LookupComboBinding& FOwner;
};

LookupComboBinding::LookupComboBinding(QComboBox& box, DataSource* source, std::string field, DataSource& listSource,
                                       std::string keyField, std::string listField)
    : FieldBinding(box, source, std::move(field)),
      FBox(box),
      FListSource(&listSource),
      FKeyField(std::move(keyField)),
      FListField(std::move(listField)),
      FListObserver(std::make_unique<ListObserver>(*this)) {
  // The list dataset is observed through its own observer object, separate from the bound
  // dataset's registration, so both can be registered at once.
  AttachList();
  connect(&listSource, &DataSource::DataSetChanged, this, [this](Dataset*) {
    AttachList();
    FillList();
  });
  connect(&listSource, &QObject::destroyed, this, [this] {
    if (FListAttached != nullptr) FListAttached->RemoveObserver(*FListObserver);
    FListAttached = nullptr;
  });
  connect(&FBox, &QComboBox::activated, this, [this](int index) {
    RunGuarded([&] { WriteField(index < 0 ? Value() : ParsedValue(FBox.itemData(index).toString())); });
  });
  // FillList both builds the items and shows the current value, so no separate Refresh is needed.
  FillList();
}

LookupComboBinding::~LookupComboBinding() {
  if (FListAttached != nullptr) FListAttached->RemoveObserver(*FListObserver);
}

void LookupComboBinding::AttachList() {
  if (FListAttached != nullptr) FListAttached->RemoveObserver(*FListObserver);
  FListAttached = ListDataSet();
  if (FListAttached != nullptr) FListAttached->AddObserver(*FListObserver);
}

void LookupComboBinding::FillList() {
  // Signals stay blocked while the items are cleared and refilled, so the rebuild emits nothing to
  // the combo box's listeners.
  const QSignalBlocker block(FBox);
  FBox.clear();
  const Dataset* list = ListDataSet();
  if (list != nullptr && list->Active() && list->FindField(FKeyField) && list->FindField(FListField)) {
    const std::size_t key = list->FieldIndex(FKeyField);
    const std::size_t shown = list->FieldIndex(FListField);
    for (std::size_t row = 0; row < list->RecordCount(); ++row) {
      // Each item shows the list field and carries the key as text; ShowField matches that text,
      // and the activated handler parses it back.
      FBox.addItem(ToQString(list->ValueAt(row, shown)), ToQString(list->ValueAt(row, key)));
    }
  }
  // Reselects the current value by its key among the new items.
  Refresh();
}

void LookupComboBinding::ShowField(const Dataset*, const Value& value) {
  const QSignalBlocker block(FBox);
  FBox.setCurrentIndex(value.IsNull() ? -1 : FBox.findData(ToQString(value)));
}

// ---- GridBinding ----

GridBinding::GridBinding(QTableView& view, DataSource* source, std::vector<GridColumn> columns, bool lookupGrid)
    : DataBinding(view, source),
      FView(view),
      FColumns(std::move(columns)),
      FLookupGrid(lookupGrid),
      FModel(new DatasetTableModel(*this, this)) {
  FView.setModel(FModel);
  FView.setSelectionBehavior(QAbstractItemView::SelectRows);
  FView.setSelectionMode(QAbstractItemView::SingleSelection);
  // Columns are hidden only after the model is set, because hiding works on the model's column
  // indexes.
  HideColumns();
  connect(FView.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            Dataset* dataset = DataSet();
            // FMoving marks moves made by ShowCurrentRow, so following the dataset does not move
            // it back again.
            if (FMoving || dataset == nullptr || !dataset->Active() || !current.isValid()) return;
            const auto row = static_cast<std::size_t>(current.row());
            // The extra insert row lies past RecordCount and is never a move target; choosing the
            // current record does nothing.
            if (row < dataset->RecordCount() && row != dataset->RecNo()) RunGuarded([&] { dataset->MoveTo(row); });
          });
  Rebind();
}

void GridBinding::SetColumns(std::vector<GridColumn> columns) {
  FColumns = std::move(columns);
  Rebind();
  // Visibility is set by column index, so it is applied again once the new list is in the model.
  HideColumns();
}

void GridBinding::HideColumns() {
  for (std::size_t i = 0; i < FColumns.size(); ++i) FView.setColumnHidden(static_cast<int>(i), !FColumns[i].visible);
}

void GridBinding::SetReadOnly(bool readOnly) {
  FReadOnly = readOnly;
  // Read-only also removes the editable flag in the model's flags(), which checks ReadOnly().
  FView.setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                 : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed);
}

int GridBinding::SelectedColumn() const {
  const QModelIndex current = FView.currentIndex();
  return current.isValid() ? current.column() : 0;
}

void GridBinding::SetSelectedColumn(int column) {
  const QModelIndex current = FView.currentIndex();
  const int row = current.isValid() ? current.row() : 0;
  FView.setCurrentIndex(FModel->index(row, column));
}

bool GridBinding::Stops(int column) const {
  const GridColumn& c = FColumns[static_cast<std::size_t>(column)];
  // Walk stops: in a lookup grid only visible editable columns; elsewhere every editable column,
  // hidden ones included.
  return FLookupGrid ? !c.readOnly && c.visible : !c.readOnly;
}

void GridBinding::ColumnWalk() {
  Dataset* dataset = DataSet();
  const int count = static_cast<int>(FColumns.size());
  if (dataset == nullptr || !dataset->Active() || count == 0) return;
  bool stoppable = false;
  for (int i = 0; i < count; ++i) stoppable = stoppable || Stops(i);
  // With no stop, the loop below would never end, so the walk does nothing.
  if (!stoppable) return;
  int column = SelectedColumn();
  do {
    column = (column + 1) % count;
    // Wrapping past the last column moves to the next record, or appends one when the dataset is
    // empty, inserting or on its last record. The walk passes column 0 at most once, so it moves
    // at most one record. For example, with three columns where only column 1 is a stop, starting
    // on column 1 of the last record, column 2 is skipped, column 0 appends, and column 1 of the
    // new row is selected.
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
  if (event == DatasetEvent::FieldChanged) {
    // A field edit repaints only the current row: the insert row after the stored ones while
    // inserting, otherwise RecNo.
    FModel->RowChanged(dataset.State() == DatasetState::Insert ? static_cast<int>(dataset.RecordCount())
                                                               : static_cast<int>(dataset.RecNo()));
    return;
  }
  // A row move keeps the model and only moves the current cell; every other event rebuilds the
  // view first.
  if (event != DatasetEvent::RowMoved) FModel->Reset();
  ShowCurrentRow();
}

void GridBinding::Rebind() {
  FModel->Reset();
  ShowCurrentRow();
}

void GridBinding::ShowCurrentRow() {
  const Dataset* dataset = DataSet();
  // An inactive dataset or a grid with no rows has no row to select.
  if (dataset == nullptr || !dataset->Active() || FModel->rowCount({}) == 0) return;
  const int row = dataset->State() == DatasetState::Insert ? static_cast<int>(dataset->RecordCount())
                                                            : static_cast<int>(dataset->RecNo());
  // While FMoving is set, currentRowChanged does not move the dataset as the view follows it.
  FMoving = true;
  // The selected column is kept but clamped into range: column 5 becomes 2 after a switch to three
  // columns.
  FView.setCurrentIndex(FModel->index(row, std::clamp(SelectedColumn(), 0, FModel->columnCount({}) - 1)));
  FMoving = false;
}

}  // namespace zorvat
