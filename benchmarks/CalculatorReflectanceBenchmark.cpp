// Reflectance spectra of a scan through the reflectance calculator, against the arithmetic it cannot
// avoid per record: subtract the dark record, linearise 128 pixels, one dense 128 x 36 and one
// 36 x 36 product. Also the peak memory of a whole scan, records included, per record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "DeviceDriver/Vesk/src/HighLevel/CalculatorReflectance.h"
#include "benchmarks/AllocationCounter.h"

namespace {

using Ostrel::DeviceDriver::Vesk::CalibrationMatrix;
using Ostrel::DeviceDriver::Vesk::kSensorPixelCount;
using Ostrel::DeviceDriver::Vesk::kSpectralBandCount;
using Ostrel::DeviceDriver::Vesk::RawSampleDataType;
using Ostrel::DeviceDriver::Vesk::RawSamples_ptr;
using Ostrel::DeviceDriver::Vesk::StraylightMatrix;
using Ostrel::DeviceDriver::Vesk::HighLevel::CalculatorReflectance;
using Properties = Ostrel::DeviceDriver::Vesk::HighLevel::Calculator::Properties;

constexpr std::size_t kPixels = kSensorPixelCount;
constexpr std::size_t kBands = kSpectralBandCount;
// Highest power first, as the plain loop evaluates them: c0·x³ + c1·x² + c2·x + c3. For x = 10000
// that is 15 - 200 + 10500 + 0 = 10315.
const std::array<float, 4> kCoefficients {1.5e-11f, -2.0e-6f, 1.05f, 0.0f};

// Every element non-zero, so that no product can be skipped.
CalibrationMatrix PixelMatrix()
{
    // Elements run from 0.001 to 0.029; pixel 1, band 2 gets 1 + (7 + 6) % 29 = 14, hence 0.014.
    CalibrationMatrix matrix(kPixels, kBands);
    for (std::size_t k = 0; k < kPixels; ++k)
        for (std::size_t j = 0; j < kBands; ++j)
            matrix(k, j) = 1e-3 * static_cast<double>(1 + (k * 7 + j * 3) % 29);
    return matrix;
}

// An identity matrix with small negative neighbours, from -0.0001 to -0.0005. No element is zero,
// so this product has to be computed in full as well.
StraylightMatrix StrayMatrix()
{
    StraylightMatrix matrix(kBands, kBands);
    for (std::size_t i = 0; i < kBands; ++i)
        for (std::size_t j = 0; j < kBands; ++j)
            matrix(i, j) = i == j ? 1.0 : -1e-4 * static_cast<double>(1 + (i + j) % 5);
    return matrix;
}

// Builds xCount records whose pixels lie 0 to 96 counts above xLevel, varying with both record and
// pixel: record 7, pixel 127 at level 400 reads 400 + 134 % 97 = 437. The temperature word climbs
// from 1900 to 2299 and starts again after 400 records. xLevel + 96 must fit into 16 bits.
RawSamples_ptr Records(std::size_t xCount, uint16_t xLevel)
{
    auto records = std::make_shared<std::vector<RawSampleDataType>>(xCount);
    for (std::size_t i = 0; i < xCount; ++i) {
        RawSampleDataType& record = (*records)[i];
        for (std::size_t k = 0; k < kPixels; ++k)
            record.SetWord(
                RawSampleDataType::kFirstPixelWord + k, static_cast<uint16_t>(xLevel + (i + k) % 97));
        record.SetWord(RawSampleDataType::kTemperatureWord, static_cast<uint16_t>(1900 + i % 400));
    }
    return records;
}

// The instrument's calibration values and a calibrated calculator.
struct Instrument {
    Instrument()
    {
        root.AddProperty<std::vector<float>>(
            "LinearizationLowGain", std::vector<float>(kCoefficients.begin(), kCoefficients.end()), true);
        root.AddProperty<CalibrationMatrix>("ReflectanceMatrix", PixelMatrix(), true);
        root.AddProperty<StraylightMatrix>("StrayLightMatrix", StrayMatrix(), true);
        root.AddProperty<std::vector<float>>("ReflectanceReference", std::vector<float>(kBands, 0.9f), true);
        calculator = std::make_unique<CalculatorReflectance>(&root);
        // Eight dark records near 400 counts and 64 white ones near 30000; the benchmarks' bright
        // records, near 20000, lie between the two.
        calculator->SetWhiteReferenceSpectras(Records(8, 400), Records(64, 30000));
    }

