// A whole reflectance scan from its raw records to the spectra aligned with the reference chart line,
// as the reflectance handler runs it once the instrument has delivered: the calculator's spectra, patch
// recognition, chart correlation. 2300 records of a strip of 100 patches, 10 of which the line of 90
// does not hold. Compared with the plain loop over as many records (CalculatorReflectanceBenchmark).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DeviceDriver/Vesk/src/HighLevel/CalculatorReflectance.h"
#include "DeviceDriver/Vesk/src/HighLevel/RecognitionBasic.h"
#include "DeviceDriver/Vesk/src/HighLevel/RecognitionCorrelator.h"
#include "Varlum/VarlumService.h"
#include "tests/DeviceDriver/Vesk/HighLevel/ScanStrip.h"

namespace {

using Ostrel::DeviceDriver::Vesk::CalibrationMatrix;
using Ostrel::DeviceDriver::Vesk::kSensorPixelCount;
using Ostrel::DeviceDriver::Vesk::kSpectralBandCount;
using Ostrel::DeviceDriver::Vesk::RawSampleDataType;
using Ostrel::DeviceDriver::Vesk::RawSamples_ptr;
using Ostrel::DeviceDriver::Vesk::StraylightMatrix;
using Ostrel::DeviceDriver::Vesk::HighLevel::CalculatorReflectance;
using Ostrel::DeviceDriver::Vesk::HighLevel::RecognitionBasic;
using Ostrel::DeviceDriver::Vesk::HighLevel::RecognitionCorrelator;
using Ostrel::Varlum::HvMeasureConditions;
using Ostrel::Varlum::HvSpectrum;
using Properties = Ostrel::DeviceDriver::Vesk::HighLevel::Calculator::Properties;
namespace Testing = Ostrel::DeviceDriver::Vesk::HighLevel::Testing;

constexpr std::size_t kPixels = kSensorPixelCount;
constexpr std::size_t kBands = kSpectralBandCount;
constexpr std::size_t kRecords = 2300;
constexpr int32_t kPatches = 100;
// Every tenth patch of the strip is one the line does not know.
constexpr int32_t kSpuriousEvery = 10;
// The white tile's counts in every band pixel; a record of reflectance r reads r times as many.
constexpr double kWhiteCounts = 30000.0;
// Small enough to leave the spectra as they are, large enough that no product can be skipped.
constexpr double kCrossTalk = 1e-9;

// Pixel j carries band j; every other element is a trace.
CalibrationMatrix PixelMatrix()
{
    CalibrationMatrix matrix(kPixels, kBands);
    for (std::size_t k = 0; k < kPixels; ++k)
        for (std::size_t j = 0; j < kBands; ++j)
            matrix(k, j) = k == j ? 1.0 : kCrossTalk;
    return matrix;
}

StraylightMatrix StrayMatrix()
{
    StraylightMatrix matrix(kBands, kBands);
    for (std::size_t i = 0; i < kBands; ++i)
        for (std::size_t j = 0; j < kBands; ++j)
            matrix(i, j) = i == j ? 1.0 : kCrossTalk;
    return matrix;
}

RawSampleDataType RecordOf(const HvSpectrum& xReflectance, uint16_t xTemperature)
{
    RawSampleDataType record;
    for (std::size_t k = 0; k < kPixels; ++k) {
        const double reflectance = k < kBands ? xReflectance[static_cast<int>(k)] : 0.5;
        record.SetWord(RawSampleDataType::kFirstPixelWord + k,
            static_cast<uint16_t>(std::lround(reflectance * kWhiteCounts)));
    }
    record.SetWord(RawSampleDataType::kTemperatureWord, xTemperature);
    return record;
}

// Patch xIndex of the strip: the bench's chart patches, neighbours apart in hue and in lightness.
HvSpectrum StripPatch(int32_t xIndex)
{
    constexpr int32_t kShapes[] = {0, 3, 1, 4, 2, 5};
    const int32_t position = xIndex % 6;
    const int32_t lightness = (xIndex / 6 + position) % 4;
    return Testing::ChartPatch(kShapes[position] + 6 * lightness);
}

std::vector<std::vector<float>> LabLine(const std::vector<HvSpectrum>& xPatches)
{
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition("Colorimetric.Illumination", "D50");
    conditions.SetMeasureCondition("Colorimetric.Observer", "TwoDegree");
    conditions.SetMeasureCondition("Colorimetric.WhiteBase", "Absolute");
    conditions.SetMeasureCondition("ColorSpaceDescription.Type", "CIELab");
    std::vector<std::vector<float>> line;
    for (const HvSpectrum& patch : xPatches) {
        const auto lab = Ostrel::Varlum::VarlumService::GetVector(patch, conditions);
        line.push_back({lab[0], lab[1], lab[2]});
    }
    return line;
}

struct ScanBench {
    ScanBench()
    {
        instrument.AddProperty<std::vector<float>>("LinearizationLowGain", {0.0f, 0.0f, 1.0f, 0.0f}, true);
        instrument.AddProperty<CalibrationMatrix>("ReflectanceMatrix", PixelMatrix(), true);
        instrument.AddProperty<StraylightMatrix>("StrayLightMatrix", StrayMatrix(), true);
        instrument.AddProperty<std::vector<float>>(
            "ReflectanceReference", std::vector<float>(kBands, 1.0f), true);
        calculator = std::make_unique<CalculatorReflectance>(&instrument);
        dark = std::make_shared<std::vector<RawSampleDataType>>(8);
        auto white = std::make_shared<std::vector<RawSampleDataType>>();
        for (uint16_t temperature = 3000; temperature < 3010; ++temperature)
            white->push_back(RecordOf(Testing::Flat(1.0f), temperature));
        calculator->SetWhiteReferenceSpectras(dark, white);

        std::vector<HvSpectrum> strip;
        std::vector<HvSpectrum> line;
        for (int32_t i = 0; i < kPatches; ++i) {
            if (i % kSpuriousEvery == kSpuriousEvery / 2) {
                strip.push_back(Testing::Flat(0.12f + 0.005f * static_cast<float>(i / kSpuriousEvery)));
            } else {
                strip.push_back(StripPatch(i));
                line.push_back(strip.back());
            }
        }
        Testing::ScanSettings settings;
        settings.minimalRecords = 16;
        settings.maximalRecords = 24;
        std::vector<HvSpectrum> scan = Testing::Scan(strip, settings);
        scan.resize(kRecords, Testing::Paper());
        bright = std::make_shared<std::vector<RawSampleDataType>>();
        for (const HvSpectrum& spectrum : scan)
            bright->push_back(RecordOf(spectrum, 3005));

        handler.AddProperty<std::string>("ReferenceChartColorSpace", "ReferenceChartLab", false);
        correlator.GetProperties()->SetValue<std::string>("ReferenceChartColorSpace", "ReferenceChartLab");
        correlator.SetReferenceLine(LabLine(line));
    }

