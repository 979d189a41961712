// Process-wide state shared by the calculators: the paper white (the spectrum of the unprinted
// substrate, against which relative values are computed).
//
// Static members only. The state is not synchronised: it is set and read on the library user's
// calling thread, and setting it must not overlap a computation that reads it.
#pragma once

#include "Utilities/Tools/SmartPointer.h"
#include "Varlum/HvMeasureConditions.h"
#include "Varlum/HvSpectrum.h"
#include "Varlum/Internals/HvSample.h"

namespace Ostrel::Varlum::Internals {

class BaseCalculator {
public:
    BaseCalculator() = delete;

    /// Divides xSpectrum by the paper white band by band, in single precision and unguarded (a
    /// paper band of 0 gives infinity or NaN). Returns false, xSpectrum unchanged, when there is
    /// no paper white.
    static bool GetSpecBasedToPapWhite(HvSpectrum& xSpectrum);
    /// True when a paper white is set and has a value greater than 0.
    static bool IsPaperWhiteValid(const HvMeasureConditions& xConditions);
    /// The paper-white sample; NullPointerException when none is set.
    static const HvSample& GetPaperWhite();
    /// Replaces the paper white; the previous sample goes when its last owner does.
    static void SetPaperWhitePointer(Utilities::Tools::SmartPointer<HvSample> xPaperWhite);

private:
    static Utilities::Tools::SmartPointer<HvSample>& PaperWhite();
};

} // namespace Ostrel::Varlum::Internals
