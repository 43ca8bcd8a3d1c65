#pragma once
// Dataset: the rows of one table held in memory, with a current row, the editing states of a
// data-aware form, hooks for the data module's rules and observers for bound widgets.
//
// States: Inactive (closed), Browse (reading), Edit (the current row is being changed) and
// Insert (a new row is being filled). Changes are made in a buffer; Post writes it with one
// prepared statement in one transaction and only then takes it into the rows in memory, so a
// refused or failed post leaves the file, the rows and the buffer as they were. Moving to
// another row, appending or refreshing first posts a pending change, the way data-aware
// forms expect; Close and Cancel discard it.
//
// Field names match without regard to ASCII case. A Dataset belongs to the thread that owns
// the connection (the UI thread).

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/sqlite.h"
#include "core/store/value.h"

namespace zorvat {

enum class DatasetState { Inactive, Browse, Edit, Insert };

enum class DatasetEvent {
  StateChanged,  // the state moved between inactive, browse, edit and insert
  RowMoved,      // another row became current
  FieldChanged,  // one field of the current record changed; the name is given
  DataChanged,   // rows were loaded, added, removed or filtered
};

class Dataset;

// A bound widget, a grid or anything else that follows a dataset. Observers are called on the
// dataset's thread after the change; they may read the dataset but not change it.
class DatasetObserver {
 public:
  virtual ~DatasetObserver() = default;
  virtual void DatasetChanged(const Dataset& dataset, DatasetEvent event, std::string_view field) = 0;
};

// One stored row, as a filter sees it.
class RowView {
 public:
  RowView(const Dataset& dataset, std::size_t storedRow) : dataset_(dataset), row_(storedRow) {}
  const Value& operator[](std::string_view field) const;

 private:
  const Dataset& dataset_;
  std::size_t row_;
};
using RowFilter = std::function<bool(const RowView&)>;
// Where a row stands: rows of a lower rank come first, rows of one rank in their stored order.
using RowRank = std::function<std::int64_t(const RowView&)>;

// A row is kept when any of the fields holds the text, compared the way SQL's LIKE '%text%'
// compares (ASCII letters without regard to case). An empty text keeps every row.
RowFilter ContainsText(std::vector<std::string> fields, std::string text);

// The rules a data module attaches. A hook that throws stops the operation it precedes; the
// exception reaches the caller.
struct DatasetHooks {
  std::function<void(Dataset&)> OnNewRecord;  // a new record has its column defaults
  std::function<void(Dataset&)> BeforePost;   // may refuse the post by throwing
  std::function<void(Dataset&)> AfterPost;
  // The write failed after BeforePost had run; the file and the rows are as they were.
  std::function<void(Dataset&, const std::exception&)> OnPostError;
  std::function<void(Dataset&)> BeforeDelete;  // may refuse the delete by throwing
  std::function<void(Dataset&)> AfterDelete;   // the row is gone from the file and the rows
  std::function<void(Dataset&)> AfterOpen;
};

class Dataset {
 public:
  // The rows of `table`, in the order of `orderBy` (SQL text of our own, may be empty). Both
  // are names from our schema, never values.
  Dataset(const Connection& connection, std::string table, std::string orderBy = {});
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;

  DatasetHooks Hooks;

  // The open handlers a window installs on a dataset it shows; the window shown last owns
  // them (`owner`). They run after the data module's hooks of the same event and never
  // replace them, so the module's own rules hold however often a window reopens the dataset.
  struct OpenHandlers {
    const void* owner = nullptr;
    std::function<void(Dataset&)> BeforeOpen;
    std::function<void(Dataset&)> AfterOpen;
  };
  OpenHandlers ViewHandlers;

  // Loads the rows; the first row becomes current. Throws DatabaseError.
  void Open();
  // Discards a pending change and forgets the rows.
  void Close();
  // Loads the rows again and keeps the current row when it is still there.
  void Refresh();
  bool Active() const { return state_ != DatasetState::Inactive; }
  DatasetState State() const { return state_; }

  // Navigation over the rows the filter keeps.
  std::size_t RecordCount() const { return visible_.size(); }
  bool IsEmpty() const { return visible_.empty(); }
  std::size_t RecNo() const { return current_; }  // 0-based; meaningless when empty
  void First();
  void Last();
  bool Next();   // false, and no move, at the last row
  bool Prior();  // false, and no move, at the first row
  void MoveTo(std::size_t recNo);
  // Makes the first row whose field equals the value current; false, and no move, when none
  // does. An integer and a text equal when the text is the integer's digits.
  bool Locate(std::string_view field, const Value& value);

