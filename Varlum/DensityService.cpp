/*
 * Checks that a needed paper white exists, has the calculators work out a density, and turns their
 * failure value into an exception. Both queries take the same path: the white base is tested
 * first, then the filter mode becomes a channel choice, then the result is checked. The paper
 * white lives in BaseCalculator, so it has to be set before a query whose white base is Paper or
 * Automatic. Each public method runs its body inside Located.
 */
#include "Varlum/DensityService.h"

#include "Utilities/Exceptions/Location.h"
#include "Utilities/Tools/SmartPointer.h"
#include "Varlum/Internals/BaseCalculator.h"
#include "Varlum/Internals/DensityCalculator.h"
#include "Varlum/Internals/HvSample.h"
#include "Varlum/Internals/MeasureConditionTranslator.h"
#include "Varlum/VarlumException.h"

#include <cstdint>

namespace Ostrel::Varlum {

using Internals::BaseCalculator;
using Internals::DensityCalculator;
using Internals::HvDensFilterTYPE;
using Internals::HvSample;
using Ostrel::Utilities::Exceptions::Located;
using Ostrel::Utilities::Tools::SmartPointer;

namespace {

// The channel to read, or Undefined with mAutomatic set when the calculator is to pick one.
struct ChannelChoiceType {
    HvDensFilterTYPE mChannel;
    bool mAutomatic;
};

// The four channel modes read their own channel; every other mode takes the automatic choice.
ChannelChoiceType ChannelOf(DensityFilterModeTYPE xMode)
{
    switch (xMode) {
    case DensityFilterModeTYPE::Black:
    case DensityFilterModeTYPE::Cyan:
    case DensityFilterModeTYPE::Magenta:
    case DensityFilterModeTYPE::Yellow:
        // The cast relies on the four channel enumerators having the same values in both enums;
        // renumbering one alone would read the wrong channel.
        return {static_cast<HvDensFilterTYPE>(xMode), false};
    default:
        return {HvDensFilterTYPE::Undefined, true};
    }
}

bool IsPaperWhiteSet()
{
    // Dividing a scratch spectrum is the one question that tells a missing paper white from an invalid one.
    HvSpectrum probe;
    // Only the returned flag matters here; the probe is thrown away.
    return BaseCalculator::GetSpecBasedToPapWhite(probe);
}

bool LacksPaperWhite(const HvMeasureConditions& xConditions)
{
    // Automatic counts as needing a paper white too; any other white base skips the probe.
    const HvWhiteBaseTYPE whiteBase = xConditions.GetWhiteBase();
    return (whiteBase == HvWhiteBaseTYPE::Paper || whiteBase == HvWhiteBaseTYPE::Automatic)
        && !IsPaperWhiteSet();
}

bool HasFailed(float xDensity)
{
    // An exact comparison, so only the failure value itself counts, not values near it.
    return xDensity == DensityCalculator::kDensityFailure;
}

const char* const kMissingWhiteReference = "Missing WhiteReference";
const char* const kDensityFailed = "Calculation of Density failed";

} // namespace

void DensityService::SetPaperWhite(const HvSpectrum& xSpectrum)
{
    Located(HerePoint(), [&] {
        // The sample is filled before it is installed, so an exception from SetSpectrum leaves the
        // old paper white in place and the smart pointer deletes the new sample.
        SmartPointer<HvSample> paperWhite(new HvSample());
        paperWhite->SetSpectrum(xSpectrum);
        BaseCalculator::SetPaperWhitePointer(paperWhite);
    });
}

float DensityService::GetDensity(const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions)
{
    return Located(HerePoint(), [&] {
        if (LacksPaperWhite(xConditions))
            throw VarlumException(kMissingWhiteReference, Here());
        const HvWhiteBaseTYPE whiteBase = xConditions.GetWhiteBase();
        const DensityFilterModeTYPE mode = xConditions.GetDensityFilterMode();
        float density = 0.0f;
        if (mode == DensityFilterModeTYPE::Max) {
            // The call requires a wavelength, but it is dropped here. This branch does not use the
            // density standard.
            std::uint16_t wavelength = 0;
            DensityCalculator::GetMaxDensity(xSpectrum, whiteBase, density, wavelength);
        } else {
            ChannelChoiceType choice = ChannelOf(mode);
            DensityCalculator::GetDensity(xSpectrum, xConditions.GetDensityStandard(), whiteBase, density,
                choice.mChannel, choice.mAutomatic);
        }
        if (HasFailed(density))
            throw VarlumException(kDensityFailed, Here());
        return density;
    });
}

std::string DensityService::GetDensityFilterName(
    const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions)
{
    return Located(HerePoint(), [&] {
        if (LacksPaperWhite(xConditions))
            throw VarlumException(kMissingWhiteReference, Here());
        ChannelChoiceType choice = ChannelOf(xConditions.GetDensityFilterMode());
        float density = 0.0f;
        // An automatic choice starts as Undefined, and the channel is read back from the same
        // variable after this call. The density itself serves only to detect failure.
        DensityCalculator::GetDensity(xSpectrum, xConditions.GetDensityStandard(), xConditions.GetWhiteBase(),
            density, choice.mChannel, choice.mAutomatic);
        if (HasFailed(density))
            throw VarlumException(kDensityFailed, Here());
        // Undefined is mapped by name, so the cast back is needed for real channels only. Mode
        // Cyan, for instance, becomes the Cyan channel with no automatic choice and returns here
        // as Cyan.
        const auto mode = choice.mChannel == HvDensFilterTYPE::Undefined
            ? DensityFilterModeTYPE::Undefined
            : static_cast<DensityFilterModeTYPE>(choice.mChannel);
        return Internals::MeasureConditionTranslator().ToString(mode);
    });
}

} // namespace Ostrel::Varlum
