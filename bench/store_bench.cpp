// The store's start-up and the cost of one post, on a real database file in a temporary
// folder, with the recording test double as every task's runner.
//   Startup/N  open the file, load Config, Tasks and Modems, make one runner per task row
//   Exit/N     stop the runners, close and compact (the orderly exit)
//   PostEdit   change one field of a stored task and post it
//   PostInsert append a task and post it
//   RecordHistory/N  record one History entry with N rows stored; at 10,000 each recording
//                    also removes the oldest row, as it does for good once the table is full
//   ReadHistory/N    read every row, newest first (what the history window shows)
//   HistoryCsvBytes/N  the CSV bytes of N rows
// After the table, the files left in the folder by an orderly exit are listed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/store/data_module.h"
#include "core/store/history.h"
#include "support/delivered_database.h"
#include "support/fake_task_runner.h"
#include "support/temp_dir.h"

namespace {

using namespace zorvat;

// A copy of the delivered database holding `rows` daily tasks.
void MakeDatabase(const std::filesystem::path& path, std::int64_t rows) {
  test::CopyDeliveredDatabase(path);
  const Connection connection = Connection::OpenExisting(path.string());
  Transaction transaction(connection);
  Statement insert = connection.Prepare(
      "INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, ProgPath, ProgParam, Active) "
      "VALUES (?1, ?2, '1403/05/10', '22:30', 3, 2, NULL, NULL, ?3)");
  for (std::int64_t id = 1; id <= rows; ++id) {
    insert.Bind(1, id).Bind(2, "task " + std::to_string(id)).Bind(3, id % 10 != 0);
    insert.Step();
    insert.Reset();
  }
  transaction.Commit();
}

// `rows` History entries a second apart, the newest a second before `now`.
void FillHistory(const std::filesystem::path& path, std::int64_t rows, Clock::time_point now) {
  const Connection connection = Connection::OpenExisting(path.string());
  Transaction transaction(connection);
  Statement insert = connection.Prepare(
      "INSERT INTO History (Moment, LocalDate, LocalTime, TaskID, Des, TaskType, Result, Reason) "
      "VALUES (?1, '1403/05/10', '10:15:00', ?2, 'خاموش كردن سيستم در ساعت 22:30 هر روز', 3, 'failed', "
      "'the session may not power off')");
  const std::int64_t last = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count() - 1;
  for (std::int64_t i = 0; i < rows; ++i) {
    insert.Bind(1, last - rows + 1 + i).Bind(2, i % 100);
    insert.Step();
    insert.Reset();
  }
  transaction.Commit();
}

struct Bench {
  test::TempDir dir;
  std::filesystem::path path = dir / "Zorvat.dat";
  ManualClock clock{test::LocalTime(2024, 7, 31, 10, 15)};
  test::FakeTaskRunnerFactory runners;

  std::unique_ptr<DataModule> Start() {
    runners.log.clear();
    return std::make_unique<DataModule>(DataModuleServices{clock, runners, path.string(), {}, {}});
  }
};

void Startup(benchmark::State& state) {
  Bench bench;
  MakeDatabase(bench.path, state.range(0));
  for (auto _ : state) {
    auto module = bench.Start();
    benchmark::DoNotOptimize(module->TaskList().size());
    state.PauseTiming();
    module.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(state.range(0));
}

void Exit(benchmark::State& state) {
  Bench bench;
  MakeDatabase(bench.path, state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto module = bench.Start();
    state.ResumeTiming();
    module.reset();
  }
}

void PostEdit(benchmark::State& state) {
  Bench bench;
  MakeDatabase(bench.path, 1000);
  auto module = bench.Start();
  Dataset& tasks = module->TaskTable();
  int minute = 0;
  for (auto _ : state) {
    tasks.Edit();
    tasks.SetFieldValue("DueTime", (minute < 10 ? "10:0" : "10:") + std::to_string(minute));
    tasks.Post();
    minute = (minute + 1) % 60;
  }
}

void PostInsert(benchmark::State& state) {
  Bench bench;
  MakeDatabase(bench.path, 1000);
  auto module = bench.Start();
  Dataset& tasks = module->TaskTable();
  for (auto _ : state) {
    tasks.Append();
    tasks.SetFieldValue("TaskType", CodeOf(Action::Shutdown));
    tasks.SetFieldValue("SchType", CodeOf(Repeat::Daily));
    tasks.Post();
  }
}

void RecordHistory(benchmark::State& state) {
  Bench bench;
  MakeDatabase(bench.path, 100);
  FillHistory(bench.path, state.range(0), bench.clock.Now());
  auto module = bench.Start();
  const HistoryEntry entry{
      3, "خاموش كردن سيستم در ساعت 22:30 هر روز", CodeOf(Action::Shutdown), HistoryResult::Performed, "", {}};
  for (auto _ : state) {
    module->RecordHistory(entry);
    state.PauseTiming();
    bench.clock.Advance(std::chrono::seconds{1});
    state.ResumeTiming();
  }
  state.counters["rows"] = static_cast<double>(state.range(0));
}

void ReadHistory(benchmark::State& state) {
  Bench bench;
  MakeDatabase(bench.path, 100);
  FillHistory(bench.path, state.range(0), bench.clock.Now());
  auto module = bench.Start();
  for (auto _ : state) benchmark::DoNotOptimize(module->ReadHistory().size());
}

void HistoryCsvBytes(benchmark::State& state) {
  Bench bench;
  MakeDatabase(bench.path, 100);
  FillHistory(bench.path, state.range(0), bench.clock.Now());
  auto module = bench.Start();
  const std::vector<HistoryRecord> records = module->ReadHistory();
  for (auto _ : state) benchmark::DoNotOptimize(HistoryCsv(records).size());
}

BENCHMARK(Startup)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Exit)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PostEdit)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PostInsert)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(RecordHistory)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ReadHistory)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HistoryCsvBytes)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void ListFilesAfterExit() {
  Bench bench;
  MakeDatabase(bench.path, 1000);
  {
    auto module = bench.Start();
    for (int i = 0; i < 100; ++i) {
      module->TaskTable().Append();
      module->TaskTable().SetFieldValue("TaskType", CodeOf(Action::Lock));
      module->TaskTable().SetFieldValue("SchType", CodeOf(Repeat::Once));
      module->TaskTable().Post();
    }
    std::printf("\nfiles while running:");
    for (const auto& entry : std::filesystem::directory_iterator(bench.dir.Path())) {
      std::printf(" %s", entry.path().filename().c_str());
    }
  }
  std::printf("\nfiles after an orderly exit:");
  for (const auto& entry : std::filesystem::directory_iterator(bench.dir.Path())) {
    std::printf(" %s", entry.path().filename().c_str());
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  ListFilesAfterExit();
  benchmark::Shutdown();
  return 0;
}
