// `list` of the tasks, the executable's start aside, on a real database file in a temporary
// folder holding tasks of every repeat kind on dates all over the year (as
// bench/command_list.sh makes them). As the running copy answers it:
//   List/N      read the rows and work out each task's next run
//   ListJson/N  that and the JSON text of `list --json`
//   ListText/N  that and the text of `list`
//   Json/N      the JSON text alone, of rows already listed
// Without a running copy:
//   StoredRows/N      the Tasks rows read straight from the file
//   StoredListJson/N  those rows, their next runs and the JSON text: what `list --json` does
//   ModuleListJson/N  the same through the whole data module, as every other command opens it

#include <benchmark/benchmark.h>

#include <memory>

#include "core/control/describing_runner.h"
#include "core/control/stored_tasks.h"
#include "core/control/task_commands.h"
#include "support/delivered_database.h"
#include "support/temp_dir.h"

namespace {

using namespace zorvat;

void MakeDatabase(const std::filesystem::path& path, std::int64_t rows) {
  test::CopyDeliveredDatabase(path);
  const Connection connection = Connection::OpenExisting(path.string());
  connection.Execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
      ") INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, Active) "
      "SELECT i, 'task ' || i, printf('%d/%02d/%02d', CASE i % 4 WHEN 0 THEN 1499 ELSE 1404 END, 1 + i % 12, "
      "1 + i % 28), '23:59', CASE i % 2 WHEN 0 THEN 4 ELSE 9 END, 1 + i % 4, 1 FROM n");
}

struct Bench {
  explicit Bench(std::int64_t rows) {
    MakeDatabase(path, rows);
    module = std::make_unique<DataModule>(DataModuleServices{clock, runners, path.string(), {}, {}});
  }
  TaskCommands Commands() const { return TaskCommands(*module, clock, holidays); }

  test::TempDir dir;
  std::filesystem::path path = dir / "Zorvat.dat";
  ManualClock clock{test::LocalTime(2025, 7, 31, 10, 15)};
  DescribingRunnerFactory runners;
  Holidays holidays;
  std::unique_ptr<DataModule> module;
};

void List(benchmark::State& state) {
  const Bench bench(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(bench.Commands().List().size());
}

void ListJson(benchmark::State& state) {
  const Bench bench(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(TasksJson(bench.Commands().List()).size());
}

void ListText(benchmark::State& state) {
  const Bench bench(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(TasksText(bench.Commands().List(), MonthNaming::Iranian).size());
}

void Json(benchmark::State& state) {
  const Bench bench(state.range(0));
  const std::vector<TaskListing> tasks = bench.Commands().List();
  for (auto _ : state) benchmark::DoNotOptimize(TasksJson(tasks).size());
}

void StoredRows(benchmark::State& state) {
  const test::TempDir dir;
  const std::filesystem::path path = dir / "Zorvat.dat";
  MakeDatabase(path, state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ReadStoredTasks(path.string())->size());
}

void StoredListJson(benchmark::State& state) {
  const test::TempDir dir;
  const std::filesystem::path path = dir / "Zorvat.dat";
  MakeDatabase(path, state.range(0));
  const ManualClock clock{test::LocalTime(2025, 7, 31, 10, 15)};
  const Holidays holidays;
  const Command list = ParseCommandLine({"list", "--json"});
  for (auto _ : state) {
    std::string out;
    benchmark::DoNotOptimize(ListStoredTasks(list, holidays, clock.Now(), out, path.string()));
    benchmark::DoNotOptimize(out.size());
  }
}

void ModuleListJson(benchmark::State& state) {
  const test::TempDir dir;
  const std::filesystem::path path = dir / "Zorvat.dat";
  MakeDatabase(path, state.range(0));
  ManualClock clock{test::LocalTime(2025, 7, 31, 10, 15)};
  DescribingRunnerFactory runners;
  const Holidays holidays;
  for (auto _ : state) {
    DataModule module(DataModuleServices{clock, runners, path.string(), {}, {}});
    benchmark::DoNotOptimize(TasksJson(TaskCommands(module, clock, holidays).List()).size());
  }
}

BENCHMARK(List)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListJson)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ListText)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Json)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoredRows)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoredListJson)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ModuleListJson)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
