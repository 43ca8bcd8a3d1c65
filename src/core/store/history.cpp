/*
 * Records task outcomes in the History table and reads them back, enforcing the
 * year-or-kHistoryMaxEntries rule as it goes. History prepares every statement once in its
 * constructor and runs each through a Run guard, so a statement is always reset between uses.
 * Record writes a row and then calls PruneNow, inside its own transaction unless the caller
 * already has one open. Prune first asks Outgrown, which only reads, and writes only when
 * something must go. Read and NewestOfEachTask share one SELECT, and the CSV functions turn the
 * records they return into text and write it to a file.
 */
#include "core/store/history.h"

#include <sqlite3.h>

#include <array>
#include <ctime>
#include <unordered_set>
#include <utility>

#include "core/calendar/date_strings.h"
#include "core/calendar/local_time.h"
#include "core/store/store_texts.h"
#include "platform/files.h"

namespace zorvat {
namespace {

// Links each result to its stored code and to the caption the user sees; kResultNames is the one
// table that is searched in both directions.
struct ResultNames {
  HistoryResult result;
  std::string_view code;
  std::string_view caption;
};

constexpr std::array<ResultNames, 7> kResultNames{{
    {HistoryResult::Performed, "performed", texts::kHistoryPerformed},
    {HistoryResult::Failed, "failed", texts::kHistoryFailed},
    {HistoryResult::Missed, "missed", texts::kHistoryMissed},
    {HistoryResult::Cancelled, "cancelled", texts::kHistoryCancelled},
    {HistoryResult::Continued, "continued", texts::kHistoryContinued},
    {HistoryResult::Edited, "edited", texts::kHistoryEdited},
    {HistoryResult::Postponed, "postponed", texts::kHistoryPostponed},
}};

// Linear search over the seven entries. A value missing from the table, such as an integer cast to
// HistoryResult, throws instead of returning a code.
const ResultNames& NamesOf(HistoryResult result) {
  for (const ResultNames& names : kResultNames) {
    if (names.result == result) return names;
  }
  throw Error("no history result " + std::to_string(static_cast<int>(result)));
}

// A kept statement is reset however its run ends, so no read of it outlives the call (a read
// left open would keep the write-ahead log from being copied back).
class Run {
 public:
  // Resetting on entry as well as in the destructor means a run starts from the first row even if
  // an earlier use stopped partway. The destructor also runs when Step or Bind throws.
  explicit Run(Statement& statement) : statement_(statement) { statement_.Reset(); }
  ~Run() { statement_.Reset(); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  Statement* operator->() const { return &statement_; }
  Statement& operator*() const { return statement_; }

 private:
  Statement& statement_;
};

// Converts through system_clock::to_time_t, so the fields are whole seconds in the process's local
// time zone.
std::tm LocalFields(Clock::time_point moment) {
  const std::time_t t = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

std::string LocalClockWithSeconds(const std::tm& local) {
  return FormatNumber(static_cast<std::uint32_t>(local.tm_hour), 2) + ":" +
         FormatNumber(static_cast<std::uint32_t>(local.tm_min), 2) + ":" +
         FormatNumber(static_cast<std::uint32_t>(local.tm_sec), 2);
}

// Uses floor, so a moment before the epoch rounds down rather than toward zero. Moment is stored
// in whole seconds, and the cutoff comparisons use this same conversion.
std::int64_t Seconds(Clock::time_point moment) {
  return std::chrono::floor<std::chrono::seconds>(moment).time_since_epoch().count();
}

// Column positions follow the column list in select_, so a change to that SELECT must be matched
// here. An unrecognised Result code throws with the EntryID instead of guessing a result.
HistoryRecord ReadRecord(const Statement& select) {
  HistoryRecord record;
  record.entryId = select.Column(0).AsInteger();
  record.moment = std::chrono::sys_seconds{std::chrono::seconds{select.Column(1).AsInteger()}};
  record.localDate = select.Column(2).AsString();
  record.localTime = select.Column(3).AsString();
  record.taskId = select.Column(4).AsInt32();
  record.description = select.Column(5).AsString();
  record.taskType = select.Column(6).AsInt32();
  const std::string code = select.Column(7).AsString();
  const std::optional<HistoryResult> result = HistoryResultFromCode(code);
  if (!result) throw Error("History row " + std::to_string(record.entryId) + " has the unknown result \"" + code + "\"");
  record.result = *result;
  record.reason = select.Column(8).AsString();
  return record;
}

// One field of a CSV row: quoted when it holds a separator, a quote or a line break, with each
// quote doubled.
void AppendCsvField(std::string& out, std::string_view field) {
  // A field is quoted only when it must be. For example, a"b becomes "a""b" and ab stays as it is.
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Every row, the last one included, ends with CRLF.
void AppendCsvRow(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (const std::string_view field : fields) {
    if (!first) out += ',';
    first = false;
    AppendCsvField(out, field);
  }
  out += "\r\n";
}

}  // namespace

std::string_view HistoryResultCode(HistoryResult result) { return NamesOf(result).code; }

// The inverse of HistoryResultCode. ReadRecord relies on the nullopt to reject rows whose code is
// unknown.
std::optional<HistoryResult> HistoryResultFromCode(std::string_view code) {
  for (const ResultNames& names : kResultNames) {
    if (names.code == code) return names.result;
  }
  return std::nullopt;
}

std::string_view HistoryResultCaption(HistoryResult result) { return NamesOf(result).caption; }

Clock::time_point HistoryCutoff(Clock::time_point now) {
  const std::tm local = LocalFields(now);
  const int month = local.tm_mon + 1;
  // 29 February maps to 28 February, because the year before has no 29th. All other days keep
  // their day number, and the time of day is kept too.
  const int day = month == 2 && local.tm_mday == 29 ? 28 : local.tm_mday;
  const auto cutoff = LocalToInstant(local.tm_year + 1900 - 1, month, day, local.tm_hour, local.tm_min, local.tm_sec);
  // The fields always name a day and a time; the fall-back only keeps the rule total.
  return cutoff.value_or(now - std::chrono::days{365});
}

// In deleteOldest_, ties within one second are broken by the lower EntryID. In select_, a NULL
// parameter turns its condition off, and ifnull(?3, -1) gives LIMIT -1, which SQLite treats as no
// limit.
History::History(const Connection& connection, const Clock& clock)
    : connection_(connection),
      clock_(clock),
      insert_(connection.Prepare(
          "INSERT INTO History (Moment, LocalDate, LocalTime, TaskID, Des, TaskType, Result, Reason) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")),
      // Both deletes walk the Moment index from its start, so they cost little when there is
      // nothing to remove, which is nearly always.
      deleteBefore_(connection.Prepare("DELETE FROM History WHERE Moment < ?1")),
      anyBefore_(connection.Prepare("SELECT 1 FROM History WHERE Moment < ?1 LIMIT 1")),
      count_(connection.Prepare("SELECT count(*) FROM History")),
      deleteOldest_(connection.Prepare(
          "DELETE FROM History WHERE EntryID IN (SELECT EntryID FROM History ORDER BY Moment, EntryID LIMIT ?1)")),
      select_(connection.Prepare(
          "SELECT EntryID, Moment, LocalDate, LocalTime, TaskID, Des, TaskType, Result, Reason FROM History "
          "WHERE (?1 IS NULL OR TaskID = ?1) AND (?2 IS NULL OR Result = ?2) "
          "ORDER BY Moment DESC, EntryID DESC LIMIT ifnull(?3, -1)")) {}

// The clock is read once, so the default moment and the pruning cutoff both use the same now.
std::int64_t History::Record(const HistoryEntry& entry) {
  const Clock::time_point now = clock_.Now();
  const Clock::time_point moment = entry.moment.value_or(now);
  const std::tm local = LocalFields(moment);
  // A caller that has a transaction open keeps the row and the pruning inside it.
  std::optional<Transaction> transaction;
  // A nonzero autocommit means no transaction is open, so Record opens its own. Otherwise the
  // insert and the pruning join the caller's transaction.
  if (sqlite3_get_autocommit(connection_.Handle()) != 0) transaction.emplace(connection_);
  const Run insert(insert_);
  insert->Bind(1, Seconds(moment))
      .Bind(2, DateToSolarStr(moment))
      .Bind(3, LocalClockWithSeconds(local))
      .Bind(4, entry.taskId)
      .Bind(5, entry.description)
      .Bind(6, entry.taskType)
      .Bind(7, HistoryResultCode(entry.result))
      .Bind(8, entry.reason);
  insert->Step();
  // The rowid is read straight after the insert, before PruneNow runs its deletes.
  const std::int64_t id = sqlite3_last_insert_rowid(connection_.Handle());
  PruneNow(now);
  if (transaction) transaction->Commit();
  return id;
}

// Each Run sits in its own scope, so anyBefore_ is reset before count_ runs. The cheap check for
// an expired row comes first, and the count runs only when no row has expired.
bool History::Outgrown(Clock::time_point now) {
  {
    const Run anyBefore(anyBefore_);
    anyBefore->Bind(1, Seconds(HistoryCutoff(now)));
    if (anyBefore->Step()) return true;
  }
  const Run countRows(count_);
  countRows->Step();
  return countRows->Column(0).AsInteger() > kHistoryMaxEntries;
}

std::int64_t History::Prune() {
  // Reads first: a start that finds nothing to remove takes no write lock and writes nothing.
  if (!Outgrown(clock_.Now())) return 0;
  std::optional<Transaction> transaction;
  if (sqlite3_get_autocommit(connection_.Handle()) != 0) transaction.emplace(connection_);
  const std::int64_t removed = PruneNow(clock_.Now());
  if (transaction) transaction->Commit();
  return removed;
}

// Expired rows go first, then the count decides the overflow. For example, 10003 rows left after
// the first delete gives a limit of 3 for deleteOldest_.
std::int64_t History::PruneNow(Clock::time_point now) {
  std::int64_t removed = 0;
  {
    const Run deleteBefore(deleteBefore_);
    deleteBefore->Bind(1, Seconds(HistoryCutoff(now)));
    deleteBefore->Step();
    // sqlite3_changes64 is read right after each delete's Step, while it still refers to that
    // delete.
    removed += sqlite3_changes64(connection_.Handle());
  }
  std::int64_t count = 0;
  {
    // count(*) of a whole table reads only the page counts of its smallest index.
    const Run countRows(count_);
    countRows->Step();
    count = countRows->Column(0).AsInteger();
  }
  if (count <= kHistoryMaxEntries) return removed;
  const Run deleteOldest(deleteOldest_);
  deleteOldest->Bind(1, count - kHistoryMaxEntries);
  deleteOldest->Step();
  return removed + sqlite3_changes64(connection_.Handle());
}

std::vector<HistoryRecord> History::Read(const HistoryFilter& filter) {
  const Run select(select_);
  // Only the filter fields that are set are bound.
  if (filter.taskId) select->Bind(1, *filter.taskId);
  if (filter.result) select->Bind(2, HistoryResultCode(*filter.result));
  if (filter.limit) select->Bind(3, *filter.limit);
  std::vector<HistoryRecord> records;
  while (select->Step()) records.push_back(ReadRecord(*select));
  return records;
}

// Walks the whole table newest first. The first row seen for each TaskID (column 4) is that task's
// newest row, and every later row for the same task is skipped.
std::vector<HistoryRecord> History::NewestOfEachTask() {
  // Newest first along the moment's index, a task's first row kept: measured faster than a
  // window over the table, which sorts it by task first.
  const Run select(select_);
  std::unordered_set<std::int32_t> seen;
  std::vector<HistoryRecord> records;
  while (select->Step()) {
    if (seen.insert(select->Column(4).AsInt32()).second) records.push_back(ReadRecord(*select));
  }
  return records;
}

// The three leading bytes are the byte-order mark. The task id and action code are written in
// decimal, and the result is written as its caption, not its stored code.
std::string HistoryCsv(const std::vector<HistoryRecord>& records) {
  std::string out = "\xEF\xBB\xBF";
  AppendCsvRow(out, {texts::kHistoryDateColumn, texts::kHistoryTimeColumn, texts::kHistoryTaskColumn,
                     texts::kHistoryDescriptionColumn, texts::kHistoryActionColumn, texts::kHistoryResultColumn,
                     texts::kHistoryReasonColumn});
  for (const HistoryRecord& record : records) {
    AppendCsvRow(out, {record.localDate, record.localTime, std::to_string(record.taskId), record.description,
                       std::to_string(record.taskType), HistoryResultCaption(record.result), record.reason});
  }
  return out;
}

std::error_code ExportHistoryCsv(const std::filesystem::path& path, const std::vector<HistoryRecord>& records) {
  using std::filesystem::perms;
  // Owner read and write only. Any existing file at path is replaced.
  return WriteFileAtomically(path, HistoryCsv(records), perms::owner_read | perms::owner_write, ExistingFile::Replace);
}

}  // namespace zorvat
