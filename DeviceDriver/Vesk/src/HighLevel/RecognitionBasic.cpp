#include "DeviceDriver/Vesk/src/HighLevel/RecognitionBasic.h"

#include "DeviceDriver/Vesk/src/HighLevel/RecognitionBasicKeys.h"
#include "DeviceDriver/Vesk/src/HighLevel/RecognitionError.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Varlum/MeasureConditionVocabulary.h"
#include "Varlum/VarlumService.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

using Varlum::HvColorVector;
using Varlum::HvMeasureConditions;
using Varlum::HvSpectrum;
using Varlum::VarlumService;
namespace Keys = RecognitionBasicKeys;
namespace V = Varlum::Vocabulary;

namespace {

const char* const kName = "RecognitionBasic";

// Parameter defaults.
const char* const kNoCallback = "0";
constexpr float kDefaultUselessLimit = 2.0f;
constexpr float kDefaultFilterSize = 0.2f;
constexpr float kDefaultEdgeLimitfactor = 0.6f;
constexpr float kDefaultLowestLimit = 0.2f;
constexpr uint16_t kDefaultKickOutFactor = 4;
constexpr uint16_t kDefaultKickOutMaximum = 3;
constexpr float kDefaultUsefulDE = 0.5f;
constexpr float kDefaultBrightnessFactor = 1.8f;
constexpr float kDefaultMinimalPatchSize = 0.2f;

// The neighbour lengths that the first and the last run compare with: longer than any real run, so
// only their one real neighbour counts.
constexpr uint64_t kNoNeighbour = 1000;

constexpr float kWhiteLightness = 100.0f;

HvMeasureConditions RecognitionConditions()
{
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition(V::IlluminationKey, V::IlluminationD50);
    conditions.SetMeasureCondition(V::ObserverKey, V::ObserverTwoDegree);
    conditions.SetMeasureCondition(V::WhiteBaseKey, V::WhiteBaseAbsolute);
    conditions.SetMeasureCondition(V::ColorSpaceKey, V::ColorSpaceCIELab);
    conditions.SetMeasureCondition(V::DeltaEFormulaKey, V::DeltaEFormula2000);
    conditions.SetMeasureCondition(V::AbsoluteOrDeltaVectorKey, V::AbsoluteVectorValue);
    return conditions;
}

// Four single-precision lanes, each an ordinary IEEE float addition.
using FloatLanes = float __attribute__((vector_size(16)));
constexpr size_t kLanes = 4;
// Windows summed together: enough independent sums to keep the adder busy.
constexpr size_t kWindowsAtOnce = 4 * kLanes;

FloatLanes LoadLanes(const float* xValues)
{
    FloatLanes lanes;
    std::memcpy(&lanes, xValues, sizeof(lanes));
    return lanes;
}

// xSums[c] = xValues[c] + xValues[c + 1] + ... + xValues[c + xWindow - 1], added in this order in
// single precision for every c below xCount. Windows overlap, but float sums cannot be reused
// without changing their rounding, so each is summed whole; many at a time, each in its own order.
void SumWindows(const float* xValues, size_t xWindow, size_t xCount, float* xSums)
{
    size_t c = 0;
    for (; c + kWindowsAtOnce <= xCount; c += kWindowsAtOnce) {
        FloatLanes s0 = {}, s1 = {}, s2 = {}, s3 = {};
        for (size_t j = 0; j < xWindow; ++j) {
            const float* values = xValues + c + j;
            s0 += LoadLanes(values);
            s1 += LoadLanes(values + kLanes);
            s2 += LoadLanes(values + 2 * kLanes);
            s3 += LoadLanes(values + 3 * kLanes);
        }
        std::memcpy(xSums + c, &s0, sizeof(s0));
        std::memcpy(xSums + c + kLanes, &s1, sizeof(s1));
        std::memcpy(xSums + c + 2 * kLanes, &s2, sizeof(s2));
        std::memcpy(xSums + c + 3 * kLanes, &s3, sizeof(s3));
    }
    for (; c < xCount; ++c) {
        float sum = 0.0f;
        for (size_t j = 0; j < xWindow; ++j)
            sum += xValues[c + j];
        xSums[c] = sum;
    }
}

} // namespace

