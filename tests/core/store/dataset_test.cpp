/*
 * Tests a Dataset, an editable view over one table that can be ordered and filtered, against a
 * fresh copy of the delivered database in each test. Each test moves a dataset through Browse,
 * Edit and Insert with Append, Edit, SetFieldValue, Post, Cancel and Delete. It then checks both
 * the dataset's own buffer and what the file holds, read through a second connection. Hooks,
 * observers, SetOrder, SetFilter and BulkChange are checked for when they run and for what a
 * refused or failed step leaves behind.
 */
#include "core/store/dataset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/error.h"
#include "support/delivered_database.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

using test::TempDir;

class DatasetTest : public testing::Test {
 protected:
  void SetUp() override {
    test::CopyDeliveredDatabase(path);
    // The copy must be in place before OpenExisting, which opens a file that is already there.
    connection = Connection::OpenExisting(path.string());
  }

  // What the file holds, read on a connection of its own.
  std::int64_t Count(const std::string& table) const {
    // A second connection reads only what has been written to the file, so a row that exists only
    // in the dataset's buffer is not counted.
    return Connection::OpenExisting(path.string()).QueryValue("SELECT count(*) FROM " + table).AsInteger();
  }
  Value Stored(const std::string& sql) const { return Connection::OpenExisting(path.string()).QueryValue(sql); }

  TempDir dir;
  // Members are built in declaration order, so `dir` must come before `path`, which is built from
  // it, and `path` before `connection`.
  std::filesystem::path path = dir / "Zorvat.dat";
  // Left default-constructed here and assigned in SetUp once the file exists.
  Connection connection;
};

TEST_F(DatasetTest, AppendedRowGetsItsKeyFromTheDatabaseAndTextIsStoredAsTyped) {
  Dataset modems(connection, "Modems", "ModemID");
  modems.Open();
  const std::size_t before = modems.RecordCount();
  // The test expects the database to hand out the next key after the current maximum; if that is
  // 12, the posted row must read back as 13.
  const std::int64_t highest = Stored("SELECT max(ModemID) FROM Modems").AsInteger();
  // A value is never part of the SQL text, so quotes and semicolons are just characters.
  const std::string name = "Modem 'X'); DROP TABLE Modems; --";

  modems.Append();
  EXPECT_EQ(modems.State(), DatasetState::Insert);
  // The key stays null in Insert state because the database assigns it only at Post.
  EXPECT_TRUE(modems.FieldByName("ModemID").IsNull());
  modems.SetFieldValue("Des", name);
  modems.SetFieldValue("command", "reboot");  // names match without regard to case
  modems.Post();

  EXPECT_EQ(modems.State(), DatasetState::Browse);
  EXPECT_EQ(modems.RecordCount(), before + 1);
  // After Post, the buffer holds the key the database assigned, not the null it had while
  // inserting.
  EXPECT_EQ(modems.FieldByName("ModemID"), Value(highest + 1));
  EXPECT_EQ(modems.FieldByName("Des"), Value(name));
  EXPECT_EQ(Stored("SELECT Des FROM Modems WHERE ModemID = " + std::to_string(highest + 1)), Value(name));
}

TEST_F(DatasetTest, NewRecordStartsWithTheColumnDefaults) {
  // No key field is given here, unlike the Modems datasets.
  Dataset tasks(connection, "Tasks");
  tasks.Open();
  tasks.Append();
  // Append fills the buffer from the column defaults: Active has a default of 1, while TaskID and
  // Des have none and start null.
  EXPECT_EQ(tasks.FieldByName("Active"), Value(1));
  EXPECT_TRUE(tasks.FieldByName("TaskID").IsNull());
  EXPECT_TRUE(tasks.FieldByName("Des").IsNull());
}

