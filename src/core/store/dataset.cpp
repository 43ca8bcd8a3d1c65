/*
 * Keeps one table's rows in memory, each with its rowid, read by a SELECT ordered by orderBy_.
 * Over them lie a list of visible indexes, built from the filter and the rank, and a current
 * position within that list. Edit and Append copy a row into buffer_, and Post writes buffer_
 * through a statement prepared at Open inside a transaction; the statement's RETURNING row then
 * replaces the one in memory. The hooks, the view handlers and the observers see each step, except
 * that inside a bulk change the notices wait and the rows are arranged once, at its end.
 */
#include "core/store/dataset.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/store/store_texts.h"

namespace zorvat {
namespace {

// The row FieldByName and OldValue return by reference when there is no row to read, so it must
// outlive every call.
const Value kNull;

// Field names match regardless of ASCII case: "taskid" finds "TaskID".
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Locate's comparison: a number typed as text finds the stored integer.
bool SameValue(const Value& a, const Value& b) {
  // When exactly one side is text, their string forms are compared: text "5" and integer 5 are the
  // same, while integers 5 and 6, or a null and anything, are not.
  if (a == b) return true;
  return !a.IsNull() && !b.IsNull() && a.IsText() != b.IsText() && a.AsString() == b.AsString();
}

bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view part) {
  const auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
  // An empty search text matches every row; with an empty field std::search returns end, so the
  // emptiness is tested apart.
  return it != text.end() || part.empty();
}

// A column default the way the schema spells it: a number, a quoted text or NULL. Anything
// else (an expression) leaves the new record's field null.
Value ParseDefault(const Value& spelled) {
  // A column without a default gives a null field.
  if (spelled.IsNull()) return {};
  const std::string text = spelled.AsString();
  // "'it''s'" unquotes to "it's": each quote is kept once and the quote that doubles it is
  // skipped.
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    std::string unquoted;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
      unquoted += text[i];
      if (text[i] == '\'') ++i;  // '' stands for one quote
    }
    return Value(unquoted);
  }
  // "0" gives the integer 0; a text AsInteger refuses with an Error, such as CURRENT_TIMESTAMP,
  // gives null.
  try {
    return Value(Value(text).AsInteger());
  } catch (const Error&) {
    return {};
  }
}

// Resets a statement however the write that uses it ends.
struct ResetOnExit {
  // A throw from Bind or Step still resets the statement, so the next post starts from a reset
  // statement.
  Statement& statement;
  ~ResetOnExit() { statement.Reset(); }
};

}  // namespace

// Reads the stored row, never the edit buffer; an unknown field throws.
const Value& RowView::operator[](std::string_view field) const {
  return dataset_.rows_[row_].values[dataset_.FieldIndex(field)];
}

// A row passes when any listed field contains the text; with no fields listed, no row passes.
RowFilter ContainsText(std::vector<std::string> fields, std::string text) {
  return [fields = std::move(fields), text = std::move(text)](const RowView& row) {
    return std::any_of(fields.begin(), fields.end(), [&](const std::string& field) {
      return ContainsIgnoringAsciiCase(row[field].AsString(), text);
    });
  };
}

// Reads nothing: Open loads the rows.
Dataset::Dataset(const Connection& connection, std::string table, std::string orderBy)
    : connection_(connection), table_(std::move(table)), orderBy_(std::move(orderBy)) {}

void Dataset::RequireActive(const char* operation) const {
  if (state_ == DatasetState::Inactive) throw Error(table_ + ": cannot " + operation + " while the dataset is closed");
}

// A move, a locate or a refresh first posts the pending edit; a post that throws stops it before
// it starts.
void Dataset::CheckBrowseMode() {
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) Post();
}

// Column 0 is the rowid, so the field names start at 1.
void Dataset::LoadRows() {
  std::string sql = "SELECT rowid, * FROM " + QuoteName(table_);
  if (!orderBy_.empty()) sql += " ORDER BY " + orderBy_;
  Statement select = connection_.Prepare(sql);
  std::vector<std::string> names;
  for (int column = 1; column < select.ColumnCount(); ++column) names.push_back(select.ColumnName(column));
  std::vector<Row> rows;
  while (select.Step()) {
    Row row{select.Column(0).AsInteger(), {}};
    row.values.reserve(names.size());
    for (int column = 1; column <= static_cast<int>(names.size()); ++column)
      row.values.push_back(select.Column(column));
    rows.push_back(std::move(row));
  }
  // The masks, formats and types set for the fields are reset only when the columns differ, so a
  // Refresh keeps those the open handlers set.
  if (names != names_) attributes_.assign(names.size(), FieldAttributes{});
  names_ = std::move(names);
  rows_ = std::move(rows);
}