RecognitionBasic::RecognitionBasic(Properties* xParent)
    : Recognition(xParent)
{
    Properties& node = *GetProperties();
    node.AddProperty<std::string>(Keys::CallbackFloat, kNoCallback, false);
    node.AddProperty<std::string>(Keys::CallbackLong, kNoCallback, false);
    node.AddProperty<float>(Keys::UselessLimit, kDefaultUselessLimit, false);
    node.AddProperty<float>(Keys::FilterSize, kDefaultFilterSize, false);
    node.AddProperty<float>(Keys::EdgeLimitfactor, kDefaultEdgeLimitfactor, false);
    node.AddProperty<float>(Keys::LowestLimit, kDefaultLowestLimit, false);
    node.AddProperty<uint16_t>(Keys::KickOutFactor, kDefaultKickOutFactor, false);
    node.AddProperty<uint16_t>(Keys::KickOutMaximum, kDefaultKickOutMaximum, false);
    node.AddProperty<float>(Keys::UsefulDE, kDefaultUsefulDE, false);
    node.AddProperty<float>(Keys::BrightnessFactor, kDefaultBrightnessFactor, false);
    node.AddProperty<float>(Keys::MinimalPatchSize, kDefaultMinimalPatchSize, false);
}

RecognitionBasic::~RecognitionBasic() = default;

std::string RecognitionBasic::GetName() const
{
    return kName;
}

void RecognitionBasic::SetDebugObservers(
    FloatObserverType xFloatObserver, IntegerObserverType xIntegerObserver)
{
    const std::lock_guard<std::mutex> lock(mLock);
    mFloatObserver = std::move(xFloatObserver);
    mIntegerObserver = std::move(xIntegerObserver);
}

bool RecognitionBasic::Execute(const std::vector<HvSpectrum>& xInput, std::vector<HvSpectrum>& xOutput,
    const std::vector<uint16_t>& xPositions)
{
    const std::lock_guard<std::mutex> lock(mLock);
    if (xInput.size() < 2)
        return false;
    // The caller learns of a failure only as false; each VeskException has logged its reason.
    try {
        const size_t pairs = xInput.size() - 1;
        WorkType work {xInput, xPositions, xOutput, RecognitionConditions(), std::vector<float>(pairs),
            std::vector<float>(pairs), std::vector<float>(pairs), std::vector<float>(pairs),
            std::vector<float>(pairs), std::vector<RecognitionBasicElement>(pairs), mFloatObserver,
            mIntegerObserver, false};
        work.mDebugOn = work.mFloatObserver && work.mIntegerObserver;

        CreateDifferenceProfiles(work);
        EliminateUselessDataAtTheBorder(work);
        CreateEdgeLevels(work);
        MarkLevels(work);
        KickOutPatches(work);
        CheckBrightness(work);
        if (xPositions.size() == xInput.size()) {
            CheckPatchSizes(work);
            RecheckBorders(work);
        }
        BuildResult(work);
        return true;
    } catch (...) {
        return false;
    }
}

void RecognitionBasic::WorkType::Report(uint32_t xId, const std::vector<float>& xValues) const
{
    if (mDebugOn)
        mFloatObserver(
            xId, xValues.empty() ? nullptr : xValues.data(), static_cast<uint32_t>(xValues.size()));
}

void RecognitionBasic::WorkType::Report(uint32_t xId, const std::vector<int32_t>& xValues) const
{
    if (mDebugOn)
        mIntegerObserver(
            xId, xValues.empty() ? nullptr : xValues.data(), static_cast<uint32_t>(xValues.size()));
}

template <typename T> T RecognitionBasic::Parameter(const char* xKey) const
{
    return GetProperties()->GetValue<T>(xKey);
}