TEST_F(DatasetTest, RefusedPostKeepsTheRecordAsTypedAndWritesNothing) {
  Dataset modems(connection, "Modems", "ModemID");
  int afterPost = 0;
  // A BeforePost hook that throws stops the post: Post rethrows, and AfterPost must not run.
  modems.Hooks.BeforePost = [](Dataset&) { throw Error("refused"); };
  modems.Hooks.AfterPost = [&](Dataset&) { ++afterPost; };
  modems.Open();
  const std::int64_t stored = Count("Modems");

  modems.Edit();
  modems.SetFieldValue("Des", "typed");
  EXPECT_THROW(modems.Post(), Error);
  EXPECT_EQ(modems.State(), DatasetState::Edit);
  EXPECT_EQ(modems.FieldByName("Des"), Value("typed"));
  // Edit acts on the first row by ModemID, which is current right after Open.
  EXPECT_NE(Stored("SELECT Des FROM Modems ORDER BY ModemID LIMIT 1"), Value("typed"));

  modems.Cancel();
  modems.Append();
  modems.SetFieldValue("Des", "new");
  EXPECT_THROW(modems.Post(), Error);
  EXPECT_EQ(modems.State(), DatasetState::Insert);
  EXPECT_EQ(modems.FieldByName("Des"), Value("new"));
  EXPECT_EQ(Count("Modems"), stored);
  EXPECT_EQ(afterPost, 0);
}

TEST_F(DatasetTest, FailedWriteLeavesFileRowsAndBufferAsTheyWere) {
  Dataset modems(connection, "Modems", "ModemID");
  std::vector<std::string> errors;
  // The hook gets the database's exception before Post rethrows it; the size check below expects
  // exactly one call per failed post.
  modems.Hooks.OnPostError = [&](Dataset&, const std::exception& e) { errors.emplace_back(e.what()); };
  modems.Open();
  const std::size_t rows = modems.RecordCount();
  const Value firstName = modems.FieldByName("Des");

  modems.Edit();
  // A default Value is null, which the table's NOT NULL constraint on Des refuses.
  modems.SetFieldValue("Des", Value());  // Des may not be null
  EXPECT_THROW(modems.Post(), DatabaseError);
  EXPECT_EQ(modems.State(), DatasetState::Edit);
  EXPECT_TRUE(modems.FieldByName("Des").IsNull());
  // OldValue still holds the stored value while the edited buffer holds the null.
  EXPECT_EQ(modems.OldValue("Des"), firstName);
  EXPECT_EQ(Stored("SELECT Des FROM Modems ORDER BY ModemID LIMIT 1"), firstName);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("NOT NULL"), std::string::npos) << errors[0];

  modems.Cancel();
  EXPECT_EQ(modems.FieldByName("Des"), firstName);
  modems.Append();
  // Command is never set on this row, and the post is expected to fail with a DatabaseError, as
  // the null Des did.
  modems.SetFieldValue("Des", "no command");
  EXPECT_THROW(modems.Post(), DatabaseError);
  // Cancel drops the unposted row, so the count returns to `rows`.
  modems.Cancel();
  EXPECT_EQ(modems.RecordCount(), rows);
  EXPECT_EQ(Count("Modems"), static_cast<std::int64_t>(rows));
  // The connection is usable after the failures.
  modems.Edit();
  modems.SetFieldValue("Des", "renamed");
  // This succeeds only if the failed statements left no open transaction or lock on the
  // connection.
  modems.Post();
  EXPECT_EQ(Stored("SELECT Des FROM Modems ORDER BY ModemID LIMIT 1"), Value("renamed"));
}

TEST_F(DatasetTest, MovingToAnotherRowPostsThePendingChangeAndCancelDiscardsIt) {
  Dataset modems(connection, "Modems", "ModemID");
  modems.Open();
  modems.Edit();
  modems.SetFieldValue("Command", "restart");
  // Next while editing first posts the change to the row with key 1 and then moves to row 1, the
  // row with key 2.
  EXPECT_TRUE(modems.Next());
  EXPECT_EQ(modems.State(), DatasetState::Browse);
  EXPECT_EQ(modems.RecNo(), 1u);
  EXPECT_EQ(Stored("SELECT Command FROM Modems WHERE ModemID = 1"), Value("restart"));

  modems.Edit();
  modems.SetFieldValue("Command", "discarded");
  modems.Cancel();
  // Cancel brings the buffer back to the stored value and writes nothing.
  EXPECT_EQ(modems.FieldByName("Command"), Stored("SELECT Command FROM Modems WHERE ModemID = 2"));
  EXPECT_NE(Stored("SELECT Command FROM Modems WHERE ModemID = 2"), Value("discarded"));
}

