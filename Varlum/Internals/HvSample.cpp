/*
 * Collects spectra by appending and answers a query with the front one, so a later addition does
 * not change what is returned.
 */
#include "Varlum/Internals/HvSample.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Location.h"

namespace Ostrel::Varlum::Internals {

using Utilities::Exceptions::Located;

void HvSample::SetSpectrum(const HvSpectrum& xSpectrum)
{
    Located(HerePoint(), [&] { mSpectra.push_back(xSpectrum); });
}

bool HvSample::GetSpectrum(const HvMeasureConditions& /*xConditions*/, HvSpectrum& xSpectrum) const
{
    return Located(HerePoint(), [&] {
        // Tested first because front() on an empty list is undefined.
        if (mSpectra.empty())
            return false;
        xSpectrum = mSpectra.front();
        return true;
    });
}

} // namespace Ostrel::Varlum::Internals