    // The handler's scan from the records on; false when recognition or correlation fails.
    bool Run(std::vector<HvSpectrum>& xAligned)
    {
        const std::vector<HvSpectrum> spectra = calculator->GetSpectras(dark, bright);
        std::vector<HvSpectrum> patches;
        if (!recognition.Execute(spectra, patches, {}))
            return false;
        xAligned.clear();
        try {
            return correlator.Execute(patches, xAligned, {});
        } catch (...) {
            return false;
        }
    }

    Properties instrument {nullptr, "LowLevelInterface"};
    Properties handler {&instrument, "ReflectanceMeasurementHandler"};
    std::unique_ptr<CalculatorReflectance> calculator;
    RecognitionBasic recognition {&handler};
    RecognitionCorrelator correlator {&handler};
    RawSamples_ptr dark;
    RawSamples_ptr bright;
};

void ReflectanceScanRecordsToAlignedSpectra(benchmark::State& xState)
{
    ScanBench bench;
    std::vector<HvSpectrum> aligned;
    bool aligns = false;
    for (auto _ : xState) {
        aligns = bench.Run(aligned);
        benchmark::DoNotOptimize(aligned.data());
    }
    // The table of scripts/bench has no room for a counter: a scan that does not align is an error.
    if (!aligns || aligned.size() != static_cast<std::size_t>(kPatches - kPatches / kSpuriousEvery))
        xState.SkipWithError("the scan did not align with its line");
    xState.SetItemsProcessed(static_cast<int64_t>(xState.iterations()) * static_cast<int64_t>(kRecords));
}
BENCHMARK(ReflectanceScanRecordsToAlignedSpectra)->Arg(static_cast<int64_t>(kRecords));

} // namespace
