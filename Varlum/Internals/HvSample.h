// A list of spectra in the order in which they were added. The process-wide paper white is one,
// holding a single spectrum.
//
// A value type, copied deeply. Not synchronised: one thread at a time per object.
#pragma once

#include "Varlum/HvMeasureConditions.h"
#include "Varlum/HvSpectrum.h"

#include <list>

namespace Ostrel::Varlum::Internals {

class HvSample {
public:
    HvSample() = default;

    /// Appends a copy.
    void SetSpectrum(const HvSpectrum& xSpectrum);
    /// The first spectrum added, under any conditions (xConditions is not consulted). An empty
    /// sample returns false and leaves xSpectrum as it was.
    bool GetSpectrum(const HvMeasureConditions& xConditions, HvSpectrum& xSpectrum) const;

private:
    std::list<HvSpectrum> mSpectra;
};

} // namespace Ostrel::Varlum::Internals
