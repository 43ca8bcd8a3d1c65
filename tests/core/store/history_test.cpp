// The History table through the data module, on a copy of the delivered database: what is
// recorded is read back newest first and filtered, the rows past a year or past 10,000 go, and
// the exported file holds exactly the bytes a spreadsheet program needs.

#include "core/store/history.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "core/store/data_module.h"
#include "support/delivered_database.h"
#include "support/fake_task_runner.h"
#include "support/temp_dir.h"

namespace zorvat {

void PrintTo(const HistoryRecord& r, std::ostream* os) {
  *os << "{" << r.entryId << ", " << r.moment.time_since_epoch().count() << ", " << r.localDate << " " << r.localTime
      << ", task " << r.taskId << " \"" << r.description << "\" type " << r.taskType << ", "
      << HistoryResultCode(r.result) << " \"" << r.reason << "\"}";
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::chrono::sys_seconds Seconds(Clock::time_point moment) { return std::chrono::floor<std::chrono::seconds>(moment); }

class HistoryTest : public testing::Test {
 protected:
  void SetUp() override { test::CopyDeliveredDatabase(path); }

  std::unique_ptr<DataModule> Start() {
    return std::make_unique<DataModule>(DataModuleServices{
        clock, runners, path.string(), {}, [](const std::exception& e) { ADD_FAILURE() << e.what(); }});
  }

  Value Stored(const std::string& sql) const { return Connection::OpenExisting(path.string()).QueryValue(sql); }

  // Rows written as another copy of the program would have: one a second from `first`.
  void Fill(std::int64_t rows, Clock::time_point first) const {
    const Connection connection = Connection::OpenExisting(path.string());
    Transaction transaction(connection);
    Statement insert = connection.Prepare(
        "INSERT INTO History (Moment, LocalDate, LocalTime, TaskID, Des, TaskType, Result) "
        "VALUES (?1, '1403/05/10', '10:15:00', ?2, 'filled', 3, 'performed')");
    for (std::int64_t i = 0; i < rows; ++i) {
      insert.Bind(1, Seconds(first).time_since_epoch().count() + i).Bind(2, i);
      insert.Step();
      insert.Reset();
    }
    transaction.Commit();
  }

  static std::vector<std::int32_t> TaskIds(const std::vector<HistoryRecord>& records) {
    std::vector<std::int32_t> ids;
    for (const HistoryRecord& record : records) ids.push_back(record.taskId);
    return ids;
  }

  test::TempDir dir;
  fs::path path = dir / "Zorvat.dat";
  ManualClock clock{test::LocalTime(2024, 7, 31, 10, 15)};  // 1403/05/10
  test::FakeTaskRunnerFactory runners;
};

TEST_F(HistoryTest, EachOutcomeIsReadBackNewestFirstAndOutlivesTheProgram) {
  struct Case {
    HistoryResult result;
    std::int32_t taskId;
    std::int32_t taskType;
    std::string description;
    std::string reason;
    std::optional<Clock::time_point> moment;  // given by the caller; else the clock's, 90 s apart
    std::string localDate;
    std::string localTime;
  };
  const Case cases[] = {
      {HistoryResult::Continued, 3, 3, "خاموش كردن سيستم در ساعت 10:16", "", {}, "1403/05/10", "10:15:00"},
      {HistoryResult::Performed, 3, 3, "خاموش كردن سيستم در ساعت 10:16", "", {}, "1403/05/10", "10:16:30"},
      {HistoryResult::Failed, 20, 9, "اجراي برنامه", "No such file or directory: /usr/bin/nothing", {}, "1403/05/10",
       "10:18:00"},
      // Recorded late, at the resume, for the moment it should have run: it sorts by that moment.
      {HistoryResult::Missed, 5, 4, "قفل", "the computer was asleep", test::LocalTime(2024, 7, 30, 23, 59, 59),
       "1403/05/09", "23:59:59"},
      {HistoryResult::Cancelled, 7, 5, "انتظار", "", {}, "1403/05/10", "10:19:30"},
      {HistoryResult::Edited, 7, 5, "انتظار", "", {}, "1403/05/10", "10:21:00"},
      {HistoryResult::Postponed, 8, 6, "هايبرنيت", "30", {}, "1403/05/10", "10:22:30"},
  };
  std::vector<HistoryRecord> expected;
  {
    auto module = Start();
    for (const Case& c : cases) {
      const Clock::time_point moment = c.moment.value_or(clock.Now());
      const std::int64_t id = module->RecordHistory({c.taskId, c.description, c.taskType, c.result, c.reason, c.moment});
      expected.push_back({id, Seconds(moment), c.localDate, c.localTime, c.taskId, c.description, c.taskType, c.result,
                          c.reason});
      if (!c.moment) clock.Advance(90s);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const HistoryRecord& a, const HistoryRecord& b) { return a.moment > b.moment; });
    EXPECT_EQ(module->ReadHistory(), expected);
  }
  // As stored: the result's code, the moment in seconds since the epoch.
  EXPECT_EQ(Stored("SELECT group_concat(Result, ' ') FROM (SELECT Result FROM History ORDER BY EntryID)"),
            Value("continued performed failed missed cancelled edited postponed"));
  EXPECT_EQ(Stored("SELECT Moment FROM History WHERE Result = 'performed'"),
            Value(Seconds(test::LocalTime(2024, 7, 31, 10, 16, 30)).time_since_epoch().count()));
  auto again = Start();
  EXPECT_EQ(again->ReadHistory(), expected);
}

// The zone of the machine for the life of the object.
class Zone {
 public:
  explicit Zone(const char* zone) {
    const char* old = std::getenv("TZ");
    if (old != nullptr) saved_ = old;
    Set(zone);
  }
  ~Zone() {
    if (saved_) {
      Set(saved_->c_str());
    } else {
      unsetenv("TZ");
      tzset();
    }
  }
  Zone(const Zone&) = delete;
  Zone& operator=(const Zone&) = delete;
  static void Set(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(HistoryTest, AnEntryKeepsTheWallTimeOfItsRecordingAndSortsByItsInstant) {
  const Zone zone("Asia/Tehran");
  auto module = Start();
  const Clock::time_point lastOfYear = test::LocalTime(2025, 3, 20, 23, 30);  // 1403/12/30 in Tehran
  module->RecordHistory({1, "", 3, HistoryResult::Performed, "", lastOfYear});
  // The machine moves to another zone: the same instant a second later is three and a half
  // hours earlier by the wall clock, and still the newer entry.
  Zone::Set("UTC");
  module->RecordHistory({2, "", 3, HistoryResult::Performed, "", lastOfYear + 1s});
  const std::vector<HistoryRecord> records = module->ReadHistory();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].taskId, 2);
  EXPECT_EQ(records[0].localDate + " " + records[0].localTime, "1403/12/30 20:00:01");
  EXPECT_EQ(records[1].localDate + " " + records[1].localTime, "1403/12/30 23:30:00");
  EXPECT_EQ(records[1].moment, Seconds(lastOfYear));
}

TEST_F(HistoryTest, FiltersByTaskByResultAndToTheNewest) {
  auto module = Start();
  const std::pair<std::int32_t, HistoryResult> recorded[] = {
      {1, HistoryResult::Performed}, {2, HistoryResult::Failed},    {1, HistoryResult::Failed},
      {3, HistoryResult::Missed},    {1, HistoryResult::Performed}, {2, HistoryResult::Cancelled},
  };
  for (const auto& [taskId, result] : recorded) {
    module->RecordHistory({taskId, "task " + std::to_string(taskId), 3, result, "", {}});
    clock.Advance(1min);
  }
  struct Case {
    HistoryFilter filter;
    std::vector<std::int32_t> taskIds;  // newest first
  };
  const Case cases[] = {
      {{}, {2, 1, 3, 1, 2, 1}},
      {{1, {}}, {1, 1, 1}},
      {{2, {}}, {2, 2}},
      {{4, {}}, {}},
      {{{}, HistoryResult::Failed}, {1, 2}},
      {{{}, HistoryResult::Postponed}, {}},
      {{1, HistoryResult::Performed}, {1, 1}},
      {{2, HistoryResult::Performed}, {}},
      {{3, HistoryResult::Missed}, {3}},
      {{{}, {}, 2}, {2, 1}},
      {{1, {}, 2}, {1, 1}},
      {{1, HistoryResult::Failed, 5}, {1}},
      {{{}, {}, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "task " << c.filter.taskId.value_or(-1) << ", result "
                                    << (c.filter.result ? HistoryResultCode(*c.filter.result) : "any") << ", limit "
                                    << c.filter.limit.value_or(-1));
    const std::vector<HistoryRecord> records = module->ReadHistory(c.filter);
    EXPECT_EQ(TaskIds(records), c.taskIds);
    for (const HistoryRecord& record : records) {
      if (c.filter.result) {
        EXPECT_EQ(record.result, *c.filter.result);
      }
    }
  }
}

// A task's last result is its newest row by moment: a missed run recorded late with its earlier
// due moment is not, and two rows of one second go by the order of recording.
TEST_F(HistoryTest, TheNewestOfEachTaskIsItsLastResult) {
  auto module = Start();
  const Clock::time_point start = clock.Now();
  module->RecordHistory({1, "one", 3, HistoryResult::Performed, "", {}});
  module->RecordHistory({2, "two", 3, HistoryResult::Failed, "", {}});
  module->RecordHistory({2, "two", 3, HistoryResult::Cancelled, "", {}});  // the same second
  clock.Advance(1min);
  module->RecordHistory({3, "three", 3, HistoryResult::Performed, "", {}});
  module->RecordHistory({1, "one", 3, HistoryResult::Missed, "", start - 1h});  // recorded last, due earlier
  const std::vector<HistoryRecord> newest = module->NewestHistoryOfEachTask();
  std::vector<std::pair<std::int32_t, HistoryResult>> shown;
  for (const HistoryRecord& record : newest) shown.emplace_back(record.taskId, record.result);
  EXPECT_EQ(shown, (std::vector<std::pair<std::int32_t, HistoryResult>>{
                       {3, HistoryResult::Performed}, {2, HistoryResult::Cancelled}, {1, HistoryResult::Performed}}));
  EXPECT_EQ(newest.front().entryId, module->ReadHistory({.limit = 1}).front().entryId);
}

TEST_F(HistoryTest, ARowIsKeptForAYearToTheSecond) {
  struct Cutoff {
    Clock::time_point now;
    Clock::time_point cutoff;
  };
  const Cutoff cutoffs[] = {
      {test::LocalTime(2025, 7, 31, 10, 15), test::LocalTime(2024, 7, 31, 10, 15)},
      {test::LocalTime(2025, 3, 1, 0, 0), test::LocalTime(2024, 3, 1, 0, 0)},
      {test::LocalTime(2028, 2, 29, 12, 30, 5), test::LocalTime(2027, 2, 28, 12, 30, 5)},
      {test::LocalTime(2026, 1, 1, 0, 0), test::LocalTime(2025, 1, 1, 0, 0)},
  };
  for (const Cutoff& c : cutoffs) EXPECT_EQ(HistoryCutoff(c.now), c.cutoff);

  clock.Set(test::LocalTime(2025, 7, 31, 10, 15));
  auto module = Start();
  // Recorded now for moments of the past: what is already past its year goes with its own recording.
  const std::pair<std::int32_t, Clock::time_point> recorded[] = {
      {1, test::LocalTime(2024, 7, 31, 10, 14, 59)},
      {2, test::LocalTime(2024, 7, 31, 10, 15)},
      {3, test::LocalTime(2024, 7, 31, 10, 15, 1)},
      {4, test::LocalTime(2025, 1, 1, 8, 0)},
  };
  for (const auto& [taskId, moment] : recorded) module->RecordHistory({taskId, "", 3, HistoryResult::Missed, "", moment});
  EXPECT_EQ(TaskIds(module->ReadHistory()), (std::vector<std::int32_t>{4, 3, 2}));

  // A second later the next recording takes the row that has now passed its year.
  clock.Advance(1s);
  module->RecordHistory({5, "", 3, HistoryResult::Performed, "", {}});
  EXPECT_EQ(TaskIds(module->ReadHistory()), (std::vector<std::int32_t>{5, 4, 3}));

  // Rows that aged while the program was not running are gone when it starts.
  module.reset();
  clock.Set(test::LocalTime(2026, 1, 1, 8, 0, 30));
  module = Start();
  EXPECT_EQ(TaskIds(module->ReadHistory()), (std::vector<std::int32_t>{5}));
}

TEST_F(HistoryTest, TenThousandRowsAtMostTheOldestGoingFirst) {
  const Clock::time_point first = clock.Now() - 20000s;
  // More than the limit, as a file written elsewhere may hold: the start trims it.
  Fill(kHistoryMaxEntries + 50, first);
  auto module = Start();
  EXPECT_EQ(Stored("SELECT count(*) FROM History"), Value(kHistoryMaxEntries));
  EXPECT_EQ(Stored("SELECT min(TaskID) FROM History"), Value(50));

  module->RecordHistory({-1, "new", 3, HistoryResult::Performed, "", {}});
  EXPECT_EQ(Stored("SELECT count(*) FROM History"), Value(kHistoryMaxEntries));
  EXPECT_EQ(Stored("SELECT min(TaskID) FROM History WHERE TaskID >= 0"), Value(51));
  // Oldest by moment, not by recording: a run missed before every kept row but recorded now is
  // the oldest row, and goes at once.
  module->RecordHistory({-2, "missed", 3, HistoryResult::Missed, "", first + 10s});
  EXPECT_TRUE(module->ReadHistory({-2, {}}).empty());
  module->RecordHistory({-3, "newer", 3, HistoryResult::Performed, "", {}});
  const std::vector<HistoryRecord> records = module->ReadHistory();
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kHistoryMaxEntries));
  // The same second: in the order of recording, newest first.
  EXPECT_EQ(records.front().taskId, -3);
  EXPECT_EQ(records[1].taskId, -1);
  EXPECT_EQ(records.back().taskId, 52);
}

