// A spectrum to CIELab through the colour service, against the arithmetic it cannot avoid: three sums of
// 36 products and three cube roots.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Varlum/HvMeasureConditions.h"
#include "Varlum/HvSpectrum.h"
#include "Varlum/VarlumService.h"

namespace {

using Ostrel::Varlum::HvMeasureConditions;
using Ostrel::Varlum::HvSpectrum;
using Ostrel::Varlum::VarlumService;

constexpr int kBands = 36;
constexpr int kAxes = 3;

std::vector<float> Reflectance()
{
    std::vector<float> values(kBands);
    for (int i = 0; i < kBands; ++i)
        values[i] = 0.1f + 0.8f * static_cast<float>(i) / kBands;
    return values;
}

void GetVectorSpectrumToCIELab(benchmark::State& xState)
{
    const HvSpectrum spectrum(Reflectance());
    const HvMeasureConditions conditions;
    // The first call builds the weight factors; every measured call finds them in the cache.
    benchmark::DoNotOptimize(VarlumService::GetVector(spectrum, conditions));
    for (auto _ : xState)
        benchmark::DoNotOptimize(VarlumService::GetVector(spectrum, conditions));
}
BENCHMARK(GetVectorSpectrumToCIELab);

void PlainLoop108MultiplyAddsThreePow(benchmark::State& xState)
{
    std::vector<float> weights(kAxes * kBands);
    for (int i = 0; i < kAxes * kBands; ++i)
        weights[i] = 0.01f * static_cast<float>(i % kBands);
    const std::vector<float> values = Reflectance();
    for (auto _ : xState) {
        benchmark::DoNotOptimize(weights.data());
        benchmark::DoNotOptimize(values.data());
        float result[kAxes];
        for (int axis = 0; axis < kAxes; ++axis) {
            float sum = 0.0f;
            for (int j = 0; j < kBands; ++j)
                sum = weights[axis * kBands + j] * values[j] + sum;
            result[axis] = static_cast<float>(std::pow(static_cast<double>(sum) / 100.0, 1.0 / 3.0));
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(PlainLoop108MultiplyAddsThreePow);

} // namespace