TEST_F(DatasetTest, DeleteRemovesTheRowAndTheNextOneBecomesCurrent) {
  Dataset modems(connection, "Modems", "ModemID");
  int before = 0, after = 0;
  // BeforeDelete runs while the row to delete is still current, so it reads key 3; AfterDelete
  // copies the key only if the delete got that far.
  modems.Hooks.BeforeDelete = [&](Dataset& d) { before = static_cast<int>(d.FieldByName("ModemID").AsInteger()); };
  modems.Hooks.AfterDelete = [&](Dataset&) { after = before; };
  modems.Open();
  const std::size_t rows = modems.RecordCount();
  ASSERT_TRUE(modems.Locate("ModemID", 3));
  modems.Delete();
  EXPECT_EQ(after, 3);
  EXPECT_EQ(modems.RecordCount(), rows - 1);
  EXPECT_EQ(modems.FieldByName("ModemID"), Value(4));
  EXPECT_EQ(Count("Modems"), static_cast<std::int64_t>(rows - 1));
  // With no matching row, the query's value is null.
  EXPECT_TRUE(Stored("SELECT Des FROM Modems WHERE ModemID = 3").IsNull());

  modems.Last();
  const Value previous = modems.ValueAt(modems.RecNo() - 1, modems.FieldIndex("ModemID"));
  // The last row has no next row, so after Delete the row before it becomes current.
  modems.Delete();
  EXPECT_EQ(modems.FieldByName("ModemID"), previous);

  // A refused delete deletes nothing.
  modems.Hooks.BeforeDelete = [](Dataset&) { throw Error("kept"); };
  // The throwing hook is reached before any write, so two rows are gone in all, not three.
  EXPECT_THROW(modems.Delete(), Error);
  EXPECT_EQ(Count("Modems"), static_cast<std::int64_t>(rows - 2));
}

TEST_F(DatasetTest, LocateFindsAnIntegerTypedAsText) {
  Dataset modems(connection, "Modems", "ModemID");
  modems.Open();
  // The text "5" matches the integer key 5; a failed Locate leaves the current row where it was.
  EXPECT_TRUE(modems.Locate("ModemID", "5"));
  EXPECT_EQ(modems.FieldByName("ModemID"), Value(5));
  EXPECT_FALSE(modems.Locate("ModemID", 999));
  EXPECT_EQ(modems.FieldByName("ModemID"), Value(5));
  EXPECT_THROW(modems.Locate("NoSuchField", 1), Error);
}

