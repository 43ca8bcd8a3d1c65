/*
 * Owning wrappers for SQLite: Connection's handle is closed by sqlite3_close_v2, and Statement's
 * prepared statement is finalized when it is destroyed. Transaction pairs BEGIN IMMEDIATE, or a
 * savepoint when one is already open, with COMMIT or RELEASE, and rolls back otherwise. Every
 * failed call becomes a DatabaseError whose text Describe builds from SQLite's message and the
 * file name. Connections enable extended result codes, so Busy and Full mask the code down to its
 * primary value.
 */
#include "core/store/sqlite.h"

#include <sqlite3.h>

namespace zorvat {
namespace {

std::string Describe(sqlite3* db, int code) {
  // With a handle, sqlite3_errmsg gives the connection's latest message; without one, only the
  // code's generic text is available.
  const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  std::string text = message != nullptr ? message : sqlite3_errstr(code);
  if (db != nullptr) {
    // An in-memory or temporary database has an empty file name, and nothing is appended for it.
    if (const char* file = sqlite3_db_filename(db, "main"); file != nullptr && *file != '\0') {
      text += " (" + std::string(file) + ")";
    }
  }
  return text;
}

}  // namespace

// The low byte holds the primary code: SQLITE_BUSY_SNAPSHOT, 517 = 5 | 2 << 8, masks to
// SQLITE_BUSY, 5.
bool DatabaseError::Busy() const { return (code_ & 0xff) == SQLITE_BUSY; }

bool DatabaseError::Full() const { return (code_ & 0xff) == SQLITE_FULL; }

void Statement::Finalize::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  sqlite3_stmt* stmt = nullptr;
  // Only the first statement in sql is compiled; no tail pointer is asked for, so any text after
  // it is ignored.
  const int code =
      sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  // The handle is owned before the check, so whatever SQLite returned is finalized even when the
  // constructor throws.
  stmt_.reset(stmt);
  if (code != SQLITE_OK) {
    throw DatabaseError("Preparing \"" + std::string(sql) + "\" failed: " + Describe(db, code), code);
  }
}

void Statement::Fail(int code) const {
  // sqlite3_sql returns the text as prepared, so the message shows ? placeholders and never the
  // bound values.
  const char* sql = sqlite3_sql(stmt_.get());
  throw DatabaseError("\"" + std::string(sql != nullptr ? sql : "") + "\" failed: " + Describe(db_, code), code);
}

Statement& Statement::Bind(int index, const Value& value) {
  int code = SQLITE_OK;
  if (value.IsNull()) {
    code = sqlite3_bind_null(stmt_.get(), index);
  } else if (value.IsInteger()) {
    code = sqlite3_bind_int64(stmt_.get(), index, value.AsInteger());
  } else {
    const std::string text = value.AsString();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; text is destroyed at the end of this
    // branch.
    code = sqlite3_bind_text64(stmt_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  if (code != SQLITE_OK) Fail(code);
  return *this;
}

bool Statement::Step() {
  const int code = sqlite3_step(stmt_.get());
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // A failed step leaves the statement to be reset before its next use.
  sqlite3_reset(stmt_.get());
  Fail(code);
}

void Statement::Reset() {
  sqlite3_reset(stmt_.get());
  // Clearing sets every parameter back to null, so a reused statement cannot run with a value from
  // its previous use.
  sqlite3_clear_bindings(stmt_.get());
}

int Statement::ColumnCount() const { return sqlite3_column_count(stmt_.get()); }

std::string Statement::ColumnName(int column) const {
  const char* name = sqlite3_column_name(stmt_.get(), column);
  return name != nullptr ? name : std::string();
}

Value Statement::Column(int column) const {
  // Real, text and blob all take the default branch and are read as text, so a stored 2.5 becomes
  // the string "2.5".
  switch (sqlite3_column_type(stmt_.get(), column)) {
    case SQLITE_NULL:
      return {};
    case SQLITE_INTEGER:
      return Value(std::int64_t{sqlite3_column_int64(stmt_.get(), column)});
    default: {
      // The pointer is fetched before the byte count, the order in which the count matches the
      // converted text.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column));
      return Value(std::string(text != nullptr ? text : "", text != nullptr ? size : 0));
    }
  }
}

Statement::Stored Statement::ColumnStored(int column) const {
  switch (sqlite3_column_type(stmt_.get(), column)) {
    case SQLITE_INTEGER: return Stored::Integer;
    case SQLITE_FLOAT: return Stored::Real;
    case SQLITE_TEXT: return Stored::Text;
    case SQLITE_BLOB: return Stored::Blob;
    default: return Stored::Null;
  }
}

std::int64_t Statement::ColumnInteger(int column) const { return sqlite3_column_int64(stmt_.get(), column); }

std::string_view Statement::ColumnText(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
  if (text == nullptr) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column))};
}

