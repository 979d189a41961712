// The last step: one averaged spectrum per patch, and the debug figures of the patches found.
#include "DeviceDriver/Vesk/src/HighLevel/RecognitionBasic.h"

#include "DeviceDriver/Vesk/src/HighLevel/RecognitionBasicKeys.h"
#include "Varlum/VarlumService.h"

#include <algorithm>
#include <cmath>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

using Varlum::HvColorVector;
using Varlum::HvSpectrum;
using Varlum::VarlumService;
namespace Keys = RecognitionBasicKeys;

namespace {

// The figures of the centre spacing: the spacing that reads as 0, its scale, the scale of the
// spread, the range of a figure, and the figure reported when there are too few centres.
constexpr int32_t kSpacingBase = 33;
constexpr int32_t kSpacingScale = 3;
constexpr double kSpreadScale = 5.0;
constexpr int32_t kFigureMaximum = 99;
constexpr int32_t kNoFigure = 50;

// The negated test sends not-a-number to 0 together with zero and negative figures, so the cast
// below sees only values between 0 and the maximum. The cast drops the fraction: 42.9 gives 42.
int32_t LimitFigure(double xFigure)
{
    if (!(xFigure > 0.0))
        return 0;
    if (xFigure >= kFigureMaximum)
        return kFigureMaximum;
    return static_cast<int32_t>(xFigure);
}

struct SpacingType {
    int32_t mFigure = kNoFigure;
    int32_t mSpreadFigure = kNoFigure;
};

// Describes how evenly the centres lie. For 10, 40, 72 the step is 62 / 2 = 31 and the figure 3 *
// (33 - 31) = 6. The gaps 30 and 32 deviate by -1 and 1, which gives 5 * sqrt(2 / 1) = 7.07,
// reported as 7. One centre leaves both figures at 50, two leave only the spread there.
SpacingType GetSpacing(const std::vector<int32_t>& xCentres)
{
    SpacingType spacing;
    const auto count = static_cast<int32_t>(xCentres.size());
    if (count < 2)
        return spacing;
    int32_t sum = 0;
    for (int32_t i = 1; i < count; ++i)
        sum += xCentres[i] - xCentres[i - 1];
    const int32_t step = sum / (count - 1);
    spacing.mFigure = LimitFigure(static_cast<double>(kSpacingScale * (kSpacingBase - step)));
    if (count < 3)
        return spacing;
    double squares = 0.0;
    for (int32_t i = 1; i < count; ++i) {
        const double deviation = static_cast<double>(xCentres[i] - xCentres[i - 1] - step);
        squares += deviation * deviation;
    }
    // The divisor is the number of gaps less one; the return for fewer than three centres keeps it
    // at 1 or more.
    spacing.mSpreadFigure = LimitFigure(kSpreadScale * std::sqrt(squares / static_cast<double>(count - 2)));
    return spacing;
}

} // namespace