TEST_F(DatasetTest, AnOrderRanksTheRowsKeepsTheCurrentOneAndHoldsThroughPostsAndFilters) {
  Dataset modems(connection, "Modems", "ModemID");
  modems.Open();
  const auto ids = [&] {
    std::vector<std::int64_t> shown;
    // Reads the rows in displayed order, which follows any order and filter in force.
    for (std::size_t row = 0; row < modems.RecordCount(); ++row) {
      shown.push_back(modems.ValueAt(row, modems.FieldIndex("ModemID")).AsInteger());
    }
    return shown;
  };
  const std::vector<std::int64_t> stored = ids();
  ASSERT_GE(stored.size(), 4u);
  ASSERT_TRUE(modems.Locate("ModemID", stored[1]));

  // Odd keys first, each group in the stored order.
  modems.SetOrder([](const RowView& row) { return row["ModemID"].AsInteger() % 2 == 0 ? 1 : 0; });
  std::vector<std::int64_t> expected;
  for (const int parity : {1, 0}) {
    for (const std::int64_t id : stored) {
      if (id % 2 == parity) expected.push_back(id);
    }
  }
  EXPECT_EQ(ids(), expected);
  EXPECT_EQ(modems.FieldByName("ModemID"), Value(stored[1]));  // still current

  // A new row takes its place by its rank, and is current.
  modems.SetOrder([](const RowView& row) { return -row["ModemID"].AsInteger(); });
  modems.Append();
  modems.SetFieldValue("Des", "newest");
  modems.SetFieldValue("Command", "reboot");
  modems.Post();
  EXPECT_EQ(modems.RecNo(), 0u);
  EXPECT_EQ(modems.FieldByName("Des"), Value("newest"));
  const std::vector<std::int64_t> newestFirst = ids();
  EXPECT_TRUE(std::is_sorted(newestFirst.begin(), newestFirst.end(), std::greater<>()));

  modems.SetFilter([](const RowView& row) { return row["ModemID"].AsInteger() != 1; });
  // Refresh re-reads the table and applies the filter and the order again.
  modems.Refresh();
  const std::vector<std::int64_t> descending = ids();
  EXPECT_TRUE(std::is_sorted(descending.begin(), descending.end(), std::greater<>()));
  EXPECT_EQ(std::count(descending.begin(), descending.end(), 1), 0);

  modems.SetFilter({});
  // An empty function removes the order, bringing back ascending stored order with the posted row
  // still current.
  modems.SetOrder({});
  const std::vector<std::int64_t> again = ids();
  EXPECT_TRUE(std::is_sorted(again.begin(), again.end()));
  EXPECT_EQ(modems.FieldByName("Des"), Value("newest"));
}

// An import posts thousands of rows: each post must not rank every row again nor tell the
// window, or the import takes time that grows with the square of the rows.
TEST_F(DatasetTest, PostsInABulkChangeAreRankedAndToldOnceAtItsEnd) {
  struct Counter : DatasetObserver {
    int events = 0;
    // Counts every change notice, whatever its kind.
    void DatasetChanged(const Dataset&, DatasetEvent, std::string_view) override { ++events; }
  } counter;
  Dataset modems(connection, "Modems", "ModemID");
  modems.Open();
  int ranked = 0;
  modems.SetOrder([&ranked](const RowView& row) {
    ++ranked;
    return -row["ModemID"].AsInteger();
  });
  modems.SetFilter([](const RowView& row) { return row["Des"].AsString() != "hidden"; });
  modems.AddObserver(counter);
  const std::size_t before = modems.RecordCount();
  // SetOrder and SetFilter already ranked the rows once; only the ranking done for the bulk change
  // is counted from here.
  ranked = 0;
  {
    // While `bulk` lives, posts neither re-rank the rows nor tell observers; its destruction does
    // both once.
    const BulkChange bulk(modems);
    for (const char* name : {"first", "hidden", "last"}) {
      modems.Append();
      modems.SetFieldValue("Des", name);
      modems.SetFieldValue("Command", "reboot");
      modems.Post();
      EXPECT_EQ(modems.FieldByName("Des"), Value(name));  // the posted row is current
    }
    EXPECT_EQ(ranked, 0);
    EXPECT_EQ(counter.events, 0);
  }
  // The filter runs before ranking: of before+3 rows, the "hidden" one is dropped, so before+2
  // rows are ranked once each.
  EXPECT_EQ(ranked, static_cast<int>(before) + 2);
  EXPECT_EQ(counter.events, 1);
  EXPECT_EQ(modems.RecordCount(), before + 2);
  modems.First();
  // "last" got the highest key, so under the negated-key rank it comes first.
  EXPECT_EQ(modems.FieldByName("Des"), Value("last"));  // the newest first, as ranked
  modems.RemoveObserver(counter);
}

