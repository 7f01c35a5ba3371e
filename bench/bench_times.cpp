// How long it takes to read and write times in the system's form: every
// record read from the local file or the service carries one or more, so a
// list of thousands of rows spends most of its reading time here.

#include "shared/utils/date_time.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

void BM_ParseLocal(benchmark::State &state)
{
    const QString text = QStringLiteral("2025-03-05T09:07:00.000");
    for (auto _ : state)
        benchmark::DoNotOptimize(DateTime::parse(text));
}
BENCHMARK(BM_ParseLocal);

void BM_ParseLocalMicros(benchmark::State &state)
{
    const QString text = QStringLiteral("2025-03-05T09:07:00.000123");
    for (auto _ : state)
        benchmark::DoNotOptimize(DateTime::parse(text));
}
BENCHMARK(BM_ParseLocalMicros);

void BM_ParseDateOnly(benchmark::State &state)
{
    const QString text = QStringLiteral("2025-03-05");
    for (auto _ : state)
        benchmark::DoNotOptimize(DateTime::parse(text));
}
BENCHMARK(BM_ParseDateOnly);

void BM_ParseUtc(benchmark::State &state)
{
    const QString text = QStringLiteral("2025-03-05T08:07:00.123456Z");
    for (auto _ : state)
        benchmark::DoNotOptimize(DateTime::parse(text));
}
BENCHMARK(BM_ParseUtc);

void BM_ParseOffset(benchmark::State &state)
{
    const QString text = QStringLiteral("2025-03-05T09:07:00+01:00");
    for (auto _ : state)
        benchmark::DoNotOptimize(DateTime::parse(text));
}
BENCHMARK(BM_ParseOffset);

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

void BM_ToIso(benchmark::State &state)
{
    const DateTime value = *DateTime::parse(u"2025-03-05T09:07:00.000");
    for (auto _ : state)
        benchmark::DoNotOptimize(value.toIso());
}
BENCHMARK(BM_ToIso);

void BM_ToIsoMicros(benchmark::State &state)
{
    const DateTime value = *DateTime::parse(u"2025-03-05T09:07:00.000123");
    for (auto _ : state)
        benchmark::DoNotOptimize(value.toIso());
}
BENCHMARK(BM_ToIsoMicros);

void BM_ToIsoDate(benchmark::State &state)
{
    const DateTime value = *DateTime::parse(u"2025-03-05T09:07:00.000");
    for (auto _ : state)
        benchmark::DoNotOptimize(value.toIsoDate());
}
BENCHMARK(BM_ToIsoDate);

void BM_FromLocal(benchmark::State &state)
{
    int minute = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DateTime::fromLocal(2025, 3, 5, 9, minute));
        minute = (minute + 1) % 60;
    }
}
BENCHMARK(BM_FromLocal);

void BM_ToLocal(benchmark::State &state)
{
    const DateTime value = *DateTime::parse(u"2025-03-05T09:07:00.000");
    for (auto _ : state)
        benchmark::DoNotOptimize(value.toLocal());
}
BENCHMARK(BM_ToLocal);

} // namespace

BENCHMARK_MAIN();