// Defaults are kept by field index, so they need names_ as LoadRows left it; a column of the
// schema the SELECT did not return is skipped.
void Dataset::LoadDefaults() {
  defaults_.assign(names_.size(), Value());
  Statement info = connection_.Prepare("SELECT name, dflt_value, type FROM pragma_table_info(?1)");
  info.Bind(1, table_);
  while (info.Step()) {
    const auto field = FindField(info.Column(0).AsString());
    if (!field) continue;
    defaults_[*field] = ParseDefault(info.Column(1));
    attributes_[*field].declaredType = info.Column(2).AsString();
  }
}

// For fields A and B this gives INSERT ... ("A", "B") VALUES (?1, ?2) and UPDATE ... SET "A" = ?1,
// "B" = ?2 WHERE rowid = ?3. RETURNING rowid, * gives back the row in LoadRows' layout.
void Dataset::PrepareWrites() {
  std::string columns;
  std::string params;
  std::string assignments;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const std::string separator = i == 0 ? "" : ", ";
    const std::string param = "?" + std::to_string(i + 1);
    columns += separator + QuoteName(names_[i]);
    params += separator + param;
    assignments += separator + QuoteName(names_[i]) + " = " + param;
  }
  const std::string table = QuoteName(table_);
  const std::string rowidParam = "?" + std::to_string(names_.size() + 1);
  insert_ =
      connection_.Prepare("INSERT INTO " + table + " (" + columns + ") VALUES (" + params + ") RETURNING rowid, *");
  update_ = connection_.Prepare("UPDATE " + table + " SET " + assignments + " WHERE rowid = " + rowidParam +
                                " RETURNING rowid, *");
  delete_ = connection_.Prepare("DELETE FROM " + table + " WHERE rowid = ?1");
}

void Dataset::Open() {
  // An open dataset is left as it is: its hooks and handlers do not run again.
  if (Active()) return;
  // Copies: a handler may install the other one while it runs.
  if (const auto before = ViewHandlers.BeforeOpen) before(*this);
  LoadRows();
  LoadDefaults();
  PrepareWrites();
  Rebuild(std::nullopt);
  // Rebuild clamps only; a fresh open always starts at the first visible row.
  current_ = 0;
  SetState(DatasetState::Browse);
  if (Hooks.AfterOpen) Hooks.AfterOpen(*this);
  if (const auto after = ViewHandlers.AfterOpen) after(*this);
  // After the hooks: bound widgets see the masks the open handlers set.
  Notify(DatasetEvent::DataChanged);
}

// The field names and attributes stay, so a later Open with the same columns keeps them.
void Dataset::Close() {
  if (!Active()) return;
  rows_.clear();
  visible_.clear();
  current_ = 0;
  buffer_ = {};
  // The statements go with the rows, so the connection can close after its datasets.
  insert_ = {};
  update_ = {};
  delete_ = {};
  SetState(DatasetState::Inactive);
  Notify(DatasetEvent::DataChanged);
}

void Dataset::Refresh() {
  RequireActive("refresh");
  CheckBrowseMode();
  // The current row is kept by its rowid; if the reload removed or hid it, the position stays at
  // its index, clamped.
  const std::optional<std::int64_t> keep = IsEmpty() ? std::nullopt : std::optional(rows_[StoredIndex()].rowid);
  LoadRows();
  Rebuild(keep);
  Notify(DatasetEvent::DataChanged);
}

// Both the filter and the rank see stored rows through RowView, never the edit buffer.
void Dataset::Rebuild(std::optional<std::int64_t> keepRowid) {
  std::vector<std::size_t> visible;
  visible.reserve(rows_.size());
  // In a bulk change a post costs no more than the rows' count; the end arranges them once.
  const bool arranged = bulk_ == 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (arranged && filter_ && !filter_(RowView(*this, i))) continue;
    visible.push_back(i);
  }
  if (arranged && order_) {
    // Each rank once: a rank may cost more than a comparison.
    std::vector<std::pair<std::int64_t, std::size_t>> ranked;
    ranked.reserve(visible.size());
    for (const std::size_t i : visible) ranked.emplace_back(order_(RowView(*this, i)), i);
    // Pairs sort by rank, then by stored index, so rows of equal rank keep their stored order.
    std::sort(ranked.begin(), ranked.end());
    for (std::size_t n = 0; n < ranked.size(); ++n) visible[n] = ranked[n].second;
  }
  std::optional<std::size_t> kept;
  for (std::size_t n = 0; keepRowid && n < visible.size(); ++n) {
    if (rows_[visible[n]].rowid == *keepRowid) {
      kept = n;
      break;
    }
  }
  visible_ = std::move(visible);
  if (kept) {
    current_ = *kept;
  } else if (current_ >= visible_.size()) {
    current_ = visible_.empty() ? 0 : visible_.size() - 1;
  }
}

