#pragma once
// Owning wrappers over SQLite's C API. Values reach a statement only as bound parameters; the
// only names ever put into SQL text are table and column names of our own schema.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/store/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zorvat {

// A failed database call; the message names the call, SQLite's text and the file.
class DatabaseError : public Error {
 public:
  DatabaseError(const std::string& message, int code) : Error(message), code_(code) {}
  int Code() const { return code_; }
  // Another connection holds the lock the call needed.
  bool Busy() const;
  // The disk (or the file's size limit) had no room for what was written.
  bool Full() const;

 private:
  int code_;
};

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, std::string_view sql);

  bool Prepared() const { return stmt_ != nullptr; }
  // Parameters are numbered from 1.
  Statement& Bind(int index, const Value& value);
  // Runs to the next row: true when there is one, false when the statement is done. Throws
  // DatabaseError on failure.
  bool Step();
  // Makes the statement ready to run again and clears its parameters.
  void Reset();

  int ColumnCount() const;
  std::string ColumnName(int column) const;
  // A real number reads as its text; a blob as its bytes.
  Value Column(int column) const;
  // The value as SQLite holds it, read without making a Value: for reading many rows.
  enum class Stored { Integer, Real, Text, Blob, Null };
  Stored ColumnStored(int column) const;
  std::int64_t ColumnInteger(int column) const;
  // The value's UTF-8 text (a blob's bytes; empty for null), valid until the next Step or Reset.
  std::string_view ColumnText(int column) const;
  bool ReadOnly() const;

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* stmt) const;
  };
  [[noreturn]] void Fail(int code) const;

  sqlite3* db_ = nullptr;
  std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
};

class Connection {
 public:
  Connection() = default;
  // Opens an existing file for reading and writing; never creates one. Throws DatabaseError.
  static Connection OpenExisting(const std::string& path);
  // Opens an existing file for reading only: a connection for another thread.
  static Connection OpenReadOnly(const std::string& path);
  // Opens an existing file for reading only by the calling thread alone, which spares SQLite's
  // locking on every call: for reading many rows at once.
  static Connection OpenReadOnlyUnshared(const std::string& path);
  // A copy of the whole database in memory, named after the file it came from: changed without
  // changing the file. Throws DatabaseError.
  static Connection CopyInMemory(const Connection& from);

  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }
  sqlite3* Handle() const { return db_.get(); }
  bool ReadOnly() const;

  Statement Prepare(std::string_view sql) const;
  // Runs a statement without parameters to its end.
  void Execute(std::string_view sql) const;
  // The first column of the first row of a statement without parameters.
  Value QueryValue(std::string_view sql) const;

  // Closes the file. False, and still open, while a statement on it is alive.
  bool Close() noexcept;

 private:
  struct CloseDb {
    void operator()(sqlite3* db) const;
  };
  static Connection Open(const std::string& path, int flags);

  std::string path_;
  std::unique_ptr<sqlite3, CloseDb> db_;
};

// One write transaction: BEGIN IMMEDIATE on construction; rolled back on destruction unless
// Commit() has succeeded. Inside another transaction of the connection it is a savepoint of
// it: its commit keeps its changes for the outer one to commit, its rollback undoes them alone.
class Transaction {
 public:
  explicit Transaction(const Connection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void Commit();

 private:
  const Connection& connection_;
  bool nested_;
  bool open_ = true;
};

// "name" with inner quotes doubled: a table or column name of our schema in SQL text.
std::string QuoteName(std::string_view name);

}  // namespace zorvat
