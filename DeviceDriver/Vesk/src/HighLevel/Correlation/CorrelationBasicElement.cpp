/*
 * Builds patches and measures the colour difference between two of them, with CIELAB values read
 * and compared under the one set of conditions from CielabConditions. PatchFromSpectrum uses that
 * set to turn a spectrum into L*, a* and b*, and PatchDeltaE attaches it again to the bare numbers
 * kept in a patch, so a change to the set affects both.
 */
#include "DeviceDriver/Vesk/src/HighLevel/Correlation/CorrelationBasicElement.h"

#include "Utilities/Tools/KeptUntilUnload.h"
#include "Varlum/HvColorVector.h"
#include "Varlum/MeasureConditionVocabulary.h"
#include "Varlum/VarlumService.h"

namespace Ostrel::DeviceDriver::Vesk::HighLevel::Correlation {

using Varlum::HvColorVector;
using Varlum::HvMeasureConditions;
using Varlum::HvSpectrum;
using Varlum::VarlumService;
namespace V = Varlum::Vocabulary;

namespace {

HvMeasureConditions MakeCielabConditions()
{
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition(V::IlluminationKey, V::IlluminationD50);
    conditions.SetMeasureCondition(V::ObserverKey, V::ObserverTwoDegree);
    conditions.SetMeasureCondition(V::WhiteBaseKey, V::WhiteBaseAbsolute);
    conditions.SetMeasureCondition(V::ColorSpaceKey, V::ColorSpaceCIELab);
    return conditions;
}

} // namespace

CorrelationBasicElement::CorrelationBasicElement(float xL, float xA, float xB)
    : mL(xL)
    , mA(xA)
    , mB(xB)
{
}

// The set is built on the first call, and later calls return the same object.
const HvMeasureConditions& CielabConditions()
{
    // Kept until the unload: a measurement of another thread may still use them while the process ends.
    static ::Ostrel::Utilities::Tools::KeptUntilUnload<const HvMeasureConditions> conditions(
        MakeCielabConditions());
    return conditions.Get();
}

CorrelationBasicElement PatchFromSpectrum(const HvSpectrum& xSpectrum)
{
    const HvColorVector lab = VarlumService::GetVector(xSpectrum, CielabConditions());
    CorrelationBasicElement patch(lab[0], lab[1], lab[2]);
    patch.mSpectrum = xSpectrum;
    return patch;
}

CorrelationBasicElement MakeBlankPatch()
{
    return CorrelationBasicElement(kBlankValue, kBlankValue, kBlankValue);
}

// A blank takes part with its -1000 values: by the CIE 1976 formula, a blank against (50, 0, 0) is
// about 1761 apart. Callers that want blanks left out must test IsBlank first.
double PatchDeltaE(const CorrelationBasicElement& xFirst, const CorrelationBasicElement& xSecond)
{
    const HvColorVector first(xFirst.mL, xFirst.mA, xFirst.mB, CielabConditions());
    const HvColorVector second(xSecond.mL, xSecond.mA, xSecond.mB, CielabConditions());
    return VarlumService::GetDeltaE(first, second, 0.0f, 0.0f, 0.0f);
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::Correlation