void Dataset::SetState(DatasetState state) {
  // Setting the same state sends no StateChanged.
  if (state == state_) return;
  state_ = state;
  Notify(DatasetEvent::StateChanged);
}

void Dataset::EndBulk() {
  // Nested bulk changes count up; only the outermost end arranges the rows. bulk_ falls before
  // Rebuild, so a failing rank still ends the bulk.
  if (bulk_ == 0 || --bulk_ > 0) return;
  // While inserting no stored row is kept, since the row being entered has no rowid yet.
  const std::optional<std::int64_t> keep = !Active() || IsEmpty() || state_ == DatasetState::Insert
                                               ? std::nullopt
                                               : std::optional(rows_[StoredIndex()].rowid);
  Rebuild(keep);
  Notify(DatasetEvent::DataChanged);
}

BulkChange::~BulkChange() {
  try {
    dataset_.EndBulk();
  } catch (...) {
    // A rank or an observer that failed leaves the rows in their stored order, shown all.
  }
}

void Dataset::Notify(DatasetEvent event, std::string_view field) {
  // Inside a bulk change notices are dropped, not queued; EndBulk sends one DataChanged in their
  // place.
  if (bulk_ > 0) return;
  // A copy, so an observer may remove itself while it is told.
  const std::vector<DatasetObserver*> observers = observers_;
  for (DatasetObserver* observer : observers) observer->DatasetChanged(*this, event, field);
}

void Dataset::First() { MoveTo(0); }

// On an empty list Last moves to 0, which MoveTo accepts.
void Dataset::Last() { MoveTo(visible_.empty() ? 0 : visible_.size() - 1); }

bool Dataset::Next() {
  RequireActive("move");
  // At the last row nothing moves and false comes back.
  if (current_ + 1 >= visible_.size()) return false;
  MoveTo(current_ + 1);
  return true;
}

bool Dataset::Prior() {
  RequireActive("move");
  if (current_ == 0) return false;
  MoveTo(current_ - 1);
  return true;
}

void Dataset::MoveTo(std::size_t recNo) {
  RequireActive("move");
  CheckBrowseMode();
  if (recNo >= visible_.size() && !visible_.empty()) {
    throw Error(table_ + ": there is no row " + std::to_string(recNo) + " of " + std::to_string(visible_.size()));
  }
  // Moving to the current row sends no RowMoved.
  if (recNo == current_) return;
  current_ = recNo;
  Notify(DatasetEvent::RowMoved);
}

// The first visible row whose stored value matches becomes current; an unknown field throws before
// any row is read.
bool Dataset::Locate(std::string_view field, const Value& value) {
  RequireActive("locate");
  CheckBrowseMode();
  const std::size_t column = FieldIndex(field);
  for (std::size_t i = 0; i < visible_.size(); ++i) {
    if (SameValue(rows_[visible_[i]].values[column], value)) {
      MoveTo(i);
      return true;
    }
  }
  return false;
}

// Works on a closed dataset too: the filter takes effect at Open.
void Dataset::SetFilter(RowFilter filter) {
  if (Active()) CheckBrowseMode();
  const std::optional<std::int64_t> keep =
      !Active() || IsEmpty() ? std::nullopt : std::optional(rows_[StoredIndex()].rowid);
  RowFilter previous = std::exchange(filter_, std::move(filter));
  try {
    Rebuild(keep);
  } catch (...) {
    // A filter that cannot be applied leaves the one before in force.
    filter_ = std::move(previous);
    Rebuild(keep);
    throw;
  }
  Notify(DatasetEvent::DataChanged);
}

