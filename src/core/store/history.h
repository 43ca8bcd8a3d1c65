#pragma once
// The History table: what became of each warning answered and of each action performed, failed
// or missed. Rows are kept for a year or kHistoryMaxEntries rows, whichever is fewer; every
// recording removes what that rule no longer keeps, so the table never grows past it.
//
// Used on the thread that owns the connection (the UI thread, through the data module).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/store/sqlite.h"
#include "platform/clock.h"

namespace zorvat {

inline constexpr std::int64_t kHistoryMaxEntries = 10000;

// Stored in History.Result as its code: "performed", "failed", "missed", "cancelled",
// "continued", "edited", "postponed". Text, not a number, so the file reads on its own and a
// result added later cannot shift the meaning of stored rows.
enum class HistoryResult {
  Performed,  // the action ran
  Failed,     // the action ran and the system refused or failed it; the reason says why
  Missed,     // the moment passed while the program or the computer was not running
  Cancelled,  // the warning was answered with Cancel
  Continued,  // the warning was answered with Continue
  Edited,     // the warning was answered with Edit
  Postponed,  // the warning was answered with a later moment
};

inline constexpr HistoryResult kHistoryResults[] = {
    HistoryResult::Performed, HistoryResult::Failed,  HistoryResult::Missed,    HistoryResult::Cancelled,
    HistoryResult::Continued, HistoryResult::Edited, HistoryResult::Postponed,
};

std::string_view HistoryResultCode(HistoryResult result);
// Nothing for a text that is no result's code.
std::optional<HistoryResult> HistoryResultFromCode(std::string_view code);
// The result as the user reads it, in the history window and in the exported file.
std::string_view HistoryResultCaption(HistoryResult result);

// What is recorded.
struct HistoryEntry {
  std::int32_t taskId = 0;
  std::string description;    // the task's Des at that moment
  std::int32_t taskType = 0;  // the action code, Action::PowerOn to Action::ModemReboot
  HistoryResult result = HistoryResult::Performed;
  std::string reason;  // may be empty
  // When it happened (a missed run: its due moment); nothing: now, by the clock.
  std::optional<Clock::time_point> moment;
};

// A stored row.
struct HistoryRecord {
  std::int64_t entryId = 0;
  std::chrono::sys_seconds moment;
  std::string localDate;  // solar date "yyyy/mm/dd" where the entry was recorded
  std::string localTime;  // "hh:mm:ss" there
  std::int32_t taskId = 0;
  std::string description;
  std::int32_t taskType = 0;
  HistoryResult result = HistoryResult::Performed;
  std::string reason;

  bool operator==(const HistoryRecord&) const = default;
};

// An empty field lets every row through.
struct HistoryFilter {
  std::optional<std::int32_t> taskId = std::nullopt;
  std::optional<HistoryResult> result = std::nullopt;
  std::optional<std::int32_t> limit = std::nullopt;  // the newest rows only, this many at most
};

class History {
 public:
  // The connection and the clock outlive this object; the connection cannot close while it lives.
  History(const Connection& connection, const Clock& clock);

  // Writes one row and removes what the rule no longer keeps, in one transaction (or in the
  // caller's, when one is open). Returns the row's EntryID. Throws DatabaseError.
  std::int64_t Record(const HistoryEntry& entry);
  // Newest first: by moment, and in the order of recording within one second.
  std::vector<HistoryRecord> Read(const HistoryFilter& filter = {});
  // The newest row of each task (its last result), newest first: one row a task, however many
  // the table keeps.
  std::vector<HistoryRecord> NewestOfEachTask();
  // Removes the rows older than a year before now and the oldest beyond kHistoryMaxEntries.
  // Returns how many went. Writes nothing when nothing must go.
  std::int64_t Prune();

 private:
  std::int64_t PruneNow(Clock::time_point now);
  // Some row is past the rule.
  bool Outgrown(Clock::time_point now);

  const Connection& connection_;
  const Clock& clock_;
  Statement insert_;
  Statement deleteBefore_;
  Statement anyBefore_;
  Statement count_;
  Statement deleteOldest_;
  Statement select_;
};

// The first moment a row recorded at `now` is still kept at: the same local wall time on the
// same day a year earlier (28 February for 29 February). TZ applies.
Clock::time_point HistoryCutoff(Clock::time_point now);

// The rows as a CSV file for spreadsheet programs: UTF-8 with a byte-order mark (without it they
// take the bytes for the local code page and the Persian text is lost), a header row, fields
// quoted as RFC 4180 says, CRLF after every row. Texts are kept as stored; dates and times in
// the database's forms.
std::string HistoryCsv(const std::vector<HistoryRecord>& records);
// HistoryCsv written to `path` whole or not at all (an existing file is replaced), readable by
// the user alone.
std::error_code ExportHistoryCsv(const std::filesystem::path& path, const std::vector<HistoryRecord>& records);

}  // namespace zorvat