bool Statement::ReadOnly() const { return sqlite3_stmt_readonly(stmt_.get()) != 0; }

void Connection::CloseDb::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

Connection Connection::OpenExisting(const std::string& path) { return Open(path, SQLITE_OPEN_READWRITE); }

Connection Connection::OpenReadOnly(const std::string& path) { return Open(path, SQLITE_OPEN_READONLY); }

Connection Connection::OpenReadOnlyUnshared(const std::string& path) {
  return Open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
}

Connection Connection::CopyInMemory(const Connection& from) {
  // The memory database is then given the source's path, so error messages and Path() name the
  // file it copies.
  Connection copy = Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
  copy.path_ = from.path_;
  sqlite3_backup* backup = sqlite3_backup_init(copy.Handle(), "main", from.Handle(), "main");
  if (backup == nullptr) {
    throw DatabaseError("Copying " + from.path_ + " into memory failed: " + sqlite3_errmsg(copy.Handle()),
                        sqlite3_errcode(copy.Handle()));
  }
  // A page count of -1 copies every page in one step.
  sqlite3_backup_step(backup, -1);
  // The step's result is the finish's too.
  if (const int code = sqlite3_backup_finish(backup); code != SQLITE_OK) {
    throw DatabaseError("Copying " + from.path_ + " into memory failed: " + sqlite3_errstr(code), code);
  }
  return copy;
}

Connection Connection::Open(const std::string& path, int flags) {
  Connection connection;
  connection.path_ = path;
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file stays missing.
  const int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  // The handle is owned even on failure: it must still be closed, and its errmsg gives the reason.
  connection.db_.reset(db);
  if (code != SQLITE_OK) {
    throw DatabaseError("Opening " + path + " failed: " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code)),
                        code);
  }
  sqlite3_extended_result_codes(db, 1);
  return connection;
}

// sqlite3_db_readonly returns -1 for a missing database name, which counts as writable here.
bool Connection::ReadOnly() const { return sqlite3_db_readonly(db_.get(), "main") == 1; }

Statement Connection::Prepare(std::string_view sql) const { return Statement(db_.get(), sql); }

void Connection::Execute(std::string_view sql) const {
  Statement statement = Prepare(sql);
  while (statement.Step()) {
  }
}

Value Connection::QueryValue(std::string_view sql) const {
  Statement statement = Prepare(sql);
  // No row and a null first column both give a null Value.
  return statement.Step() ? statement.Column(0) : Value();
}

bool Connection::Close() noexcept {
  if (!db_) return true;
  // Plain sqlite3_close, unlike the deleter's close_v2, refuses while statements are alive; the
  // handle then stays owned.
  if (sqlite3_close(db_.get()) != SQLITE_OK) return false;
  (void)db_.release();
  return true;
}

Transaction::Transaction(const Connection& connection)
    : connection_(connection), nested_(sqlite3_get_autocommit(connection.Handle()) == 0) {
  connection_.Execute(nested_ ? "SAVEPOINT nested" : "BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  if (!open_) return;
  // ROLLBACK fails only when SQLite has already rolled the transaction back itself; so does
  // ROLLBACK TO, and the outer transaction then learns it at its own end.
  sqlite3_exec(connection_.Handle(), nested_ ? "ROLLBACK TO nested; RELEASE nested" : "ROLLBACK", nullptr, nullptr,
               nullptr);
}

void Transaction::Commit() {
  // If this throws, open_ stays true and the destructor rolls back.
  connection_.Execute(nested_ ? "RELEASE nested" : "COMMIT");
  open_ = false;
}

std::string QuoteName(std::string_view name) {
  // Each inner quote is doubled: my"col becomes "my""col".
  std::string quoted = "\"";
  for (const char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace zorvat
