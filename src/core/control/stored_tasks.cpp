#include "core/control/stored_tasks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <limits>

#include "core/settings/paths.h"
#include "core/store/data_module.h"
#include "core/store/schema_upgrade.h"
#include "core/store/sqlite.h"

namespace zorvat {
namespace {

// The columns a listing reads, in the order of ListedField.
std::string SelectTasks() {
  std::string sql = "SELECT ";
  for (const std::string_view name : kListedNames) sql.append(name).append(", ");
  sql.resize(sql.size() - 2);
  return sql + " FROM Tasks ORDER BY TaskID";
}

// A value this reader leaves to the data module, whose reading of it (a conversion, or the
// error it reports) is the one the user gets.
struct LeftToTheDataModule {};

// The values of the current row. Only the numbers the schema makes are read here, 32-bit
// integers; whatever else a number column may hold is the data module's to read.
class StoredRow {
 public:
  explicit StoredRow(const Statement& statement) : statement_(statement) {}

  std::int32_t Integer(int column) const {
    if (statement_.ColumnStored(column) != Statement::Stored::Integer) throw LeftToTheDataModule();
    const std::int64_t number = statement_.ColumnInteger(column);
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
      throw LeftToTheDataModule();
    }
    return static_cast<std::int32_t>(number);
  }
  bool Boolean(int column) const { return Integer(column) != 0; }
  // Null reads as empty, and anything else as its text, as Statement::Column gives it.
  std::string Text(int column) const { return std::string(statement_.ColumnText(column)); }
  // An integer or null, as the data module's runners read it.
  std::optional<std::int64_t> Moment(int column) const {
    const Statement::Stored stored = statement_.ColumnStored(column);
    if (stored == Statement::Stored::Null) return std::nullopt;
    if (stored != Statement::Stored::Integer) throw LeftToTheDataModule();
    return statement_.ColumnInteger(column);
  }

 private:
  const Statement& statement_;
};

// What the data module refuses before reading a row; the file is left to it to say so.
bool OpensAsTheDataModuleWould(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

std::vector<TaskListing> ReadRows(const std::string& path) {
  // Read only: a file left in WAL by a killed copy is read with its log, and neither is changed.
  const Connection connection = Connection::OpenReadOnlyUnshared(path);
  connection.Execute(kBusyTimeout);
  // One snapshot from the schema's checks to the last row.
  connection.Execute("BEGIN");
  if (connection.QueryValue("PRAGMA user_version") != Value(kSchemaVersion)) throw LeftToTheDataModule();
  CheckSchema(connection);
  // The data module refuses a file whose warning lead time it cannot read.
  Statement config = connection.Prepare("SELECT Snooze FROM Config");
  if (config.Step()) StoredRow(config).Integer(0);
  std::vector<TaskListing> tasks;
  tasks.reserve(static_cast<std::size_t>(connection.QueryValue("SELECT count(*) FROM Tasks").AsInteger()));
  Statement select = connection.Prepare(SelectTasks());
  const StoredRow row(select);
  while (select.Step()) tasks.push_back(ListingOf(row));
  return tasks;
}

}  // namespace

std::optional<std::vector<TaskListing>> ReadStoredTasks(const std::string& databasePath) {
  try {
    const std::string path = databasePath.empty() ? GetDatabaseFile() : databasePath;
    if (!OpensAsTheDataModuleWould(path)) return std::nullopt;
    return ReadRows(path);
  } catch (const LeftToTheDataModule&) {
    return std::nullopt;
  } catch (const std::exception&) {
    // The data module meets the same failure, and reports it as it does.
    return std::nullopt;
  }
}

std::optional<int> ListStoredTasks(const Command& command, const Holidays& holidays,
                                   std::chrono::system_clock::time_point now, std::string& out,
                                   const std::string& databasePath) {
  if (command.kind != CommandKind::List && command.kind != CommandKind::Next) return std::nullopt;
  std::optional<std::vector<TaskListing>> tasks = ReadStoredTasks(databasePath);
  if (!tasks) return std::nullopt;
  std::string listing;
  try {
    FillNextRuns(*tasks, holidays, now);
    listing = ListingOutput(command, std::move(*tasks));
  } catch (const std::exception&) {
    // A date no run can be worked out from: the data module's commands say so in their words.
    return std::nullopt;
  }
  // Megabytes for thousands of tasks: moved, not copied, where nothing was printed yet.
  out.empty() ? void(out = std::move(listing)) : void(out += listing);
  return kExitSuccess;
}

}  // namespace zorvat
