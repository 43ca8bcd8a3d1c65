#pragma once
// The binding layer: plain Qt widgets bound to fields of a Dataset. A DataSource names the
// dataset a window's controls show (it may have none); each binding follows the dataset's
// current row and state through DatasetObserver, and the first change the user makes in a
// bound widget puts a browsing dataset into edit state. Bindings are children of their
// widget and end with it; the datasets must outlive the windows that show them.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/dataset.h"
#include "core/store/value.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTableView;
class QWidget;

namespace zorvat {

class RadioGroup;
class DatasetTableModel;

class DataSource final : public QObject {
  Q_OBJECT

 public:
  explicit DataSource(Dataset* dataset = nullptr, QObject* parent = nullptr);
  Dataset* DataSet() const { return dataSet_; }
  void SetDataSet(Dataset* dataset);

 signals:
  void DataSetChanged(Dataset* previous);

 private:
  Dataset* dataSet_;
};

// A control with a data source, as the window's operations visit it.
class DataBinding : public QObject, public DatasetObserver {
  Q_OBJECT

 public:
  DataBinding(QWidget& control, DataSource* source);
  ~DataBinding() override;
  DataBinding(const DataBinding&) = delete;
  DataBinding& operator=(const DataBinding&) = delete;

  QWidget& Control() const { return control_; }
  // The control's "DataSource"; null when it is not set (or has gone).
  DataSource* Source() const { return source_.data(); }
  // The data source's dataset; null when there is none.
  Dataset* DataSet() const;
  // The dataset of a lookup list ("ListSource"); null for controls without one.
  virtual Dataset* ListDataSet() const { return nullptr; }
  // Whether the widget is the control or lies inside it.
  bool Holds(const QWidget* widget) const;

 protected:
  // The dataset behind the source changed, or the binding was just made.
  virtual void Rebind() = 0;

 private:
  void Attach();

  QWidget& control_;
  QPointer<DataSource> source_;
  Dataset* attached_ = nullptr;  // the dataset this binding observes
};

// A control that shows and edits one field of the current record.
class FieldBinding : public DataBinding {
  Q_OBJECT

 public:
  FieldBinding(QWidget& control, DataSource* source, std::string field);

  const std::string& FieldName() const { return field_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool ReadOnly() const { return readOnly_; }

  void DatasetChanged(const Dataset& dataset, DatasetEvent event, std::string_view field) override;
  // Shows the field of the current record again.
  void Refresh();

 protected:
  // `dataset` is null or closed when there is nothing to show; the value is then null.
  virtual void ShowField(const Dataset* dataset, const Value& value) = 0;
  // The user's change: a browsing dataset goes into edit state first.
  void WriteField(Value value);
  void Rebind() override { Refresh(); }

 private:
  std::string field_;
  bool readOnly_ = false;
  bool busy_ = false;  // the widget is being filled, or is writing its change
};

// A single-line edit; the field's edit mask becomes the edit's input mask. Empty text is null.
class LineEditBinding final : public FieldBinding {
  Q_OBJECT

 public:
  LineEditBinding(QLineEdit& edit, DataSource* source, std::string field);
  // For a read-only edit: the field's text as the window shows it (its digits, say).
  void SetShown(std::function<QString(const QString&)> shown);

 protected:
  void ShowField(const Dataset* dataset, const Value& value) override;

 private:
  QLineEdit& edit_;
  std::function<QString(const QString&)> shown_;  // empty: the field's text as it is
};

class CheckBoxBinding final : public FieldBinding {
  Q_OBJECT

 public:
  CheckBoxBinding(QCheckBox& box, DataSource* source, std::string field);

 protected:
  void ShowField(const Dataset* dataset, const Value& value) override;

 private:
  QCheckBox& box_;
};

// An integer field in a spin box. A null field shows the box's minimum; what the box cannot
// hold shows clamped, and is stored only once the user changes it.
class SpinBoxBinding final : public FieldBinding {
  Q_OBJECT

 public:
  SpinBoxBinding(QSpinBox& box, DataSource* source, std::string field);

 protected:
  void ShowField(const Dataset* dataset, const Value& value) override;

 private:
  QSpinBox& box_;
};

// A bit mask field as a row of check boxes: box i stands for bit i. Bits without a box are
// kept as they are.
class CheckBoxMaskBinding final : public FieldBinding {
  Q_OBJECT

 public:
  // `control` holds the boxes.
  CheckBoxMaskBinding(QWidget& control, std::vector<QCheckBox*> boxes, DataSource* source, std::string field);