    // Declared before the calculator, which is given its address, so that it is built first and
    // destroyed last.
    Properties root {nullptr, "LowLevelInterface"};
    std::unique_ptr<CalculatorReflectance> calculator;
};

// Reports records instead of iterations as the items, so that runs of different lengths compare by
// records per second: 100 iterations over 2000 records count as 200000.
void SetPerRecord(benchmark::State& xState, std::size_t xRecords)
{
    xState.SetItemsProcessed(static_cast<int64_t>(xState.iterations()) * static_cast<int64_t>(xRecords));
}

void CalculatorReflectanceGetSpectras(benchmark::State& xState)
{
    const auto count = static_cast<std::size_t>(xState.range(0));
    // Calibration and records are prepared ahead of the loop, so the time covers GetSpectras
    // alone.
    Instrument instrument;
    const RawSamples_ptr dark = Records(8, 400);
    const RawSamples_ptr bright = Records(count, 20000);
    for (auto _ : xState)
        benchmark::DoNotOptimize(instrument.calculator->GetSpectras(dark, bright));
    SetPerRecord(xState, count);
}
BENCHMARK(CalculatorReflectanceGetSpectras)->Arg(2000)->Arg(20000);

// The baseline: the same input as the calculator's benchmark, computed with flat arrays and no
// checks. The output buffer is allocated once, outside the timed loop, so no allocation is timed
// here.
void PlainLoopDarkLinearizeTwoProducts(benchmark::State& xState)
{
    const auto count = static_cast<std::size_t>(xState.range(0));
    const RawSamples_ptr dark = Records(8, 400);
    const RawSamples_ptr bright = Records(count, 20000);
    std::vector<double> pixels(kPixels * kBands);
    std::vector<double> stray(kBands * kBands);
    const CalibrationMatrix pixelMatrix = PixelMatrix();
    const StraylightMatrix strayMatrix = StrayMatrix();
    // Copied row by row into one block, element (k, j) at k * kBands + j, so that the timed loops
    // read plain memory rather than call the matrix's accessor.
    for (std::size_t k = 0; k < kPixels; ++k)
        for (std::size_t j = 0; j < kBands; ++j)
            pixels[k * kBands + j] = pixelMatrix(k, j);
    for (std::size_t i = 0; i < kBands; ++i)
        for (std::size_t j = 0; j < kBands; ++j)
            stray[i * kBands + j] = strayMatrix(i, j);
    const double c0 = kCoefficients[0];
    const double c1 = kCoefficients[1];
    const double c2 = kCoefficients[2];
    const double c3 = kCoefficients[3];
    std::vector<float> output(count * kBands);
    for (auto _ : xState) {
        // The dark mean is taken anew in each iteration, because GetSpectras is also handed the
        // dark records on every call.
        std::array<double, kPixels> mean {};
        for (const RawSampleDataType& record : *dark)
            for (std::size_t k = 0; k < kPixels; ++k)
                mean[k] += record.GetWord(RawSampleDataType::kFirstPixelWord + k);
        for (double& value : mean)
            value /= static_cast<double>(dark->size());
        for (std::size_t i = 0; i < count; ++i) {
            const RawSampleDataType& record = (*bright)[i];
            std::array<double, kPixels> linear;
            for (std::size_t k = 0; k < kPixels; ++k) {
                // The mean is a double, so a pixel darker than it gives a negative x instead of
                // wrapping round.
                const double x = record.GetWord(RawSampleDataType::kFirstPixelWord + k) - mean[k];
                linear[k] = c3 + ((c0 * x + c1) * x + c2) * x;
            }
            std::array<double, kBands> bands {};
            // Row vector times matrix, with the pixels in the outer loop: each pixel adds its
            // share to all bands, and the inner loop walks through consecutive elements.
            for (std::size_t k = 0; k < kPixels; ++k) {
                const double* row = pixels.data() + k * kBands;
                for (std::size_t j = 0; j < kBands; ++j)
                    bands[j] += linear[k] * row[j];
            }
            std::array<double, kBands> corrected {};
            // The second product has the same form: band b spreads over the bands j by row b of
            // the stray matrix.
            for (std::size_t b = 0; b < kBands; ++b) {
                const double* row = stray.data() + b * kBands;
                for (std::size_t j = 0; j < kBands; ++j)
                    corrected[j] += bands[b] * row[j];
            }
            for (std::size_t j = 0; j < kBands; ++j)
                output[i * kBands + j] = static_cast<float>(corrected[j]);
        }
        // Makes the written spectra count as used; otherwise the compiler could drop the work
        // whose result nobody reads.
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    SetPerRecord(xState, count);
}
// 2300 is the record count of the whole-scan benchmark, which is compared with this loop.
BENCHMARK(PlainLoopDarkLinearizeTwoProducts)->Arg(2000)->Arg(2300)->Arg(20000);

// The records of a scan and their spectra, from nothing: the peak of the bytes allocated, per record.
// Its counter is read from a run of its own (scripts/bench), as counters cannot be mixed in one table.
void ReflectanceScanPeakMemory(benchmark::State& xState)
{
    const auto count = static_cast<std::size_t>(xState.range(0));
    // Made before the counter, so the calibration data stays out of the peak.
    Instrument instrument;
    std::size_t peak = 0;
    for (auto _ : xState) {
        // A new counter per iteration starts again from zero. The records are made and released
        // within its lifetime, as the count needs.
        const Ostrel::Benchmarks::AllocationCounter counter;
        {
            const RawSamples_ptr dark = Records(8, 400);
            const RawSamples_ptr bright = Records(count, 20000);
            benchmark::DoNotOptimize(instrument.calculator->GetSpectras(dark, bright));
        }
        // Still valid after the block has released its records, since a release lowers the held
        // bytes but not the peak.
        peak = std::max(peak, counter.PeakBytes());
    }
    // The eight dark records are in the peak but not in the divisor; they add 0.4 % to the record
    // count at 2000 and 0.04 % at 20000.
    xState.counters["PeakBytesPerRecord"] = static_cast<double>(peak) / static_cast<double>(count);
}
BENCHMARK(ReflectanceScanPeakMemory)->Arg(2000)->Arg(20000)->Iterations(3);

} // namespace
