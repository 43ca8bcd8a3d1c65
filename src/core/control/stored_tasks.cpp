#include "core/control/stored_tasks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <limits>
#include <utility>

#include "core/settings/paths.h"
#include "core/store/data_module.h"
#include "core/store/schema_upgrade.h"
#include "core/store/sqlite.h"

namespace zorvat {
namespace {

// A file the data module would report on as it opens it: it is left to it to say so.
struct LeftToTheDataModule {};

// The rows, and the month names their descriptions are shown with, from one snapshot.
struct StoredListing {
  std::vector<TaskListing> tasks;
  MonthNaming naming = MonthNaming::Iranian;
};

// What the data module refuses before reading a row; the file is left to it to say so.
bool OpensAsTheDataModuleWould(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

StoredListing ReadRows(const std::string& path) {
  // Read only: a file left in WAL by a killed copy is read with its log, and neither is changed.
  const Connection connection = Connection::OpenReadOnlyUnshared(path);
  connection.Execute(kBusyTimeout);
  // One snapshot from the schema's checks to the last row.
  connection.Execute("BEGIN");
  if (connection.QueryValue("PRAGMA user_version") != Value(kSchemaVersion)) throw LeftToTheDataModule();
  CheckSchema(connection);
  // The data module reports a warning lead time it cannot read, and starts without warnings.
  Statement config = connection.Prepare("SELECT Snooze FROM Config");
  if (config.Step() && config.ColumnStored(0) != Statement::Stored::Null) {
    const bool number = config.ColumnStored(0) == Statement::Stored::Integer;
    if (!number || config.ColumnInteger(0) < 0 || config.ColumnInteger(0) > std::numeric_limits<std::int32_t>::max()) {
      throw LeftToTheDataModule();
    }
  }
  return {ReadTaskRows(connection), StoredMonthNaming(connection)};
}

std::optional<StoredListing> ReadStoredListing(const std::string& databasePath) {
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

}  // namespace

std::optional<std::vector<TaskListing>> ReadStoredTasks(const std::string& databasePath) {
  std::optional<StoredListing> stored = ReadStoredListing(databasePath);
  if (!stored) return std::nullopt;
  return std::move(stored->tasks);
}

std::optional<int> ListStoredTasks(const Command& command, const Holidays& holidays,
                                   std::chrono::system_clock::time_point now, std::string& out,
                                   const std::string& databasePath) {
  if (command.kind != CommandKind::List && command.kind != CommandKind::Next) return std::nullopt;
  std::optional<StoredListing> stored = ReadStoredListing(databasePath);
  if (!stored) return std::nullopt;
  std::string listing;
  try {
    FillNextRuns(stored->tasks, holidays, now);
    listing = ListingOutput(command, std::move(stored->tasks), stored->naming);
  } catch (const std::exception&) {
    // A date no run can be worked out from: the data module's commands say so in their words.
    return std::nullopt;
  }
  // Megabytes for thousands of tasks: moved, not copied, where nothing was printed yet.
  out.empty() ? void(out = std::move(listing)) : void(out += listing);
  return kExitSuccess;
}

}  // namespace zorvat