TEST_F(HistoryTest, TheExportedFileHoldsExactlyTheCsvBytes) {
  auto module = Start();
  const HistoryEntry entries[] = {
      {3, "خاموش كردن سيستم در ساعت 10:16 روز 1403/05/10", 3, HistoryResult::Performed, "", {}},
      {20, "اجراي \"برنامه\", با پارامتر", 9, HistoryResult::Failed, "فايل\r\nپيدا نشد", {}},
      {5, " قفل ", 4, HistoryResult::Missed, "a\nb", {}},
      {7, "", 5, HistoryResult::Postponed, "\"", {}},
  };
  for (const HistoryEntry& entry : entries) {
    module->RecordHistory(entry);
    clock.Advance(61s);
  }
  const std::string expected =
      "\xEF\xBB\xBF"
      "تاريخ,ساعت,شماره برنامه,شرح,عمل,نتيجه,علت\r\n"
      "1403/05/10,10:18:03,7,,5,به تعويق افتاد,\"\"\"\"\r\n"
      "1403/05/10,10:17:02,5, قفل ,4,از دست رفت,\"a\nb\"\r\n"
      "1403/05/10,10:16:01,20,\"اجراي \"\"برنامه\"\", با پارامتر\",9,ناموفق,\"فايل\r\nپيدا نشد\"\r\n"
      "1403/05/10,10:15:00,3,خاموش كردن سيستم در ساعت 10:16 روز 1403/05/10,3,انجام شد,\r\n";
  EXPECT_EQ(HistoryCsv(module->ReadHistory()), expected);

  const fs::path file = dir / "history.csv";
  test::WriteFile(file, "an older export");
  EXPECT_FALSE(ExportHistoryCsv(file, module->ReadHistory()));
  EXPECT_EQ(test::ReadFile(file), expected);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // Only the header when nothing is let through.
  EXPECT_EQ(HistoryCsv(module->ReadHistory({99, {}})), "\xEF\xBB\xBF"
                                                       "تاريخ,ساعت,شماره برنامه,شرح,عمل,نتيجه,علت\r\n");
  // A folder that is not there: the error says so and nothing is written.
  const fs::path nowhere = dir / "missing" / "history.csv";
  EXPECT_EQ(ExportHistoryCsv(nowhere, module->ReadHistory()), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(HistoryTest, ARefusedRecordingWritesNothingAndTheNextOneIsKept) {
  Fill(kHistoryMaxEntries, clock.Now() - 20000s);
  auto module = Start();
  const std::vector<HistoryRecord> before = module->ReadHistory();
  // An action code no task has: the table's check refuses the row, and the pruning with it.
  EXPECT_THROW(module->RecordHistory({1, "", 0, HistoryResult::Performed, "", {}}), DatabaseError);
  EXPECT_EQ(module->ReadHistory(), before);
  module->RecordHistory({1, "", 3, HistoryResult::Performed, "", {}});
  const std::vector<HistoryRecord> after = module->ReadHistory();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.front().taskId, 1);
  EXPECT_EQ(after.back().taskId, 1);  // the oldest filled row, TaskID 0, went
}

TEST_F(HistoryTest, TheTableRefusesWhatNoRecordingWrites) {
  const Connection connection = Connection::OpenExisting(path.string());
  const std::string insert = "INSERT INTO History (Moment, LocalDate, LocalTime, TaskID, TaskType, Result) VALUES ";
  struct Case {
    std::string values;
    bool taken;
  };
  const Case cases[] = {
      {"(0, '1348/10/11', '03:30:00', 1, 1, 'performed')", true},
      // No task row needs to exist: the history outlives its tasks.
      {"(0, '1348/10/11', '03:30:00', 999, 10, 'postponed')", true},
      {"(0, '1348/10/11', '03:30:00', 1, 11, 'performed')", false},
      {"(0, '1348/10/11', '03:30:00', 1, 0, 'performed')", false},
      {"(0, '1348/10/11', '03:30:00', 1, 3, 'done')", false},
      {"(0, '1348/10/11', '03:30:00', 1, 3, NULL)", false},
      {"(NULL, '1348/10/11', '03:30:00', 1, 3, 'missed')", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    if (c.taken) {
      EXPECT_NO_THROW(connection.Execute(insert + c.values));
    } else {
      EXPECT_THROW(connection.Execute(insert + c.values), DatabaseError);
    }
  }
  // The description and the reason left out are empty, never null.
  EXPECT_EQ(connection.QueryValue("SELECT count(*) FROM History WHERE Des = '' AND Reason = ''"), Value(2));
}

}  // namespace
}  // namespace zorvat
