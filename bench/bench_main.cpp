#include "common/decimal.h"

#include <benchmark/benchmark.h>

static void LeadingNumber(benchmark::State& state)
{
    const QString text = QStringLiteral(" 81.75");
    for (auto _ : state)
        benchmark::DoNotOptimize(velor::leadingNumber(text));
}
BENCHMARK(LeadingNumber);

BENCHMARK_MAIN();
