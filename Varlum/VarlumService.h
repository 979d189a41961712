// The colorimetry library's one entry for colour values and colour differences: the colour vector of a
// spectrum in any colour space but CMYK, conversions between the supported pairs of colour spaces, and
// the colour difference of two spectra or two vectors by any formula of the vocabulary. Every failure
// arrives as an exception; no failure value ever reaches the caller.
// No state of its own, but the calculators behind it share unsynchronised process-wide state (the
// weight-factor cache, the gamma tables): call it from one thread at a time.
#pragma once

#include <string>

#include "Varlum/HvColorVector.h"
#include "Varlum/HvMeasureConditions.h"
#include "Varlum/HvSpectrum.h"

namespace Ostrel::Varlum {

class VarlumService {
public:
    VarlumService() = delete;

    /// The spectrum's colour vector in the space that the conditions' "ColorSpaceDescription.Type"
    /// names, under their illumination, observer and white base. An "RGB" result keeps default
    /// conditions apart from its type. Throws VarlumException "GetVector not supported for ColorSpace "
    /// + type for "CMYK" and any other name, and "VarlumCalculator" when a conversion fails (white base
    /// "Paper" without a paper white).
    static HvColorVector GetVector(const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions);

    /// The vector converted into the colour space xTarget; a vector already in that space comes back
    /// unchanged. Supported: "CIEXYZ" to "CIELab", "CIExyY", "CIEuvY1960", "CIEuvY1976" and "RGB";
    /// "CIELab" to "CIEXYZ", "CIELCh" and "RGB"; "LABkv" to "LCHkv"; "CIELuv" to "CIELChuv"; "CIExyY" to
    /// the two uvY spaces; "CMYK" (percent) to "RGB"; "RGB" (0 to 255) to "CIELab" through XYZ under D50.
    /// Any other pair throws VarlumException "Conversion not supported from ColorSpace " + source +
    /// " to ColorSpace " + target.
    static HvColorVector GetVector(const HvColorVector& xVector, const std::string& xTarget);

    /// The colour difference of sample against reference by the conditions'
    /// "ColorSpaceDescription.DeltaEFormula". CMC takes l = xP1 and c = xP2 (2 and 1 when 0); "94" and
    /// "2000" take kL, kC, kH = xP1, xP2, xP3 (each 1 when 0). Throws VarlumException "GetDeltaE not
    /// supported for DeltaEFormula " + formula for a formula it does not serve, and "VarlumCalculator"
    /// when a formula cannot compute.
    static float GetDeltaE(const HvSpectrum& xReference, const HvSpectrum& xSample,
        const HvMeasureConditions& xConditions, float xP1, float xP2, float xP3);

    /// The colour difference of two vectors by the reference's formula ("CIELab", "94", "2000" or
    /// "CMC"), both first converted to CIELab. Throws what the conversion to CIELab throws, and
    /// VarlumException "VarlumCalculator" for any other formula or when the formula cannot compute.
    static float GetDeltaE(
        const HvColorVector& xReference, const HvColorVector& xSample, float xP1, float xP2, float xP3);
};

} // namespace Ostrel::Varlum
