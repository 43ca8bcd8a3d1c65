// `import` of an export of many tasks, the executable's start aside: the file read and checked,
// every task posted through the data module's rules in one transaction, and the runners made.
//   Import/N     into a fresh copy of the delivered database, as `zorvat import FILE` does
//   ParseOnly/N  the JSON text read into values, nothing written

#include <benchmark/benchmark.h>

#include <memory>

#include "core/control/describing_runner.h"
#include "core/control/json_reader.h"
#include "core/control/task_exchange.h"
#include "support/delivered_database.h"
#include "support/temp_dir.h"

namespace {

using namespace zorvat;

// The export of a copy holding `rows` tasks of every repeat kind, as bench/command_list.sh
// makes them.
std::string Exported(std::int64_t rows) {
  const test::TempDir dir;
  const std::filesystem::path path = dir / "Zorvat.dat";
  test::CopyDeliveredDatabase(path);
  Connection::OpenExisting(path.string())
      .Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
               ") INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, Active) "
               "SELECT i, 'task ' || i, printf('%d/%02d/%02d', 1499, 1 + i % 12, 1 + i % 28), '23:59', "
               "CASE i % 2 WHEN 0 THEN 4 ELSE 9 END, 1 + i % 4, 1 FROM n");
  const ManualClock clock{test::LocalTime(2025, 7, 31, 10, 15)};
  DescribingRunnerFactory runners;
  DataModule module(DataModuleServices{clock, runners, path.string(), {}, {}});
  return ExportJson(module);
}

void Import(benchmark::State& state) {
  const std::string json = Exported(state.range(0));
  state.counters["bytes"] = static_cast<double>(json.size());
  const ManualClock clock{test::LocalTime(2025, 7, 31, 10, 15)};
  DescribingRunnerFactory runners;
  for (auto _ : state) {
    state.PauseTiming();
    const test::TempDir dir;
    const std::filesystem::path path = dir / "Zorvat.dat";
    test::CopyDeliveredDatabase(path);
    auto module = std::make_unique<DataModule>(DataModuleServices{clock, runners, path.string(), {}, {}});
    state.ResumeTiming();
    benchmark::DoNotOptimize(ImportJson(*module, json, false));
    state.PauseTiming();
    module.reset();
    state.ResumeTiming();
  }
}

void ParseOnly(benchmark::State& state) {
  const std::string json = Exported(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ParseJson(json).members.size());
}

BENCHMARK(Import)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(ParseOnly)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
