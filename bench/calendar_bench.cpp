// Conversions per second, Gregorian to solar and back, for our calendar, ICU's Persian
// calendar and Qt's Jalali calendar, measured in one run; the ratios follow the table.

#include <QCalendar>
#include <QDate>
#include <benchmark/benchmark.h>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/calendar/solar_calendar.h"

namespace {

using zorvat::YearMonthDay;

// Ten years of consecutive days, both as Gregorian and as solar dates.
struct Days {
  std::vector<YearMonthDay> gregorian;
  std::vector<YearMonthDay> solar;
  // Walks day numbers from 1 January 2020 up to, but not including, 1 January 2030, so
  // gregorian[k] and solar[k] always name the same day, 3653 entries in all.
  Days() {
    for (std::int32_t d = zorvat::GregorianToDays(2020, 1, 1); d < zorvat::GregorianToDays(2030, 1, 1); ++d) {
      gregorian.push_back(zorvat::DaysToGregorian(d));
      solar.push_back(zorvat::DaysToSolar(d));
    }
  }
};
// Built once, on the first call, and shared by every benchmark; the first call happens before a
// benchmark's timed loop, so building the table is never measured.
const Days& TestDays() {
  static const Days days;
  return days;
}

// Converts one day per iteration, cycling through `input`, which must not be empty. DoNotOptimize
// keeps the result alive, and SetItemsProcessed yields the items_per_second counter that
// RateReporter collects.
template <typename Convert>
void Run(benchmark::State& state, const std::vector<YearMonthDay>& input, Convert convert) {
  std::size_t i = 0;
  for (auto _ : state) {
    const YearMonthDay& d = input[i];
    benchmark::DoNotOptimize(convert(d));
    // Wraps to the start: with 3653 days, index 3652 is followed by 0.
    i = i + 1 == input.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

void Ours_GregorianToSolar(benchmark::State& state) {
  Run(state, TestDays().gregorian, [](const YearMonthDay& d) {
    // The call works on these locals, and the lambda returns their sum so that the conversion's
    // outcome is used.
    std::uint16_t y = static_cast<std::uint16_t>(d.year), m = d.month, day = d.day;
    zorvat::GregorianToSolar(y, m, day);
    return y + m + day;
  });
}
void Ours_SolarToGregorian(benchmark::State& state) {
  Run(state, TestDays().solar, [](const YearMonthDay& d) {
    std::uint16_t y = static_cast<std::uint16_t>(d.year), m = d.month, day = d.day;
    zorvat::SolarToGregorian(y, m, day);
    return y + m + day;
  });
}

struct IcuCalendars {
  std::unique_ptr<icu::Calendar> gregorian;
  std::unique_ptr<icu::Calendar> persian;
  IcuCalendars() {
    UErrorCode status = U_ZERO_ERROR;
    // Both calendars run on GMT, so an instant maps to the same day in each. Each gets its own
    // clone because createInstance adopts the zone. One status covers both creations and is
    // checked once.
    gregorian.reset(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), icu::Locale("en_US"), status));
    persian.reset(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(),
                                                icu::Locale("fa_IR@calendar=persian"), status));
    if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  }
};

// A program holding a Gregorian date sets it on a Gregorian calendar and reads the Persian
// fields of the same moment.
void Icu_GregorianToSolar(benchmark::State& state) {
  IcuCalendars icu;
  UErrorCode status = U_ZERO_ERROR;
  Run(state, TestDays().gregorian, [&](const YearMonthDay& d) {
    // Clearing first drops the time of day and the other fields left from the previous iteration.
    // ICU counts months from 0, hence the month minus 1.
    icu.gregorian->clear();
    icu.gregorian->set(d.year, d.month - 1, d.day);
    // The Gregorian calendar's instant is handed to the Persian calendar, whose fields are then
    // computed from it.
    icu.persian->setTime(icu.gregorian->getTime(status), status);
    return icu.persian->get(UCAL_EXTENDED_YEAR, status) + icu.persian->get(UCAL_MONTH, status) +
           icu.persian->get(UCAL_DATE, status);
  });
}
void Icu_SolarToGregorian(benchmark::State& state) {
  IcuCalendars icu;
  UErrorCode status = U_ZERO_ERROR;
  Run(state, TestDays().solar, [&](const YearMonthDay& d) {
    icu.persian->clear();
    // The extended year is set instead of year and era.
    icu.persian->set(UCAL_EXTENDED_YEAR, d.year);
    icu.persian->set(UCAL_MONTH, d.month - 1);
    icu.persian->set(UCAL_DATE, d.day);
    icu.gregorian->setTime(icu.persian->getTime(status), status);
    return icu.gregorian->get(UCAL_YEAR, status) + icu.gregorian->get(UCAL_MONTH, status) +
           icu.gregorian->get(UCAL_DATE, status);
  });
}

void Qt_GregorianToSolar(benchmark::State& state) {
  // Built once, outside the timed loop, so only the conversions are measured.
  const QCalendar jalali(QCalendar::System::Jalali);
  Run(state, TestDays().gregorian, [&](const YearMonthDay& d) {
    // QDate takes Gregorian fields; partsFromDate returns the Jalali ones.
    const QCalendar::YearMonthDay p = jalali.partsFromDate(QDate(d.year, d.month, d.day));
    return p.year + p.month + p.day;
  });
}
void Qt_SolarToGregorian(benchmark::State& state) {
  const QCalendar jalali(QCalendar::System::Jalali);
  Run(state, TestDays().solar, [&](const YearMonthDay& d) {
    const QDate date = jalali.dateFromParts(d.year, d.month, d.day);
    int y = 0, m = 0, day = 0;
    date.getDate(&y, &m, &day);
    return y + m + day;
  });
}

// These names are the keys that main builds as "Ours_", "Icu_" or "Qt_" followed by the direction.
BENCHMARK(Ours_GregorianToSolar);
BENCHMARK(Icu_GregorianToSolar);
BENCHMARK(Qt_GregorianToSolar);
BENCHMARK(Ours_SolarToGregorian);
BENCHMARK(Icu_SolarToGregorian);
BENCHMARK(Qt_SolarToGregorian);

// Keeps each benchmark's conversions per second for the ratios.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rates;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // The counter is present only for runs that set items processed.
      if (const auto it = run.counters.find("items_per_second"); it != run.counters.end()) {
        rates[run.benchmark_name()] = it->second.value;
      }
    }
    // Passing the runs on keeps the usual console table printed.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nconversions per second (millions)            ours       ICU        Qt   ours/ICU  ours/Qt\n");
  for (const std::string direction : {"GregorianToSolar", "SolarToGregorian"}) {
    // A name that did not run, such as one left out by a filter, reads as 0 through operator[],
    // and the check that follows skips that direction.
    const double ours = reporter.rates["Ours_" + direction];
    const double icu = reporter.rates["Icu_" + direction];
    const double qt = reporter.rates["Qt_" + direction];
    if (ours <= 0 || icu <= 0 || qt <= 0) continue;
    // For example, 50e6 against 2e6 conversions per second prints 50.00, 2.00 and a ratio of
    // 25.0x.
    std::printf("%-40s %9.2f %9.2f %9.2f %9.1fx %7.2fx\n", direction.c_str(), ours / 1e6, icu / 1e6, qt / 1e6,
                ours / icu, ours / qt);
  }
  benchmark::Shutdown();
  return 0;
}