void RecognitionBasic::CreateDifferenceProfiles(WorkType& xWork) const
{
    // Each spectrum's L*a*b* is computed once and serves both of its pairs; the CIEDE2000 of two
    // such vectors is the very number that the difference of the two spectra gives.
    auto labOf = [&xWork](const HvSpectrum& xSpectrum) {
        return VarlumService::GetVector(
            HvSpectrum(xSpectrum.GetValues(), xWork.mConditions), xWork.mConditions);
    };
    HvColorVector lab = labOf(xWork.mInput[0]);
    for (size_t i = 0; i < xWork.PairCount(); ++i) {
        HvColorVector next = labOf(xWork.mInput[i + 1]);
        xWork.mDifferences[i] = VarlumService::GetDeltaE(lab, next, 0.0f, 0.0f, 0.0f);
        xWork.mLightness[i] = lab[0];
        xWork.mA[i] = lab[1];
        xWork.mB[i] = lab[2];
        lab = next;
    }
    xWork.Report(kSeriesLightness, xWork.mLightness);
    xWork.Report(kSeriesA, xWork.mA);
    xWork.Report(kSeriesB, xWork.mB);
    xWork.Report(kSeriesDifferences, xWork.mDifferences);
}

void RecognitionBasic::EliminateUselessDataAtTheBorder(WorkType& xWork) const
{
    const float limit = Parameter<float>(Keys::UselessLimit);
    const size_t pairs = xWork.PairCount();
    size_t first = 0;
    while (first < pairs && !(xWork.mDifferences[first] > limit))
        ++first;
    if (first == pairs)
        throw VeskException(RecognitionError::NoPatchesFound, "No patches found", Here());
    size_t last = pairs - 1;
    while (!(xWork.mDifferences[last] > limit))
        --last;
    xWork.mElements[first].mUseful = 1;
    xWork.mElements[last].mUseful = 1;
}

void RecognitionBasic::CreateEdgeLevels(WorkType& xWork) const
{
    const size_t first = GetFirstUsefulIndex(xWork);
    const size_t last = GetLastUsefulIndex(xWork);
    if (first >= last)
        throw VeskException(RecognitionError::NoUsefulData, "No useful data", Here());

    // The window follows the length of the useful region. It holds at least one pair, so no level is
    // 0 / 0, and at most as many as leave one centre inside the region, so it never reaches past it.
    const size_t span = last - first + 1;
    const size_t widest = span % 2 == 1 ? span : span - 1;
    const float product = static_cast<float>(span) * Parameter<float>(Keys::FilterSize);
    size_t window = 1;
    if (product >= static_cast<float>(widest))
        window = widest;
    else if (product >= 1.0f)
        window = static_cast<size_t>(product);
    const size_t half = window / 2;

    std::vector<float>& levels = xWork.mEdgeLevels;
    const std::vector<float>& differences = xWork.mDifferences;
    const float factor = Parameter<float>(Keys::EdgeLimitfactor);
    const float divisor = static_cast<float>(window);
    const size_t firstCentre = first + half;
    const size_t centres = last - half - firstCentre + 1;
    std::vector<float> sums(centres);
    SumWindows(differences.data() + (firstCentre - half), window, centres, sums.data());
    for (size_t c = 0; c < centres; ++c)
        levels[firstCentre + c] = factor * (sums[c] / divisor);
    for (size_t i = 0; i < first + half; ++i)
        levels[i] = levels[first + half];
    for (size_t i = last - half + 1; i < xWork.PairCount(); ++i)
        levels[i] = levels[last - half];

    const float lowest = Parameter<float>(Keys::LowestLimit);
    const float brightness = Parameter<float>(Keys::BrightnessFactor);
    for (size_t i = first; i < last; ++i) {
        const float floor = BrightnessFloor(xWork, i, lowest, brightness);
        if (floor > levels[i])
            levels[i] = floor;
    }
    xWork.Report(kSeriesEdgeLevels, levels);
}

