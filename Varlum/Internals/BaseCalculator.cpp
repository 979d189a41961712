#include "Varlum/Internals/BaseCalculator.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Location.h"
#include "Utilities/Tools/KeptUntilUnload.h"

namespace Ostrel::Varlum::Internals {

using Utilities::Exceptions::Located;
using Utilities::Tools::SmartPointer;

SmartPointer<HvSample>& BaseCalculator::PaperWhite()
{
    // Made on first use, so that no other static's construction can find it unbuilt, and kept until the
    // unload: a call of another thread may still read it while the process ends.
    static Utilities::Tools::KeptUntilUnload<SmartPointer<HvSample>> paperWhite;
    return paperWhite.Get();
}

bool BaseCalculator::GetSpecBasedToPapWhite(HvSpectrum& xSpectrum)
{
    return Located(HerePoint(), [&] {
        if (PaperWhite().IsNull())
            return false;
        HvSpectrum white;
        if (!PaperWhite()->GetSpectrum(xSpectrum.GetPhysMeasCond(), white))
            return false;
        for (uint16_t band = 0; band < xSpectrum.GetNumberOfValues(); ++band)
            xSpectrum[band] = xSpectrum[band] / white[band];
        return true;
    });
}

bool BaseCalculator::IsPaperWhiteValid(const HvMeasureConditions& xConditions)
{
    return Located(HerePoint(), [&] {
        if (PaperWhite().IsNull())
            return false;
        HvSpectrum white;
        if (!PaperWhite()->GetSpectrum(xConditions, white))
            return false;
        return white.HasPositiveValue();
    });
}

const HvSample& BaseCalculator::GetPaperWhite()
{
    return *Located(HerePoint(), [&] { return &*PaperWhite(); });
}

void BaseCalculator::SetPaperWhitePointer(SmartPointer<HvSample> xPaperWhite)
{
    Located(HerePoint(), [&] { PaperWhite() = xPaperWhite; });
}

} // namespace Ostrel::Varlum::Internals
