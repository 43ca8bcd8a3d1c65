// The Schedule list with many tasks: each task's next run read from its runner, the last
// result of each from a full history, the rows ordered by the next run and the list drawn.
//   FillAndSort/N  N tasks (every tenth inactive), 10,000 History rows: the list made, bound
//                  to its grid and drawn once, off screen
//   Reorder/N      the same list read again and ordered again (after a run or a post)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <chrono>
#include <memory>

#include "core/store/data_module.h"
#include "support/delivered_database.h"
#include "support/fake_task_runner.h"
#include "support/temp_dir.h"
#include "ui/framework/bindings.h"
#include "ui/main/schedule_list.h"

namespace {

using namespace zorvat;

void MakeDatabase(const std::filesystem::path& path, std::int64_t rows, Clock::time_point now) {
  test::CopyDeliveredDatabase(path);
  const Connection connection = Connection::OpenExisting(path.string());
  Transaction transaction(connection);
  Statement task = connection.Prepare(
      "INSERT INTO Tasks (TaskID, Des, DueDate, DueTime, TaskType, SchType, ProgPath, ProgParam, Active) "
      "VALUES (?1, ?2, '1403/05/10', '22:30', 3, 2, NULL, NULL, ?3)");
  for (std::int64_t id = 1; id <= rows; ++id) {
    task.Bind(1, id).Bind(2, "خاموش كردن سيستم در ساعت 22:30 هر روز " + std::to_string(id)).Bind(3, id % 10 != 0);
    task.Step();
    task.Reset();
  }
  Statement history = connection.Prepare(
      "INSERT INTO History (Moment, LocalDate, LocalTime, TaskID, Des, TaskType, Result, Reason) "
      "VALUES (?1, '1403/05/10', '10:15:00', ?2, 'خاموش', 3, 'failed', 'the session may not power off')");
  const std::int64_t last = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count() - 1;
  for (std::int64_t i = 0; i < kHistoryMaxEntries; ++i) {
    history.Bind(1, last - i).Bind(2, 1 + (i * 7919) % rows);
    history.Step();
    history.Reset();
  }
  transaction.Commit();
}

struct Bench {
  explicit Bench(std::int64_t rows) {
    MakeDatabase(path, rows, clock.Now());
    module = std::make_unique<DataModule>(DataModuleServices{clock, runners, path.string(), {}, {}});
    // Moments scattered over a month, in no order the rows have.
    for (const auto& runner : module->TaskList()) {
      auto& fake = dynamic_cast<test::FakeTaskRunner&>(*runner);
      fake.nextRun = clock.Now() + std::chrono::minutes((runner->TaskID() * 7919) % (31 * 24 * 60));
    }
  }

  test::TempDir dir;
  std::filesystem::path path = dir / "Zorvat.dat";
  ManualClock clock{test::LocalTime(2024, 7, 31, 10, 15)};
  test::FakeTaskRunnerFactory runners;
  std::unique_ptr<DataModule> module;
};

void FillAndSort(benchmark::State& state) {
  Bench bench(state.range(0));
  for (auto _ : state) {
    DataSource source(&bench.module->TaskTable());
    QTableView view;
    auto* list = new ScheduleList(*bench.module, bench.clock, &view);
    new GridBinding(view, &source, list->Columns());
    view.resize(1000, 600);
    view.show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(view.model()->index(0, 2).data());
    state.PauseTiming();
    bench.module->TaskTable().SetOrder({});
    state.ResumeTiming();
  }
  state.counters["tasks"] = static_cast<double>(state.range(0));
}

void Reorder(benchmark::State& state) {
  Bench bench(state.range(0));
  DataSource source(&bench.module->TaskTable());
  QTableView view;
  auto* list = new ScheduleList(*bench.module, bench.clock, &view);
  new GridBinding(view, &source, list->Columns());
  view.resize(1000, 600);
  view.show();
  QApplication::processEvents();
  for (auto _ : state) {
    list->Refresh();
    QApplication::processEvents();
  }
  state.counters["tasks"] = static_cast<double>(state.range(0));
}

BENCHMARK(FillAndSort)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Reorder)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  {
    // Fonts and styles are loaded by the first view drawn; no figure should carry that.
    QTableView first;
    first.show();
    QApplication::processEvents();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