void RecognitionBasic::MarkLevels(WorkType& xWork) const
{
    const size_t first = GetFirstUsefulIndex(xWork);
    const size_t last = GetLastUsefulIndex(xWork);
    std::vector<RecognitionBasicElement>& elements = xWork.mElements;
    for (size_t i = first; i <= last; ++i) {
        elements[i].mUseful = 1;
        elements[i].mLevel = xWork.mDifferences[i] > xWork.mEdgeLevels[i] ? 0 : 1;
    }
    // What lies before the strip's first edge and after its last one is no patch.
    for (size_t i = first; i <= last && elements[i].mLevel == 1; ++i)
        elements[i].mLevel = 0;
    for (size_t i = last + 1; i > first && elements[i - 1].mLevel == 1; --i)
        elements[i - 1].mLevel = 0;
}

void RecognitionBasic::KickOutPatches(WorkType& xWork) const
{
    const std::vector<RunType> runs = GetPatchSizes(xWork);
    const uint64_t factor = Parameter<uint16_t>(Keys::KickOutFactor);
    const uint64_t maximum = Parameter<uint16_t>(Keys::KickOutMaximum);
    for (size_t r = 0; r < runs.size(); ++r) {
        const uint64_t before = r == 0 ? kNoNeighbour : runs[r - 1].mLength;
        const uint64_t after = r + 1 == runs.size() ? kNoNeighbour : runs[r + 1].mLength;
        const uint64_t shorter = std::min(before, after);
        const uint64_t length = runs[r].mLength;
        // length <= shorter / factor, in whole pairs, is length * factor <= shorter; a factor of 0
        // therefore asks nothing of the neighbours, and only the maximum limits what goes.
        if (length * factor <= shorter && length <= maximum) {
            for (size_t i = runs[r].mFirst; i < runs[r].mFirst + length; ++i)
                xWork.mElements[i].mLevel = 0;
        }
    }
}

void RecognitionBasic::CheckBrightness(WorkType& xWork) const
{
    const size_t first = GetFirstUsefulIndex(xWork);
    const size_t last = GetLastUsefulIndex(xWork);
    const float lowest = Parameter<float>(Keys::LowestLimit);
    const float brightness = Parameter<float>(Keys::BrightnessFactor);
    for (size_t i = first; i < last; ++i) {
        RecognitionBasicElement& element = xWork.mElements[i];
        if (element.mLevel == 1 && xWork.mDifferences[i] > BrightnessFloor(xWork, i, lowest, brightness))
            element.mUseful = 0;
    }
}

std::vector<RecognitionBasic::RunType> RecognitionBasic::GetPatchSizes(const WorkType& xWork) const
{
    const size_t first = GetFirstUsefulIndex(xWork);
    const size_t last = GetLastUsefulIndex(xWork);
    std::vector<RunType> runs;
    size_t i = first;
    while (i <= last) {
        if (xWork.mElements[i].mLevel != 1) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i <= last && xWork.mElements[i].mLevel == 1)
            ++i;
        runs.push_back(RunType {start, i - start});
    }
    return runs;
}

size_t RecognitionBasic::GetFirstUsefulIndex(const WorkType& xWork)
{
    size_t i = 0;
    while (i < xWork.PairCount() && xWork.mElements[i].mUseful != 1)
        ++i;
    return i;
}

size_t RecognitionBasic::GetLastUsefulIndex(const WorkType& xWork)
{
    size_t i = xWork.PairCount();
    while (i > 0 && xWork.mElements[i - 1].mUseful != 1)
        --i;
    return i == 0 ? xWork.PairCount() : i - 1;
}

float RecognitionBasic::BrightnessFloor(
    const WorkType& xWork, size_t xIndex, float xLowestLimit, float xBrightnessFactor)
{
    return xLowestLimit + (kWhiteLightness - xWork.mLightness[xIndex]) / kWhiteLightness * xBrightnessFactor;
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