// Like SetFilter, a rank that throws while ranking leaves the rank before it in force.
void Dataset::SetOrder(RowRank rank) {
  if (Active()) CheckBrowseMode();
  const std::optional<std::int64_t> keep =
      !Active() || IsEmpty() ? std::nullopt : std::optional(rows_[StoredIndex()].rowid);
  RowRank previous = std::exchange(order_, std::move(rank));
  try {
    Rebuild(keep);
  } catch (...) {
    order_ = std::move(previous);
    Rebuild(keep);
    throw;
  }
  Notify(DatasetEvent::DataChanged);
}

std::optional<std::size_t> Dataset::FindField(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (SameName(names_[i], name)) return i;
  }
  return std::nullopt;
}

std::size_t Dataset::FieldIndex(std::string_view name) const {
  if (const auto field = FindField(name)) return *field;
  throw Error(table_ + ": no field named '" + std::string(name) + "'");
}

const Value& Dataset::FieldByName(std::string_view name) const {
  RequireActive("read a field");
  const std::size_t field = FieldIndex(name);
  // While editing, the buffer is read, so hooks and observers see the pending values; an empty
  // dataset in Browse gives null.
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) return buffer_.values[field];
  return IsEmpty() ? kNull : rows_[StoredIndex()].values[field];
}

const Value& Dataset::OldValue(std::string_view name) const {
  RequireActive("read a field");
  const std::size_t field = FieldIndex(name);
  // The stored value before the edit; while inserting there is none, so it is null.
  return state_ == DatasetState::Insert || IsEmpty() ? kNull : rows_[StoredIndex()].values[field];
}

void Dataset::SetFieldValue(std::string_view name, Value value) {
  if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) {
    throw Error(table_ + ": field '" + std::string(name) + "' can only be set while editing");
  }
  const std::size_t field = FieldIndex(name);
  // An unchanged value sends no FieldChanged.
  if (buffer_.values[field] == value) return;
  buffer_.values[field] = std::move(value);
  Notify(DatasetEvent::FieldChanged, names_[field]);
}

std::span<const Value> Dataset::RowValues(std::size_t recNo) const {
  RequireActive("read a row");
  if (recNo >= visible_.size()) throw Error(table_ + ": there is no row " + std::to_string(recNo));
  // Only in Edit does the current row show the buffer; a row being inserted is in no visible
  // index.
  if (state_ == DatasetState::Edit && recNo == current_) return buffer_.values;
  return rows_[visible_[recNo]].values;
}

const Value& Dataset::ValueAt(std::size_t recNo, std::size_t field) const {
  RequireActive("read a field");
  if (recNo >= visible_.size() || field >= names_.size()) {
    throw Error(table_ + ": there is no field " + std::to_string(field) + " in row " + std::to_string(recNo));
  }
  if (state_ == DatasetState::Edit && recNo == current_) return buffer_.values[field];
  return rows_[visible_[recNo]].values[field];
}

std::string Dataset::DeclaredType(std::string_view field) const { return attributes_[FieldIndex(field)].declaredType; }

void Dataset::SetEditMask(std::string_view field, std::string mask) {
  attributes_[FieldIndex(field)].editMask = std::move(mask);
}

std::string Dataset::EditMask(std::string_view field) const { return attributes_[FieldIndex(field)].editMask; }

void Dataset::SetDefaultExpression(std::string_view field, std::string expression) {
  attributes_[FieldIndex(field)].defaultExpression = std::move(expression);
}

std::string Dataset::DefaultExpression(std::string_view field) const {
  return attributes_[FieldIndex(field)].defaultExpression;
}

void Dataset::SetDisplayFormat(std::string_view field, std::string format) {
  attributes_[FieldIndex(field)].displayFormat = std::move(format);
}

std::string Dataset::DisplayFormat(std::string_view field) const {
  return attributes_[FieldIndex(field)].displayFormat;
}

void Dataset::Append() {
  RequireActive("append");
  CheckBrowseMode();
  // A new record starts from the parsed column defaults with rowid 0; OnNewRecord may set more.
  buffer_ = Row{0, defaults_};
  SetState(DatasetState::Insert);
  if (!Hooks.OnNewRecord) return;
  try {
    Hooks.OnNewRecord(*this);
  } catch (...) {
    // A hook that throws drops the new record and returns to Browse before the exception goes on.
    buffer_ = {};
    SetState(DatasetState::Browse);
    throw;
  }
}

