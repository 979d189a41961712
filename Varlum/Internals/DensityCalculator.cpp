// Densities of spectra: channel densities, the automatic channel, one density and the maximum density.

#include "Varlum/Internals/DensityCalculator.h"

#include "Utilities/Exceptions/Location.h"
#include "Varlum/Internals/BaseCalculator.h"

#include <cmath>
#include <cstdlib>

namespace Ostrel::Varlum::Internals {

using Ostrel::Utilities::Exceptions::Located;

namespace {

constexpr std::uint16_t kVisual = 0;
// The visual weights sum to 100 where the colour weights sum to 1.
constexpr float kVisualOffset = 2.0f;
// Below this density every channel reads as paper, and so does a largest colour density below it.
constexpr float kNoDensity = 0.01f;
// Colour densities this close to each other make a neutral, read by the visual channel.
constexpr float kNeutralRatio = 0.7f;
constexpr float kNoLargestDensity = -100.0f;
constexpr float kNoMinimum = 9999.0f;
// The darkest band is sought here, away from the noisy ends of the range.
constexpr std::uint16_t kMaxDensityFirstWavelength = 410;
constexpr std::uint16_t kMaxDensityLastWavelength = 700;

bool IsRelative(HvWhiteBaseTYPE xWhiteBase)
{
    return xWhiteBase == HvWhiteBaseTYPE::Paper || xWhiteBase == HvWhiteBaseTYPE::Automatic;
}

bool HasCorrection(HvPhysicalFilterTYPE xFilter, HvDensityStdTYPE xStandard)
{
    const auto filter = static_cast<int32_t>(xFilter);
    const auto standard = static_cast<int32_t>(xStandard);
    return filter >= 0 && filter < kPhysicalFilterCodeCount && standard >= 0
        && standard < kDensityStandardCodeCount;
}

} // namespace

constinit DensityFilter DensityCalculator::smDensityFilter;

bool DensityCalculator::GetDensityVector(
    const HvSpectrum& xSpectrum, HvDensityStdTYPE xStandard, HvWhiteBaseTYPE xWhiteBase, HvDensity& xVector)
{
    return Located(HerePoint(), [&] {
        smDensityFilter.SetDensityStandard(xStandard);
        for (std::uint16_t channel = 0; channel < kDensityChannelCount; ++channel) {
            const Filter& filter = smDensityFilter.GetFilter(channel);
            float sum = 0.0f;
            for (std::uint16_t band = 0; band < HvSpectrum::kNumberOfValues; ++band)
                sum = sum + xSpectrum[band] * filter.GetValue(band);
            // An infinite sum (a spectrum holding infinity) would give a density of minus infinity.
            if (sum > 0.0f && std::isfinite(sum)) {
                xVector.SetDensity(-std::log10(sum), channel);
            } else {
                xVector.SetDensity(kDensityFailure, channel);
                xVector.SetFailed(channel);
            }
        }
        xVector[kVisual] = xVector[kVisual] + kVisualOffset;
        if (!IsRelative(xWhiteBase))
            return true;

        const HvMeasureConditions conditions = xSpectrum.GetPhysMeasCond();
        if (!BaseCalculator::IsPaperWhiteValid(conditions))
            return false;
        HvSpectrum paperWhite;
        if (!BaseCalculator::GetPaperWhite().GetSpectrum(conditions, paperWhite))
            return false;
        HvDensity paper;
        if (!GetDensityVector(paperWhite, xStandard, HvWhiteBaseTYPE::Absolute, paper))
            return false;
        for (std::uint16_t channel = 0; channel < kDensityChannelCount; ++channel) {
            xVector[channel] = xVector[channel] - paper[channel];
            if (paper.HasFailed(channel))
                xVector.SetFailed(channel);
        }
        return true;
    });
}

bool DensityCalculator::GetDensityVectorWithSlope(
    const HvSpectrum& xSpectrum, HvDensityStdTYPE xStandard, HvWhiteBaseTYPE xWhiteBase, HvDensity& xVector)
{
    return Located(HerePoint(), [&] {
        const bool computed = GetDensityVector(xSpectrum, xStandard, xWhiteBase, xVector);
        const HvPhysicalFilterTYPE filter = xSpectrum.GetMeasureConditions().GetPhysicalFilter();
        if (!computed)
            return false;
        // The tables have no row for a standard without weights; such densities stay uncorrected.
        if (!HasCorrection(filter, xStandard))
            return true;
        for (std::uint16_t channel = 0; channel < kDensityChannelCount; ++channel) {
            xVector[channel] = xVector[channel] * GetSlope(filter, xStandard, channel);
            if (xWhiteBase == HvWhiteBaseTYPE::Absolute)
                xVector[channel] = xVector[channel] + GetOffset(filter, xStandard, channel);
        }
        return true;
    });
}

void DensityCalculator::SortColorDensities(const HvDensity& xVector, float* xSorted)
{
    Located(HerePoint(), [&] {
        const float cyan = xVector[1];
        const float magenta = xVector[2];
        const float yellow = xVector[3];
        float first = cyan;
        float second = magenta;
        if (magenta > cyan) {
            first = magenta;
            second = cyan;
        }
        if (yellow > first) {
            xSorted[0] = yellow;
            xSorted[1] = first;
            xSorted[2] = second;
        } else if (yellow > second) {
            xSorted[0] = first;
            xSorted[1] = yellow;
            xSorted[2] = second;
        } else {
            xSorted[0] = first;
            xSorted[1] = second;
            xSorted[2] = yellow;
        }
    });
}

HvDensFilterTYPE DensityCalculator::GetDensityFilter(const HvDensity& xVector)
{
    return Located(HerePoint(), [&] {
        float largest = kNoLargestDensity;
        auto channel = HvDensFilterTYPE::Undefined;
        for (std::uint16_t i = 0; i < kDensityChannelCount; ++i) {
            if (xVector[i] > largest) {
                largest = xVector[i];
                channel = static_cast<HvDensFilterTYPE>(i);
            }
        }
        float sorted[3];
        SortColorDensities(xVector, sorted);
        const float ratio = std::fabs(sorted[0]) >= kNoDensity ? sorted[2] / sorted[0] : 1.0f;
        // Without a largest density (only with values that are not numbers) it stays below kNoDensity
        // and the visual channel answers.
        if (largest < kNoDensity || ratio > kNeutralRatio)
            return HvDensFilterTYPE::Visual;
        return channel;
    });
}

bool DensityCalculator::GetDensity(const HvSpectrum& xSpectrum, HvDensityStdTYPE xStandard,
    HvWhiteBaseTYPE xWhiteBase, float& xDensity, HvDensFilterTYPE& xChannel, bool xAutomatic)
{
    return Located(HerePoint(), [&] {
        const auto fail = [&] {
            xDensity = kDensityFailure;
            xChannel = HvDensFilterTYPE::Undefined;
            return false;
        };
        HvDensity vector;
        if (!GetDensityVectorWithSlope(xSpectrum, xStandard, xWhiteBase, vector))
            return fail();
        if (xAutomatic)
            xChannel = GetDensityFilter(vector);
        const auto channel = static_cast<int32_t>(xChannel);
        if (channel < 0 || channel >= kDensityChannelCount)
            return fail();
        // A density made of the failure marker (11.99 visual, or one less a paper density) is no
        // measurement; report it as the failure it is.
        if (vector.HasFailed(static_cast<std::uint16_t>(channel)))
            return fail();
        xDensity = vector[static_cast<std::uint16_t>(channel)];
        return true;
    });
}

bool DensityCalculator::GetMaxDensity(
    const HvSpectrum& xSpectrum, HvWhiteBaseTYPE xWhiteBase, float& xDensity, std::uint16_t& xWavelength)
{
    return Located(HerePoint(), [&] {
        HvSpectrum spectrum = xSpectrum;
        bool result = true;
        if (xWhiteBase != HvWhiteBaseTYPE::Absolute)
            result = BaseCalculator::GetSpecBasedToPapWhite(spectrum);

        xDensity = 0.0f;
        std::uint16_t held = 0;
        const int middle = spectrum.GetNumberOfValues() / 2 - 1;
        const std::uint16_t first = spectrum.GetArrayIndex(kMaxDensityFirstWavelength);
        const std::uint16_t last = spectrum.GetArrayIndex(kMaxDensityLastWavelength);
        float minimum = kNoMinimum;
        bool found = false;
        for (std::uint16_t band = first; band <= last; ++band) {
            const float value = spectrum[band];
            if (value < minimum) {
                minimum = value;
                held = band;
                found = true;
            } else if (value == minimum && std::abs(band - middle) < std::abs(held - middle)) {
                held = band;
                found = true;
            }
        }
        xDensity = minimum > 0.0f ? -std::log10(minimum) : kDensityFailure;
        xWavelength = spectrum.GetWaveLength(held);

        // No band below the search's start value (bands that are not numbers, or a paper without a
        // positive value where the darkest band is sought) leaves nothing to read: the figure would be
        // that start value, not a density. Neither is a quotient by a paper without any positive value.
        const bool dividedByPaper = xWhiteBase != HvWhiteBaseTYPE::Absolute && result;
        if (!found || (dividedByPaper && !BaseCalculator::IsPaperWhiteValid(xSpectrum.GetPhysMeasCond()))) {
            xDensity = kDensityFailure;
            return false;
        }
        return result;
    });
}

} // namespace Ostrel::Varlum::Internals