TEST_F(DatasetTest, FilterKeepsMatchingRowsAndABadFilterLeavesThePreviousOne) {
  Dataset modems(connection, "Modems", "ModemID");
  modems.Open();
  const std::size_t all = modems.RecordCount();
  ASSERT_TRUE(modems.Locate("Des", "D-Link DSL-2640U"));

  // The match ignores case: "LINK" keeps "D-Link DSL-2640U", and every kept Des contains "ink".
  modems.SetFilter(ContainsText({"Des", "Command"}, "LINK"));
  EXPECT_TRUE(modems.Filtered());
  EXPECT_EQ(modems.FieldByName("Des"), Value("D-Link DSL-2640U"));  // still current
  for (std::size_t row = 0; row < modems.RecordCount(); ++row) {
    const std::string des = modems.ValueAt(row, modems.FieldIndex("Des")).AsString();
    EXPECT_NE(des.find("ink"), std::string::npos) << des;
  }
  const std::size_t kept = modems.RecordCount();
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, all);

  // A filter naming an unknown field throws at SetFilter, and the filter in force before it stays.
  EXPECT_THROW(modems.SetFilter(ContainsText({"NoSuchField"}, "x")), Error);
  EXPECT_EQ(modems.RecordCount(), kept);

  // Empty text is found in every value, so no row is dropped.
  modems.SetFilter(ContainsText({"Des"}, ""));
  EXPECT_EQ(modems.RecordCount(), all);
  modems.SetFilter({});
  EXPECT_FALSE(modems.Filtered());
  EXPECT_EQ(modems.RecordCount(), all);
}

TEST_F(DatasetTest, RefreshReadsWhatAnotherConnectionWroteAndKeepsTheCurrentRow) {
  Dataset modems(connection, "Modems", "ModemID");
  modems.Open();
  ASSERT_TRUE(modems.Locate("ModemID", 7));
  const std::size_t rows = modems.RecordCount();
  Connection::OpenExisting(path.string())
      .Execute("INSERT INTO Modems (ModemID, Des, Command) VALUES (0, 'first', 'x')");
  modems.Refresh();
  EXPECT_EQ(modems.RecordCount(), rows + 1);
  // Refresh finds the current row again by its key, not by its position, which moved by one.
  EXPECT_EQ(modems.FieldByName("ModemID"), Value(7));
  modems.First();
  EXPECT_EQ(modems.FieldByName("Des"), Value("first"));
}

TEST_F(DatasetTest, EditOnAnEmptyDatasetAppends) {
  Dataset tasks(connection, "Tasks");
  tasks.Open();
  ASSERT_TRUE(tasks.IsEmpty());
  EXPECT_TRUE(tasks.FieldByName("TaskID").IsNull());
  // With no row to edit, Edit starts an insert.
  tasks.Edit();
  EXPECT_EQ(tasks.State(), DatasetState::Insert);
  // A dataset that was never opened refuses a field write.
  EXPECT_THROW(Dataset(connection, "Tasks").SetFieldValue("Des", "x"), Error);
}

TEST_F(DatasetTest, ObserversHearEachChangeUntilTheyLeave) {
  struct Recorder : DatasetObserver {
    std::vector<std::string> events;
    void DatasetChanged(const Dataset& dataset, DatasetEvent event, std::string_view field) override {
      // Indexed by the event's integer value, so these names must follow the order of
      // DatasetEvent.
      static const char* const kNames[] = {"state", "moved", "field", "data"};
      events.push_back(
          std::string(kNames[static_cast<int>(event)]) + (field.empty() ? "" : " " + std::string(field)) +
          (event == DatasetEvent::StateChanged ? " " + std::to_string(static_cast<int>(dataset.State())) : ""));
    }
  } recorder;
  Dataset modems(connection, "Modems", "ModemID");
  modems.AddObserver(recorder);
  modems.Open();
  modems.Next();
  modems.Edit();
  // The field is reported under the column's own spelling, "Des", whatever case the caller used.
  modems.SetFieldValue("des", "x");
  modems.SetFieldValue("Des", "x");  // no change, no event
  modems.Post();
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"state 1", "data", "moved", "state 2", "field Des", "state 1", "data"}));
  recorder.events.clear();
  modems.RemoveObserver(recorder);
  // After RemoveObserver, a move is no longer reported to the recorder.
  modems.First();
  EXPECT_TRUE(recorder.events.empty());
}

}  // namespace
}  // namespace zorvat
