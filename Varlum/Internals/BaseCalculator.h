// Process-wide state shared by the calculators: the paper white (the spectrum of the unprinted
// substrate, against which relative values are computed) and the gamma tables that turn linear RGB
// into bytes.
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

    /// The top of the byte scale of RGB values.
    static constexpr double kByteScale = 255.0;
    /// Entries per gamma table: byte values 0 to 255.5 in half steps.
    static constexpr int32_t kGammaTableSize = 512;
    /// The linear value of byte value i / 2 at entry i, for R, G and B alike; zeros until built.
    static float smGammaR[kGammaTableSize];
    static float smGammaG[kGammaTableSize];
    static float smGammaB[kGammaTableSize];
    /// Set once the tables are built; they are built on the first L*a*b* to RGB conversion.
    static bool smGammaTablesBuilt;

    /// Fills the three tables with (b / 255)^(1 / 0.45) for b = 0 to 255.5 in half steps.
    static void BuildGammaTables();
    /// The largest index i below xCount - 1 with xTable[i] <= xValue in a non-decreasing table, found
    /// by bisection: -1 below the first entry, xCount - 2 for NaN.
    static int32_t FindTableIndex(float xValue, const float* xTable, int32_t xCount);
    /// Byte values 0 to 255 (as floats) of linear R, G, B: 0 below 0, 255 from 1 up and for NaN.
    static void LinearRGBToBytes(float* xBytes, const float* xLinear);

private:
    static Utilities::Tools::SmartPointer<HvSample>& PaperWhite();
};

} // namespace Ostrel::Varlum::Internals