 protected:
  void ShowField(const Dataset* dataset, const Value& value) override;

 private:
  std::int64_t Mask() const;

  std::vector<QCheckBox*> boxes_;
  std::int64_t shown_ = 0;  // the mask as the field held it
};

// A combo box of fixed items, each with its value as the item's data: stores the chosen
// item's value (an integer when it is one, otherwise the text). A value no item has shows
// no item.
class ComboBoxBinding final : public FieldBinding {
  Q_OBJECT

 public:
  ComboBoxBinding(QComboBox& box, DataSource* source, std::string field);

 protected:
  void ShowField(const Dataset* dataset, const Value& value) override;

 private:
  QComboBox& box_;
};

// Stores the selected item's value: an integer when it is one, otherwise the text.
class RadioGroupBinding final : public FieldBinding {
  Q_OBJECT

 public:
  RadioGroupBinding(RadioGroup& group, DataSource* source, std::string field);

 protected:
  void ShowField(const Dataset* dataset, const Value& value) override;

 private:
  RadioGroup& group_;
};

// A lookup combo box: lists `listField` of the list dataset's rows and stores the chosen
// row's `keyField` in the bound field.
class LookupComboBinding final : public FieldBinding {
  Q_OBJECT

 public:
  LookupComboBinding(QComboBox& box, DataSource* source, std::string field, DataSource& listSource,
                     std::string keyField, std::string listField);
  ~LookupComboBinding() override;

  Dataset* ListDataSet() const override { return listSource_ ? listSource_->DataSet() : nullptr; }

 protected:
  void ShowField(const Dataset* dataset, const Value& value) override;

 private:
  class ListObserver;
  void AttachList();
  void FillList();

  QComboBox& box_;
  QPointer<DataSource> listSource_;
  Dataset* listAttached_ = nullptr;
  std::string keyField_;
  std::string listField_;
  std::unique_ptr<ListObserver> listObserver_;
};

// The fields of one row as a grid shows it: for the row being changed, its pending values.
using RowFields = std::function<const Value&(std::string_view field)>;

struct GridColumn {
  std::string field;
  QString title;
  bool readOnly = false;
  bool visible = true;
  Dataset* lookupDataSet = nullptr;  // the list a lookup column picks from
  // For F2's lookup dialog: the column shows the lookup button, the list's field whose value
  // the column takes, the list's fields shown and searched (";" between them) and the field
  // of the grid's dataset that links to the list.
  bool lookupButton = false;
  std::string lookupKeyField{};
  std::string dropDownFields{};
  std::string lookupLinkField{};
  // A column that shows a text made from the row rather than a field's value; `field` may
  // then be empty. Such a column is never edited.
  std::function<QString(const RowFields& row)> shown{};
};

// A grid of the dataset's rows; its current row is the dataset's current record.
class GridBinding final : public DataBinding {
  Q_OBJECT

 public:
  // A lookup grid shows its read-only columns in the fixed-cell colour and opens the lookup
  // dialog on F2.
  // The model is the binding's; a view whose binding ends falls back to no rows.
  GridBinding(QTableView& view, DataSource* source, std::vector<GridColumn> columns, bool lookupGrid = false);

  QTableView& View() const { return view_; }
  const std::vector<GridColumn>& Columns() const { return columns_; }
  void SetColumns(std::vector<GridColumn> columns);
  bool IsLookupGrid() const { return lookupGrid_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  int SelectedColumn() const;
  void SetSelectedColumn(int column);

  // Enter's walk to the next column the walk may stop at (plain grid: one that is not read
  // only; lookup grid: one that is editable and visible); past the last column the dataset
  // moves to its next record, or appends one at its end. Without such a column nothing moves.
  void ColumnWalk();

  void DatasetChanged(const Dataset& dataset, DatasetEvent event, std::string_view field) override;

 protected:
  void Rebind() override;

 private:
  bool Stops(int column) const;
  void ShowCurrentRow();
  void HideColumns();

  QTableView& view_;
  std::vector<GridColumn> columns_;
  bool lookupGrid_;
  bool readOnly_ = false;
  DatasetTableModel* model_;
  bool moving_ = false;  // the view follows the dataset, not the other way round
};

// The edit mask of a field ("9999/99/00;1; ": pattern, literals kept, blank) as a Qt input mask.
QString ToInputMask(std::string_view editMask);

}  // namespace zorvat