void Dataset::Edit() {
  RequireActive("edit");
  // Already editing or inserting: the buffer is left as it is.
  if (state_ != DatasetState::Browse) return;
  if (IsEmpty()) {
    Append();
    return;
  }
  buffer_ = rows_[StoredIndex()];
  SetState(DatasetState::Edit);
}

Dataset::Row Dataset::WriteBuffer() {
  const bool inserting = state_ == DatasetState::Insert;
  Statement& write = inserting ? insert_ : update_;
  const ResetOnExit reset{write};
  for (std::size_t i = 0; i < buffer_.values.size(); ++i) write.Bind(static_cast<int>(i + 1), buffer_.values[i]);
  // The rowid is bound after the fields, as ?n+1, only for UPDATE.
  if (!inserting) write.Bind(static_cast<int>(buffer_.values.size() + 1), Value(buffer_.rowid));
  // An UPDATE whose rowid matches nothing returns no row: the row was deleted by another
  // connection.
  if (!write.Step()) throw Error(table_ + ": row " + std::to_string(buffer_.rowid) + " is no longer in the file");
  // The row as stored, with the defaults and the key the database gave it.
  Row stored{write.Column(0).AsInteger(), {}};
  for (std::size_t i = 0; i < names_.size(); ++i) stored.values.push_back(write.Column(static_cast<int>(i + 1)));
  // The statement is stepped to its end so it is done before the transaction commits.
  while (write.Step()) {
  }
  return stored;
}

void Dataset::Post() {
  if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return;
  // BeforePost runs before any write; a refusal it throws leaves the state and the buffer
  // unchanged.
  if (Hooks.BeforePost) Hooks.BeforePost(*this);
  Row stored;
  try {
    Transaction transaction(connection_);
    stored = WriteBuffer();
    transaction.Commit();
  } catch (const std::exception& e) {
    // OnPostError sees the original error; a full disk then reaches the caller as kDiskFull with
    // the database's code kept.
    if (Hooks.OnPostError) Hooks.OnPostError(*this, e);
    // The user is told in the windows' words; the row keeps its values, to be posted again.
    if (const auto* database = dynamic_cast<const DatabaseError*>(&e); database != nullptr && database->Full()) {
      throw DatabaseError(texts::kDiskFull, database->Code());
    }
    throw;
  }
  TakePostedRow(std::move(stored));
  if (Hooks.AfterPost) Hooks.AfterPost(*this);
}

void Dataset::TakePostedRow(Row row) {
  const std::int64_t rowid = row.rowid;
  // An inserted row goes to the end of the stored rows; Rebuild by its rowid makes it current
  // wherever the rank puts it, unless the filter hides it.
  if (state_ == DatasetState::Insert) {
    rows_.push_back(std::move(row));
  } else {
    rows_[StoredIndex()] = std::move(row);
  }
  buffer_ = {};
  Rebuild(rowid);
  SetState(DatasetState::Browse);
  Notify(DatasetEvent::DataChanged);
}

void Dataset::Cancel() {
  if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return;
  // Only StateChanged is sent: the stored rows did not change.
  buffer_ = {};
  SetState(DatasetState::Browse);
}

void Dataset::Delete() {
  RequireActive("delete");
  // A row being inserted is only dropped: nothing is in the file.
  if (state_ == DatasetState::Insert) {
    Cancel();
    return;
  }
  if (IsEmpty()) throw Error(table_ + ": there is no row to delete");
  // A pending edit of the row is discarded, not posted, before it is deleted.
  Cancel();
  // BeforeDelete can stop the delete by throwing, before anything is written.
  if (Hooks.BeforeDelete) Hooks.BeforeDelete(*this);
  DeleteStoredRow(StoredIndex());
  if (Hooks.AfterDelete) Hooks.AfterDelete(*this);
}

void Dataset::DeleteStoredRow(std::size_t stored) {
  {
    Transaction transaction(connection_);
    const ResetOnExit reset{delete_};
    delete_.Bind(1, Value(rows_[stored].rowid));
    while (delete_.Step()) {
    }
    transaction.Commit();
  }
  // The row leaves memory only after the commit, so a failed delete keeps it.
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(stored));
  // The row that followed the deleted one becomes current, or the new last row.
  Rebuild(std::nullopt);
  Notify(DatasetEvent::DataChanged);
}

void Dataset::AddObserver(DatasetObserver& observer) {
  // Adding an observer twice registers it once, so it is told once.
  if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end()) observers_.push_back(&observer);
}

void Dataset::RemoveObserver(DatasetObserver& observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

}  // namespace zorvat
