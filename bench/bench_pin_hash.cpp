// How long one PIN hash takes: sign-in, PIN changes and the upgrade of an
// older plain PIN each compute one on the interface's behalf.

#include "core/storage/pin_hash.h"

#include <benchmark/benchmark.h>

namespace {

void BM_HashPin(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(hashPin(QStringLiteral("4821")));
}
BENCHMARK(BM_HashPin)->Unit(benchmark::kMillisecond);

void BM_VerifyPin(benchmark::State &state)
{
    const QString stored = hashPin(QStringLiteral("4821"));
    for (auto _ : state)
        benchmark::DoNotOptimize(verifyPin(QStringLiteral("4821"), stored));
}
BENCHMARK(BM_VerifyPin)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
