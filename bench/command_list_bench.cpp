// `list --json` without a running copy, the database work alone (the executable's start aside),
// on a real database file of N tasks, the rows of bench/command_list.sh:
//   StoredRows/N     the Tasks rows read straight from the file
//   StoredListJson/N those rows, their next runs and the JSON text: what `list --json` does
//   ModuleListJson/N the same through the whole data module, as every other command opens it

#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/calendar/holidays.h"
#include "core/control/describing_runner.h"
#include "core/control/stored_tasks.h"
#include "core/control/task_commands.h"
#include "core/store/data_module.h"
#include "support/delivered_database.h"
#include "support/temp_dir.h"

namespace {

using namespace zorvat;

// Tasks of every repeat kind on dates all over the year.
void MakeDatabase(const std::filesystem::path& path, std::int64_t tasks) {
  test::CopyDeliveredDatabase(path);
  const Connection connection = Connection::OpenExisting(path.string());
  Statement insert = connection.Prepare(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
      "INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, Active) "
      "SELECT i, 'task ' || i, printf('%d/%02d/%02d', CASE i % 4 WHEN 0 THEN 1499 ELSE 1404 END, 1 + i % 12, "
      "1 + i % 28), '23:59', CASE i % 2 WHEN 0 THEN 4 ELSE 9 END, 1 + i % 4, 1 FROM n");
  insert.Bind(1, tasks);
  insert.Step();
}

struct Bench {
  explicit Bench(std::int64_t tasks) { MakeDatabase(path, tasks); }
  test::TempDir dir;
  std::filesystem::path path = dir / "Zorvat.dat";
  ManualClock clock{test::LocalTime(2024, 7, 31, 10, 15)};
  Holidays holidays;
};

void StoredRows(benchmark::State& state) {
  const Bench bench(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ReadStoredTasks(bench.path.string())->size());
}

void StoredListJson(benchmark::State& state) {
  const Bench bench(state.range(0));
  const Command list = ParseCommandLine({"list", "--json"});
  for (auto _ : state) {
    std::string out;
    benchmark::DoNotOptimize(ListStoredTasks(list, bench.holidays, bench.clock.Now(), out, bench.path.string()));
    benchmark::DoNotOptimize(out.size());
  }
}

void ModuleListJson(benchmark::State& state) {
  const Bench bench(state.range(0));
  DescribingRunnerFactory runners;
  for (auto _ : state) {
    TfrmModule module(DataModuleServices{bench.clock, runners, bench.path.string(), {}, {}});
    std::vector<TaskListing> tasks = ReadTasks(module.tblTasks());
    FillNextRuns(tasks, bench.holidays, bench.clock.Now());
    benchmark::DoNotOptimize(TasksJson(tasks).size());
  }
}

BENCHMARK(StoredRows)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoredListJson)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ModuleListJson)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
