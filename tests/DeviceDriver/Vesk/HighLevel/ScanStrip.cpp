/*
 * Builds synthetic chart spectra and simulates a hand scan over them, so that tests know which
 * patches lie behind the records. Chart collects the patches of ChartPatch, Scan puts Paper before
 * and after them and emits noisy records with blurred transitions, and Reversed mirrors the
 * result. One seeded generator drives both record counts and noise, so a change in the order of
 * draws changes what follows it.
 */
#include "tests/DeviceDriver/Vesk/HighLevel/ScanStrip.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing {

namespace {

constexpr int kBands = HvSpectrum::kNumberOfValues;

float Wavelength(int xBand)
{
    return 380.0f + 10.0f * static_cast<float>(xBand);
}

} // namespace

HvSpectrum Flat(float xValue)
{
    return HvSpectrum(std::vector<float>(kBands, xValue));
}

HvSpectrum Paper()
{
    return Flat(0.9f);
}

HvSpectrum ChartPatch(int32_t xIndex)
{
    // Six shapes (four bumps, a red edge, a neutral) in four lightnesses; consecutive patches differ
    // in shape, so neighbours are tens of CIELAB units apart.
    const int32_t shape = xIndex % 6;
    // The level moves on after six patches, so the chart repeats from patch 24 on. Patch 13 has
    // shape 1 and level 2: a bump at 510 nm rising from 0.13 to 0.65.
    const int32_t level = (xIndex / 6) % 4;
    const float low = 0.03f + 0.05f * static_cast<float>(level);
    const float high = 0.35f + 0.15f * static_cast<float>(level);
    std::vector<float> values(kBands);
    for (int band = 0; band < kBands; ++band) {
        const float w = Wavelength(band);
        float shapeValue = 0.0f;
        if (shape < 4) {
            const float centre = 450.0f + 60.0f * static_cast<float>(shape);
            shapeValue = std::exp(-(w - centre) * (w - centre) / (2.0f * 35.0f * 35.0f));
        } else if (shape == 4) {
            shapeValue = 1.0f / (1.0f + std::exp(-(w - 600.0f) / 15.0f));
        } else {
            shapeValue = 0.5f;
        }
        values[band] = low + (high - low) * shapeValue;
    }
    return HvSpectrum(values);
}

std::vector<HvSpectrum> Chart(int32_t xCount)
{
    std::vector<HvSpectrum> chart;
    // A negative count would turn into a huge size_t and make reserve throw; clamped, it gives an
    // empty chart.
    chart.reserve(static_cast<size_t>(std::max(xCount, 0)));
    for (int32_t i = 0; i < xCount; ++i)
        chart.push_back(ChartPatch(i));
    return chart;
}

std::vector<HvSpectrum> Scan(const std::vector<HvSpectrum>& xPatches, const ScanSettings& xSettings)
{
    std::mt19937 random(xSettings.seed);
    std::uniform_int_distribution<int32_t> records(xSettings.minimalRecords, xSettings.maximalRecords);
    std::uniform_real_distribution<float> noise(-xSettings.noise, xSettings.noise);

    std::vector<HvSpectrum> line;
    line.push_back(Paper());
    line.insert(line.end(), xPatches.begin(), xPatches.end());
    line.push_back(Paper());

    std::vector<HvSpectrum> scan;
    auto add = [&](const HvSpectrum& xFrom, const HvSpectrum& xTo, float xShare) {
        std::vector<float> values(kBands);
        for (int band = 0; band < kBands; ++band)
            values[band] = (1.0f - xShare) * xFrom[band] + xShare * xTo[band] + noise(random);
        scan.push_back(HvSpectrum(values));
    };
    for (size_t p = 0; p < line.size(); ++p) {
        const bool paper = p == 0 || p + 1 == line.size();
        // Paper takes a fixed count and draws nothing here. Without patches the line is paper
        // twice, which by default gives 25 + 3 + 25 = 53 records.
        const int32_t count = paper ? xSettings.paperRecords : records(random);
        for (int32_t r = 0; r < count; ++r)
            add(line[p], line[p], 0.0f);
        if (p + 1 == line.size())
            break;
        // Dividing by blurRecords + 1 keeps the shares strictly between 0 and 1: three blur
        // records mix in 0.25, 0.5 and 0.75 of the next patch.
        for (int32_t b = 1; b <= xSettings.blurRecords; ++b)
            add(line[p], line[p + 1], static_cast<float>(b) / static_cast<float>(xSettings.blurRecords + 1));
    }
    return scan;
}

std::vector<HvSpectrum> Reversed(std::vector<HvSpectrum> xSpectra)
{
    std::reverse(xSpectra.begin(), xSpectra.end());
    return xSpectra;
}

float LargestBandDifference(const HvSpectrum& xFirst, const HvSpectrum& xSecond)
{
    float largest = 0.0f;
    for (int band = 0; band < kBands; ++band)
        largest = std::max(largest, std::fabs(xFirst[band] - xSecond[band]));
    return largest;
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing
