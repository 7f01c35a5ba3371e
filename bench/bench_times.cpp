// How long it takes to read and write times in the system's form: every
// record read from the local file or the service carries one or more, so a
// list of thousands of rows spends most of its reading time here.

#include "shared/utils/date_time.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <array>

namespace {

struct Form
{
    const char *label;
    const char *text;
};

// The forms the local file and the service hold.
constexpr std::array kForms{
    Form{"local", "2025-03-05T09:07:00.000"},
    Form{"local with microseconds", "2025-03-05T09:07:00.000123"},
    Form{"date only", "2025-03-05"},
    Form{"UTC", "2025-03-05T08:07:00.123456Z"},
    Form{"offset", "2025-03-05T09:07:00+01:00"},
};

void BM_Parse(benchmark::State &state)
{
    const Form &form = kForms[size_t(state.range(0))];
    const QString text = QString::fromLatin1(form.text);
    state.SetLabel(form.label);
    for (auto _ : state)
        benchmark::DoNotOptimize(DateTime::parse(text));
}
BENCHMARK(BM_Parse)->DenseRange(0, int(kForms.size()) - 1);

// A year of distinct times, so a cache that only remembers the last value
// does not flatter the figure.
void BM_ParseSpread(benchmark::State &state)
{
    QStringList texts;
    for (int day = 0; day < 365; ++day)
        texts << DateTime::fromLocal(2025, 1, 1, 9, 7).addDays(day).addSecs(day * 97).toIso();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DateTime::parse(texts[i]));
        i = (i + 1) % texts.size();
    }
}
BENCHMARK(BM_ParseSpread);

// Writing: 0 the system form, 1 the same with microseconds, 2 the date
// alone, 3 the local calendar value, 4 local fields to a time.
void BM_Write(benchmark::State &state)
{
    const DateTime plain = *DateTime::parse(u"2025-03-05T09:07:00.000");
    const DateTime micros = *DateTime::parse(u"2025-03-05T09:07:00.000123");
    int minute = 0;
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: benchmark::DoNotOptimize(plain.toIso()); break;
        case 1: benchmark::DoNotOptimize(micros.toIso()); break;
        case 2: benchmark::DoNotOptimize(plain.toIsoDate()); break;
        case 3: benchmark::DoNotOptimize(plain.toLocal()); break;
        default:
            benchmark::DoNotOptimize(DateTime::fromLocal(2025, 3, 5, 9, minute));
            minute = (minute + 1) % 60;
        }
    }
}
BENCHMARK(BM_Write)->DenseRange(0, 4);

} // namespace

BENCHMARK_MAIN();
