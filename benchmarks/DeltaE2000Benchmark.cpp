// CIEDE2000 of two L*a*b* vectors against Little CMS's, on the same seeded colours in one run.

#include "Varlum/Internals/VarlumCalculator.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstddef>
#include <random>
#include <vector>

namespace {

using Ostrel::Varlum::Internals::HvLab;
using Ostrel::Varlum::Internals::VarlumCalculator;

// Each pair takes two neighbouring colours, so 2048 are generated.
constexpr std::size_t kPairCount = 1024;

struct Colours {
    std::vector<HvLab> ours;
    std::vector<cmsCIELab> theirs;
};

// Built once, on the first call, and shared by both benchmarks. They call it before their timed
// loops, so generating the colours is not measured. The fixed seed repeats the same sequence in
// every run of the same build.
const Colours& SeededColours()
{
    static const Colours colours = [] {
        Colours made;
        std::mt19937 generator(2000);
        std::uniform_real_distribution<float> lightness(1.0f, 100.0f);
        std::uniform_real_distribution<float> opponent(-100.0f, 100.0f);
        for (std::size_t i = 0; i < 2 * kPairCount; ++i) {
            HvLab lab;
            lab[0] = lightness(generator);
            lab[1] = opponent(generator);
            lab[2] = opponent(generator);
            made.ours.push_back(lab);
            // Widening float to double is exact, so both libraries receive identical values.
            made.theirs.push_back({lab[0], lab[1], lab[2]});
        }
        return made;
    }();
    return colours;
}

void DeltaE2000Lab(benchmark::State& xState)
{
    const std::vector<HvLab>& colours = SeededColours().ours;
    std::size_t i = 0;
    for (auto _ : xState) {
        benchmark::DoNotOptimize(
            VarlumCalculator::GetDeltaE_2000(colours[i], colours[i + 1], 1.0f, 1.0f, 1.0f));
        // Steps from pair to pair and wraps from 2046 to 0. The even size keeps i + 1 within the
        // vector.
        i = (i + 2) % colours.size();
    }
}
BENCHMARK(DeltaE2000Lab);

void LittleCmsDeltaE2000(benchmark::State& xState)
{
    const std::vector<cmsCIELab>& colours = SeededColours().theirs;
    std::size_t i = 0;
    for (auto _ : xState) {
        // Little CMS takes its colours by pointer and in double precision, the other function in
        // float.
        benchmark::DoNotOptimize(cmsCIE2000DeltaE(&colours[i], &colours[i + 1], 1.0, 1.0, 1.0));
        i = (i + 2) % colours.size();
    }
}
BENCHMARK(LittleCmsDeltaE2000);

} // namespace
