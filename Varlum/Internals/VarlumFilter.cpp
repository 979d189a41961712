/*
 * Picks constant observer and illuminant tables by type and copies them into StandardFilter
 * objects, and keeps one set of weight factors together with the conditions it was built from.
 * SetMeasuringConditions has to run before the weights are read through operator[]. Building a
 * Weightfactors object calls back into GetObserverFilter and, for the tabulated illuminants,
 * GetIlluFilter; both are static and touch no cached member, so this is possible in the middle of
 * an update. The two cached pointers belong together: the conditions describe the weights and
 * decide whether they can be reused.
 */
#include "Varlum/Internals/VarlumFilter.h"

#include "Utilities/Exceptions/Location.h"
#include "Varlum/HvSpectrum.h"
#include "Varlum/Internals/CieTables.h"
#include "Varlum/Internals/HvIllumination.h"
#include "Varlum/VarlumException.h"

namespace Ostrel::Varlum::Internals {

using Utilities::Exceptions::Located;

namespace {

// Returns null for an unsupported observer or component, which GetObserverFilter turns into an
// exception.
const CieTables::TableType* ObserverTable(HvObserverTYPE xObserver, uint16_t xComponent)
{
    static const CieTables::TableType* const kTwoDegree[]
        = {&CieTables::kObserver2DegreeX, &CieTables::kObserver2DegreeY, &CieTables::kObserver2DegreeZ};
    static const CieTables::TableType* const kTenDegree[]
        = {&CieTables::kObserver10DegreeX, &CieTables::kObserver10DegreeY, &CieTables::kObserver10DegreeZ};
    // Checked once for both arrays, which have three entries each, so the indexing below stays in
    // range.
    if (xComponent >= std::size(kTwoDegree))
        return nullptr;
    switch (xObserver) {
    case HvObserverTYPE::TwoDegree:
        return kTwoDegree[xComponent];
    case HvObserverTYPE::TenDegree:
        return kTenDegree[xComponent];
    default:
        return nullptr;
    }
}

// Returns null when an illumination has no constant table, as with Userdefined, Dxx and Emission;
// GetIlluFilter then throws.
const CieTables::TableType* IlluminantTable(const HvIllumination& xIllumination)
{
    // Lamp numbers start at 1 and table indexes at 0, so lamp 11 reads entry 10. Number 0 is
    // refused because it would index before the table.
    const auto lamp = [](uint8_t xNumber) -> const CieTables::TableType* {
        if (xNumber < 1 || xNumber > CieTables::kFluorescentLampCount)
            return nullptr;
        return &CieTables::kFluorescent[xNumber - 1];
    };
    switch (xIllumination.GetType()) {
    case HvIlluminationTYPE::A:
        return &CieTables::kIlluminantA;
    case HvIlluminationTYPE::B:
        return &CieTables::kIlluminantB;
    case HvIlluminationTYPE::C:
        return &CieTables::kIlluminantC;
    case HvIlluminationTYPE::D75:
        return &CieTables::kIlluminantD75;
    case HvIlluminationTYPE::D65:
        return &CieTables::kIlluminantD65;
    case HvIlluminationTYPE::D55:
        return &CieTables::kIlluminantD55;
    case HvIlluminationTYPE::D50:
        return &CieTables::kIlluminantD50;
    case HvIlluminationTYPE::F2:
        return lamp(2);
    case HvIlluminationTYPE::F7:
        return lamp(7);
    case HvIlluminationTYPE::F11:
        return lamp(11);
    case HvIlluminationTYPE::F:
        return lamp(xIllumination.GetFNumber());
    case HvIlluminationTYPE::DaylightS0:
        return &CieTables::kDaylightS0;
    case HvIlluminationTYPE::DaylightS1:
        return &CieTables::kDaylightS1;
    case HvIlluminationTYPE::DaylightS2:
        return &CieTables::kDaylightS2;
    default:
        return nullptr;
    }
}

} // namespace

StandardFilter VarlumFilter::GetObserverFilter(const HvObserverTYPE& xObserver, uint16_t xComponent)
{
    return Located(HerePoint(), [&] {
        const CieTables::TableType* table = ObserverTable(xObserver, xComponent);
        if (table == nullptr)
            throw VarlumException("Unsupported Observer type", Here());
        return StandardFilter(*table);
    });
}

StandardFilter VarlumFilter::GetIlluFilter(const HvIllumination& xIllumination)
{
    return Located(HerePoint(), [&] {
        const CieTables::TableType* table = IlluminantTable(xIllumination);
        if (table == nullptr)
            throw VarlumException("Unsupported Illumination type", Here());
        return StandardFilter(*table);
    });
}

namespace {

// A missing illuminant is reported by an exception; null replaces it here so that two sets of
// conditions can be compared by pointer.
const HvSpectrum* UserdefinedIlluminantOrNull(const HvMeasureConditions& xConditions)
{
    try {
        return &xConditions.GetUserdefinedIllumination();
    } catch (const Utilities::Exceptions::NullPointerException&) {
        return nullptr;
    }
}

// Only an illumination of type Userdefined keeps a user-defined illuminant, so two equal illuminations
// of another type both have none. The cached conditions share their illuminant, which keeps it alive:
// comparing addresses compares identities.
bool SameUserdefinedIlluminant(const HvMeasureConditions& xCached, const HvMeasureConditions& xConditions)
{
    // Looking at one side is enough: NeedsNewWeights gets here only after finding both
    // illuminations equal.
    if (xConditions.GetIllumination().GetType() != HvIlluminationTYPE::Userdefined)
        return true;
    return UserdefinedIlluminantOrNull(xCached) == UserdefinedIlluminantOrNull(xConditions);
}

} // namespace

// The comparison of user-defined illuminants stands last because it relies on the illuminations
// having compared equal.
bool VarlumFilter::NeedsNewWeights(const HvMeasureConditions& xConditions) const
{
    const HvMeasureConditions& cached = *mConditions;
    return cached.GetIllumination() != xConditions.GetIllumination()
        || cached.GetObserver() != xConditions.GetObserver()
        || !SameUserdefinedIlluminant(cached, xConditions);
}

void VarlumFilter::SetMeasuringConditions(const HvMeasureConditions& xConditions)
{
    Located(HerePoint(), [&] {
        if (!mWeights.IsNull() && !mConditions.IsNull()) {
            // Only the illumination, the observer and the user-defined illuminant of the remembered
            // conditions are ever read, so on a hit they are already what they would become.
            if (NeedsNewWeights(xConditions)) {
                // The new weights are complete before either member changes, and the conditions
                // follow the weights. Reversed, a build that throws would leave the old weights
                // filed under the new conditions, and the next call would take them for a hit.
                mWeights = Utilities::Tools::SmartPointer<Weightfactors>(new Weightfactors(xConditions));
                *mConditions = xConditions;
            }
            return;
        }
        // First use: both objects are built into locals before the members are assigned, so an
        // exception from either constructor leaves both members null and the next call starts
        // afresh.
        Utilities::Tools::SmartPointer<Weightfactors> weights(new Weightfactors(xConditions));
        Utilities::Tools::SmartPointer<HvMeasureConditions> conditions(new HvMeasureConditions(xConditions));
        mWeights = weights;
        mConditions = conditions;
    });
}

const float* VarlumFilter::operator[](uint16_t xAxis) const
{
    return Located(HerePoint(), [&] { return (*mWeights)[xAxis]; });
}

// Unlike operator[], this can be called before any weights exist and then gives 0. An index above
// 2 is handled by GetWhitePoint.
float VarlumFilter::GetFilterSum(uint16_t xIndex) const
{
    return Located(HerePoint(), [&] { return mWeights.IsNull() ? 0.0f : mWeights->GetWhitePoint(xIndex); });
}

} // namespace Ostrel::Varlum::Internals