  // The filter applies to the rows in memory; an empty function shows every row.
  void SetFilter(RowFilter filter);
  bool Filtered() const { return static_cast<bool>(filter_); }
  const RowFilter& Filter() const { return filter_; }
  // The order of the rows the filter keeps, kept through posts and refreshes as the filter is
  // (the current row stays current); an empty function: the stored order. A rank that reads
  // something other than the row is applied again by calling this again.
  void SetOrder(RowRank rank);
  // Many posts in a row (an import): until the matching EndBulk, the rows stay in their stored
  // order with every row shown, and no observer is told of anything; EndBulk filters and orders
  // them once and tells the observers that the data changed. Nests.
  void BeginBulk() { ++bulk_; }
  void EndBulk();

  // Fields of the current record: in edit and insert state the buffer being changed.
  const std::vector<std::string>& FieldNames() const { return names_; }
  std::optional<std::size_t> FindField(std::string_view name) const;
  // Throws Error naming the field and the table when there is no such field.
  std::size_t FieldIndex(std::string_view name) const;
  const Value& FieldByName(std::string_view name) const;
  // The field as stored, before the pending change; null in insert state.
  const Value& OldValue(std::string_view name) const;
  // Only in edit or insert state (Edit() first); throws Error otherwise.
  void SetFieldValue(std::string_view name, Value value);
  // Any visible row, for grids: `recNo` as RecNo counts.
  const Value& ValueAt(std::size_t recNo, std::size_t field) const;
  // Every field of a visible row, by place, as ValueAt gives them: for reading thousands of rows.
  std::span<const Value> RowValues(std::size_t recNo) const;

  // The column's type as the schema declares it ("TEXT", "INTEGER"); empty when it declares none.
  std::string DeclaredType(std::string_view field) const;

  // Display hints for bound editors ("99:99"); the dataset itself does not apply them.
  void SetEditMask(std::string_view field, std::string mask);
  std::string EditMask(std::string_view field) const;
  // A default-value expression kept with the field for bound editors; never applied here.
  void SetDefaultExpression(std::string_view field, std::string expression);
  std::string DefaultExpression(std::string_view field) const;
  // How a grid shows a number (",0": thousands separated).
  void SetDisplayFormat(std::string_view field, std::string format);
  std::string DisplayFormat(std::string_view field) const;

  // Starts a new record with the columns' literal defaults, then OnNewRecord.
  void Append();
  // Starts changing the current row; on an empty dataset it appends. No-op while editing.
  void Edit();
  void Post();
  void Cancel();
  // Deletes the current row from the file and the rows; in insert state it cancels.
  void Delete();

  void AddObserver(DatasetObserver& observer);
  void RemoveObserver(DatasetObserver& observer);

  const std::string& TableName() const { return table_; }

 private:
  friend class RowView;
  struct Row {
    std::int64_t rowid = 0;
    std::vector<Value> values;
  };
  // What bound editors read about a field; kept while the columns stay the same.
  struct FieldAttributes {
    std::string declaredType;
    std::string editMask;
    std::string defaultExpression;
    std::string displayFormat;
  };

  void RequireActive(const char* operation) const;
  void CheckBrowseMode();
  void LoadRows();
  void LoadDefaults();
  void PrepareWrites();
  Row WriteBuffer();
  void TakePostedRow(Row row);
  void DeleteStoredRow(std::size_t stored);
  void Rebuild(std::optional<std::int64_t> keepRowid);
  void SetState(DatasetState state);
  void Notify(DatasetEvent event, std::string_view field = {});
  std::size_t StoredIndex() const { return visible_[current_]; }

  const Connection& connection_;
  std::string table_;
  std::string orderBy_;
  DatasetState state_ = DatasetState::Inactive;
  std::vector<std::string> names_;
  std::vector<Value> defaults_;
  std::vector<FieldAttributes> attributes_;
  std::vector<Row> rows_;
  std::vector<std::size_t> visible_;  // indexes into rows_ that the filter keeps
  std::size_t current_ = 0;           // index into visible_
  Row buffer_;                        // the record being edited or inserted
  RowFilter filter_;
  RowRank order_;
  int bulk_ = 0;  // open BeginBulk calls
  std::vector<DatasetObserver*> observers_;
  Statement insert_;
  Statement update_;
  Statement delete_;
};

// BeginBulk for as long as it lives; its end arranges the rows and tells the observers.
class BulkChange {
 public:
  explicit BulkChange(Dataset& dataset) : dataset_(dataset) { dataset_.BeginBulk(); }
  ~BulkChange();
  BulkChange(const BulkChange&) = delete;
  BulkChange& operator=(const BulkChange&) = delete;

 private:
  Dataset& dataset_;
};

}  // namespace zorvat