// Walks the pairs and treats each run with level 1 as one patch. A run is closed by the first pair
// outside it, and only then is its spectrum added, so the output follows the order of the scan.
void RecognitionBasic::BuildResult(WorkType& xWork) const
{
    std::vector<HvSpectrum>& output = xWork.mOutput;
    output.clear();
    const float lowest = Parameter<float>(Keys::LowestLimit);
    const float usefulShare = Parameter<float>(Keys::UsefulDE);

    std::vector<int32_t> centres;
    std::vector<float> lightness;
    std::vector<float> a;
    std::vector<float> b;
    const std::vector<RecognitionBasicElement>& elements = xWork.mElements;
    // These starting values serve a run that begins at pair 0, which has no outside pair before it
    // to reset them.
    size_t start = 0;
    size_t count = 0;
    std::vector<float> retained;
    for (size_t i = 0; i + 1 < xWork.PairCount(); ++i) {
        const bool inside = elements[i].mLevel == 1;
        const bool nextInside = elements[i + 1].mLevel == 1;
        if (!inside) {
            if (nextInside) {
                retained.clear();
                start = i + 1;
                count = 0;
            }
            continue;
        }
        // Only useful pairs help to choose the limit, but every pair of the run is counted. The
        // averaging therefore also takes a pair not marked useful if its difference is within the
        // limit.
        if (elements[i].mUseful == 1)
            retained.push_back(xWork.mDifferences[i]);
        ++count;
        if (nextInside)
            continue;

        // One difference that is not small is no evidence of a steady patch.
        if (retained.size() == 1 && retained.front() > lowest)
            retained.clear();
        if (retained.empty())
            continue;
        std::sort(retained.begin(), retained.end());
        // Picks the limit by rank among the sorted differences: 10 of them with a share of 0.5
        // give 4.5, so index 4, the fifth smallest. A share of 1 gives 9.5 and is held at index 9;
        // a position of 0 or less takes the smallest.
        const float position = static_cast<float>(retained.size()) * usefulShare - 0.5f;
        size_t index = 0;
        if (position >= static_cast<float>(retained.size() - 1))
            index = retained.size() - 1;
        else if (position > 0.0f)
            index = static_cast<size_t>(position);
        // The limit is itself a difference of this run, so at least its own pair is taken and the
        // average is never formed from nothing.
        output.push_back(AverageUsefulSpectra(xWork, retained[index], start, count));

        if (xWork.mDebugOn) {
            centres.push_back(static_cast<int32_t>(start + retained.size() / 2));
            const HvColorVector lab = VarlumService::GetVector(
                HvSpectrum(output.back().GetValues(), xWork.mConditions), xWork.mConditions);
            lightness.push_back(lab[0]);
            a.push_back(lab[1]);
            b.push_back(lab[2]);
        }
    }
    if (!xWork.mDebugOn)
        return;
    const SpacingType spacing = GetSpacing(centres);
    xWork.Report(kSeriesPatchCentres, centres);
    xWork.Report(kSeriesPatchLightness, lightness);
    xWork.Report(kSeriesPatchA, a);
    xWork.Report(kSeriesPatchB, b);
    xWork.Report(kSeriesSpacing, std::vector<int32_t> {spacing.mFigure});
    xWork.Report(kSeriesSpacingSpread, std::vector<int32_t> {spacing.mSpreadFigure});
}

// Pair i stands for spectra i and i + 1. With start 4, count 3, differences 0.2, 0.9, 0.3 and
// limit 0.3, pairs 4 and 6 are taken, which means spectra 4, 5, 6 and 7.
HvSpectrum RecognitionBasic::AverageUsefulSpectra(
    const WorkType& xWork, float xLimit, size_t xStart, size_t xCount) const
{
    // A spectrum shared by two taken pairs counts twice.
    std::vector<size_t> taken;
    for (size_t i = xStart; i < xStart + xCount; ++i) {
        if (xWork.mDifferences[i] <= xLimit) {
            taken.push_back(i);
            taken.push_back(i + 1);
        }
    }
    return AverageSpectra(xWork.mInput, taken);
}

// Needs at least one index, for the division as well as for the conditions, which come from the
// first spectrum taken.
HvSpectrum RecognitionBasic::AverageSpectra(
    const std::vector<HvSpectrum>& xSpectra, const std::vector<size_t>& xTaken)
{
    std::vector<float> sums(HvSpectrum::kNumberOfValues, 0.0f);
    for (const size_t index : xTaken) {
        const HvSpectrum& spectrum = xSpectra[index];
        for (int band = 0; band < HvSpectrum::kNumberOfValues; ++band)
            sums[band] += spectrum[band];
    }
    // Repeats are part of the divisor, so the weights still add up to one: for 4, 5, 5, 6 spectrum
    // 5 weighs a half.
    const auto divisor = static_cast<float>(xTaken.size());
    for (float& sum : sums)
        sum /= divisor;
    return HvSpectrum(sums, xSpectra[xTaken.front()].GetMeasureConditions());
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
