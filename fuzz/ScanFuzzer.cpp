// Hostile scans: patch recognition, then chart correlation against a reference line of the input's
// choosing, then colour values and a colour difference of what came out. Every outcome but a
// library error or right-sized results is a finding.
#include "DeviceDriver/Vesk/src/HighLevel/RecognitionBasic.h"
#include "DeviceDriver/Vesk/src/HighLevel/RecognitionCorrelator.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"
#include "Utilities/Exceptions/TraceableException.h"
#include "Varlum/MeasureConditionVocabulary.h"
#include "Varlum/VarlumService.h"
#include "fuzz/ScanInput.h"

#include <cstdlib>
#include <exception>

namespace {

using namespace Ostrel;
using DeviceDriver::Vesk::HighLevel::RecognitionBasic;
using DeviceDriver::Vesk::HighLevel::RecognitionCorrelator;
using DeviceDriver::Vesk::Utilities::Configuration::Properties;
using Varlum::HvSpectrum;

// Enough for every stage of the alignment; more only slows the search.
constexpr std::size_t kRecordsCorrelatedRaw = 16;

template <typename Call> void Expecting(Call&& xCall)
{
    try {
        xCall();
    } catch (const Utilities::Exceptions::TraceableException&) {
    } catch (const std::exception&) {
    }
}

void Colorimetry(const HvSpectrum& xReference, const HvSpectrum& xSample, const std::string& xFormula)
{
    Varlum::HvMeasureConditions conditions;
    Expecting([&] {
        conditions.SetMeasureCondition(
            Varlum::Vocabulary::ColorSpaceKey, Varlum::Vocabulary::ColorSpaceCIELab);
        conditions.SetMeasureCondition(Varlum::Vocabulary::DeltaEFormulaKey, xFormula);
    });
    Expecting([&] { Varlum::VarlumService::GetVector(xSample, conditions); });
    Expecting([&] { Varlum::VarlumService::GetDeltaE(xReference, xSample, conditions, 0, 0, 0); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* xData, size_t xSize)
{
    const Fuzz::ScanCaseType input = Fuzz::ReadScanCase(xData, xSize);
    Properties parent(nullptr, "Handler");

    std::vector<HvSpectrum> patches;
    bool recognised = false;
    Expecting([&] {
        RecognitionBasic recognition(&parent);
        recognised = recognition.Execute(input.scan, patches, input.positions);
    });
    // Without patches the correlator still gets the first records: it must cope with any spectra.
    if (!recognised)
        patches.assign(input.scan.begin(),
            input.scan.begin()
                + static_cast<std::ptrdiff_t>(std::min(input.scan.size(), kRecordsCorrelatedRaw)));

    Expecting([&] {
        RecognitionCorrelator correlator(&parent);
        Expecting([&] {
            correlator.GetProperties()->SetValue<std::string>("ReferenceChartColorSpace", input.colorSpace);
        });
        Expecting([&] {
            correlator.GetProperties()->SetValue<RecognitionCorrelator::ReferenceLineType>(
                "ChartCorrelationReferenceLine", input.referenceLine);
        });
        std::vector<HvSpectrum> result;
        // A success gives one spectrum per reference patch, whatever the scan.
        if (correlator.Execute(patches, result, {}) && result.size() != input.referenceLine.size())
            std::abort();
    });

    if (!patches.empty())
        Colorimetry(patches.front(), patches.back(), input.deltaEFormula);
    return 0;
}
