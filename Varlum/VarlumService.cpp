/*
 * Picks the colorimetric calculation that a set of measure conditions asks for by name, runs it in
 * VarlumCalculator and turns its failure signals into exceptions. Spectra are converted straight
 * to the colour space named in the conditions, while colour vectors are converted from the space
 * named in their own conditions to a requested target. The colour differences choose their formula
 * from the conditions in the same way. For two colour vectors, the difference first goes through
 * the vector conversion to bring both to CIELab. The functions share constants but no changing
 * state, so no order of calls is needed between them.
 */
#include "Varlum/VarlumService.h"

#include "Utilities/Exceptions/Location.h"
#include "Varlum/Internals/HvLab.h"
#include "Varlum/Internals/VarlumCalculator.h"
#include "Varlum/MeasureConditionVocabulary.h"
#include "Varlum/VarlumException.h"

#include <cmath>
#include <cstdint>

namespace Ostrel::Varlum {

using Internals::HvLab;
using Internals::VarlumCalculator;
using Utilities::Exceptions::Located;
namespace V = Vocabulary;

namespace {

// Callers tell failures apart by their message, so this text is part of the contract. It stands
// for a calculation that reported failure, a result or input vector that is not finite, and a
// formula that two colour vectors cannot be compared with.
const char* const kCalculatorFailed = "VarlumCalculator";

// Formula parameters of 0 (of either sign) stand for the formula's own defaults.
float OrDefault(float xParameter, float xDefault)
{
    // The comparison holds for -0.0f too, while NaN equals nothing and passes through to the
    // formula. With a default of 2, a parameter of 0 gives 2 and 1.5 stays 1.5; a caller therefore
    // cannot ask for a true zero.
    return xParameter == 0.0f ? xDefault : xParameter;
}

// Lightness to chroma 2:1 is the usual CMC setting for judging acceptability.
constexpr float kCmcLightness = 2.0f;
constexpr float kCmcChroma = 1.0f;
// A factor of 1 leaves the lightness, chroma and hue terms of the 94 and 2000 formulas unscaled.
constexpr float kParametricFactor = 1.0f;

// A result that is not a finite number is no colour: a paper white with a band of zero, or a spectrum
// holding NaN, must fail rather than come back as a measured value.
bool IsFinite(const HvColorVector& xVector)
{
    // Four components cover CMYK. The fourth is tested for three-component spaces as well, so it
    // must read as a finite number there too.
    for (int16_t component = 0; component < 4; ++component) {
        if (!std::isfinite(xVector[component]))
            return false;
    }
    return true;
}

// The calculator signals failure by a reserved value, compared exactly. NaN is unequal to
// everything, that value included, and so needs the second test.
bool IsFailedDifference(float xDifference)
{
    return xDifference == VarlumCalculator::kDeltaEFailure || !std::isfinite(xDifference);
}

std::string ColorSpaceOf(const HvMeasureConditions& xConditions)
{
    return xConditions.GetMeasureCondition(V::ColorSpaceKey);
}

} // namespace

HvColorVector VarlumService::GetVector(const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions)
{
    return Located(HerePoint(), [&] {
        const std::string type = ColorSpaceOf(xConditions);
        HvColorVector work;
        bool converted = false;
        if (type == V::ColorSpaceCIELab) {
            converted = VarlumCalculator::GetVector_CIELab(xSpectrum, xConditions, work);
        } else if (type == V::ColorSpaceCIELCh) {
            converted = VarlumCalculator::GetVector_CIELCh_ab(xSpectrum, xConditions, work);
        } else if (type == V::ColorSpaceCIEXYZ) {
            converted = VarlumCalculator::GetVector_CIEXYZ(xSpectrum, xConditions, work);
        } else if (type == V::ColorSpaceCIExyY) {
            converted = VarlumCalculator::GetVector_CIExyY(xSpectrum, xConditions, work);
        } else if (type == V::ColorSpaceCIELChuv) {
            converted = VarlumCalculator::GetVector_CIELCh_uv(xSpectrum, xConditions, work);
        } else if (type == V::ColorSpaceLABkv) {
            converted = VarlumCalculator::GetVector_LABkv(xSpectrum, xConditions, work);
        } else if (type == V::ColorSpaceLCHkv) {
            converted = VarlumCalculator::GetVector_LCHkv(xSpectrum, xConditions, work);
        } else if (type == V::ColorSpaceCIELuv) {
            converted = VarlumCalculator::GetVector_CIELuv(xSpectrum, xConditions, work);
        } else if (type == V::ColorSpaceCIEuvY1976 || type == V::ColorSpaceCIEuvY1960) {
            HvMeasureConditions xyzConditions = xConditions;
            // The uvY conversions start from an XYZ vector, so the spectrum is evaluated under a
            // copy of the conditions that names CIEXYZ; the caller's conditions stay as they are.
            xyzConditions.SetMeasureCondition(V::ColorSpaceKey, V::ColorSpaceCIEXYZ);
            HvColorVector xyz;
            converted = VarlumCalculator::GetVector_CIEXYZ(xSpectrum, xyzConditions, xyz);
            // If the XYZ step failed, neither conversion runs and converted stays false for the
            // test at the end.
            if (converted && type == V::ColorSpaceCIEuvY1976)
                converted = VarlumCalculator::GetVector_CIEuvY1976(xyz, work);
            else if (converted)
                converted = VarlumCalculator::GetVector_CIEuvY1960(xyz, work);
        } else if (type == V::ColorSpaceHunterLab) {
            converted = VarlumCalculator::GetVector_HunterLab(xSpectrum, xConditions, work);
        } else if (type == V::ColorSpaceRxRyRz) {
            converted = VarlumCalculator::GetVector_RxRyRz(xSpectrum, xConditions, work);
        } else if (type == V::ColorSpaceRGB) {
            // RGB is reached through CIELab. The final test sees the RGB values alone, so the
            // intermediate Lab is tested here, before it is converted.
            HvColorVector lab;
            converted = VarlumCalculator::GetVector_CIELab(xSpectrum, xConditions, lab) && IsFinite(lab)
                && VarlumCalculator::GetVector_CIELab_RGB(lab, work);
        } else {
            // CMYK ends here: it is in the vocabulary but cannot be computed from a spectrum. So
            // does "Undefined".
            throw VarlumException("GetVector not supported for ColorSpace " + type, Here());
        }
        if (!converted || !IsFinite(work))
            throw VarlumException(kCalculatorFailed, Here());
        return work;
    });
}

HvColorVector VarlumService::GetVector(const HvColorVector& xVector, const std::string& xTarget)
{
    return Located(HerePoint(), [&] {
        const std::string source = ColorSpaceOf(xVector.GetMeasureConditions());
        // Tested before the shortcut for equal spaces, so that a vector holding NaN is not handed
        // back as a valid result.
        if (!IsFinite(xVector))
            throw VarlumException(kCalculatorFailed, Here());
        if (source == xTarget)
            return xVector;
        const bool fromXyz = source == V::ColorSpaceCIEXYZ;
        const bool fromLab = source == V::ColorSpaceCIELab;
        const bool fromXyzOrXyY = fromXyz || source == V::ColorSpaceCIExyY;
        const bool toRgb = xTarget == V::ColorSpaceRGB;

        HvColorVector work;
        bool converted = false;
        if (fromXyz && xTarget == V::ColorSpaceCIELab) {
            converted = VarlumCalculator::GetVector_CIELab(xVector, work);
        } else if (fromLab && xTarget == V::ColorSpaceCIEXYZ) {
            converted = VarlumCalculator::GetVector_CIEXYZ(xVector, work);
        } else if ((fromLab && xTarget == V::ColorSpaceCIELCh)
            || (source == V::ColorSpaceLABkv && xTarget == V::ColorSpaceLCHkv)
            || (source == V::ColorSpaceCIELuv && xTarget == V::ColorSpaceCIELChuv)) {
            // The three pairs share one conversion because the step from rectangular to polar
            // coordinates is the same: components 3 and 4 give a chroma of 5 in each space. The
            // target's name is set on the result further down.
            converted = VarlumCalculator::GetVector_CIELCh_ab(xVector, work);
        } else if (fromXyz && xTarget == V::ColorSpaceCIExyY) {
            converted = VarlumCalculator::GetVector_CIExyY(xVector, work);
        } else if (fromLab && toRgb) {
            converted = VarlumCalculator::GetVector_CIELab_RGB(xVector, work);
        } else if (source == V::ColorSpaceCMYK && toRgb) {
            converted = VarlumCalculator::GetVector_CMYK_RGB(xVector, work);
        } else if (toRgb) {
            // Must stay behind the direct Lab and CMYK routes. The nested call targets CIELab, so
            // it cannot come back to this branch. A source without a route to CIELab fails inside
            // it: for CIELCh to RGB the message names CIELab as the target.
            converted = VarlumCalculator::GetVector_CIELab_RGB(GetVector(xVector, V::ColorSpaceCIELab), work);
        } else if (fromXyzOrXyY && xTarget == V::ColorSpaceCIEuvY1960) {
            converted = VarlumCalculator::GetVector_CIEuvY1960(xVector, work);
        } else if (fromXyzOrXyY && xTarget == V::ColorSpaceCIEuvY1976) {
            converted = VarlumCalculator::GetVector_CIEuvY1976(xVector, work);
        } else if (source == V::ColorSpaceRGB && xTarget == V::ColorSpaceCIELab) {
            HvColorVector xyz;
            converted = VarlumCalculator::GetVector_RGB_CIEXYZ(xVector, xyz);
            // The nested call finds its route from the space named in xyz's own conditions.
            work = GetVector(xyz, V::ColorSpaceCIELab);
        } else {
            throw VarlumException(
                "Conversion not supported from ColorSpace " + source + " to ColorSpace " + xTarget, Here());
        }
        if (!converted || !IsFinite(work))
            throw VarlumException(kCalculatorFailed, Here());
        // An RGB result leaves with the conditions the calculator gave it, not with those of the
        // source.
        if (toRgb)
            return work;
        // The result keeps the source's conditions, relabelled.
        HvMeasureConditions conditions = xVector.GetMeasureConditions();
        conditions.SetMeasureCondition(V::ColorSpaceKey, xTarget);
        // Three components are enough: CMYK, the space with four, is returned as a target only by
        // the shortcut for equal spaces.
        return HvColorVector(work[0], work[1], work[2], conditions);
    });
}

// The meaning of the parameters depends on the formula. CMC takes lightness and chroma from xP1
// and xP2, 94 and 2000 use all three, and the other formulas ignore them.
float VarlumService::GetDeltaE(const HvSpectrum& xReference, const HvSpectrum& xSample,
    const HvMeasureConditions& xConditions, float xP1, float xP2, float xP3)
{
    return Located(HerePoint(), [&] {
        const std::string formula = xConditions.GetMeasureCondition(V::DeltaEFormulaKey);
        float difference;
        if (formula == V::DeltaEFormulaCIELab) {
            difference = VarlumCalculator::GetDeltaE_CIELAB(xReference, xSample, xConditions);
        } else if (formula == V::DeltaEFormulaLABkv) {
            difference = VarlumCalculator::GetDeltaE_kv(xReference, xSample, xConditions);
        } else if (formula == V::DeltaEFormulaCIELuv) {
            difference = VarlumCalculator::GetDeltaE_CIELUV(xReference, xSample, xConditions);
        } else if (formula == V::DeltaEFormulaFMCII) {
            difference = VarlumCalculator::GetDeltaE_FMCII(xReference, xSample, xConditions);
        } else if (formula == V::DeltaEFormulaCMC) {
            difference = VarlumCalculator::GetDeltaE_CMC(
                xReference, xSample, xConditions, OrDefault(xP1, kCmcLightness), OrDefault(xP2, kCmcChroma));
        } else if (formula == V::DeltaEFormula94) {
            difference = VarlumCalculator::GetDeltaE_94(xReference, xSample, xConditions,
                OrDefault(xP1, kParametricFactor), OrDefault(xP2, kParametricFactor),
                OrDefault(xP3, kParametricFactor));
        } else if (formula == V::DeltaEFormula2000) {
            difference = VarlumCalculator::GetDeltaE_2000(xReference, xSample, xConditions,
                OrDefault(xP1, kParametricFactor), OrDefault(xP2, kParametricFactor),
                OrDefault(xP3, kParametricFactor));
        } else {
            throw VarlumException("GetDeltaE not supported for DeltaEFormula " + formula, Here());
        }
        if (IsFailedDifference(difference))
            throw VarlumException(kCalculatorFailed, Here());
        return difference;
    });
}

float VarlumService::GetDeltaE(
    const HvColorVector& xReference, const HvColorVector& xSample, float xP1, float xP2, float xP3)
{
    return Located(HerePoint(), [&] {
        // The reference's conditions decide the formula; the one named in the sample's conditions
        // is not read.
        const std::string formula
            = xReference.GetMeasureConditions().GetMeasureCondition(V::DeltaEFormulaKey);
        const bool supported = formula == V::DeltaEFormulaCIELab || formula == V::DeltaEFormula94
            || formula == V::DeltaEFormula2000 || formula == V::DeltaEFormulaCMC;
        // Rejected before any conversion is done. CIELuv, LABkv and FMCII are available for
        // spectra only.
        if (!supported)
            throw VarlumException(kCalculatorFailed, Here());
        HvLab reference;
        // Both vectors are brought to CIELab, each under its own conditions. They may arrive as
        // CIELab, CIEXYZ or RGB; another space throws the conversion's own message.
        reference = GetVector(xReference, V::ColorSpaceCIELab);
        HvLab sample;
        sample = GetVector(xSample, V::ColorSpaceCIELab);
        float difference;
        // The last branch relies on the test above to leave nothing but CMC. A formula added to
        // that test needs its own branch here, or it would be computed as CMC.
        if (formula == V::DeltaEFormulaCIELab)
            difference = VarlumCalculator::GetDeltaE_CIELAB(reference, sample);
        else if (formula == V::DeltaEFormula94)
            difference = VarlumCalculator::GetDeltaE_94(reference, sample, OrDefault(xP1, kParametricFactor),
                OrDefault(xP2, kParametricFactor), OrDefault(xP3, kParametricFactor));
        else if (formula == V::DeltaEFormula2000)
            difference
                = VarlumCalculator::GetDeltaE_2000(reference, sample, OrDefault(xP1, kParametricFactor),
                    OrDefault(xP2, kParametricFactor), OrDefault(xP3, kParametricFactor));
        else
            difference = VarlumCalculator::GetDeltaE_CMC(
                reference, sample, OrDefault(xP1, kCmcLightness), OrDefault(xP2, kCmcChroma));
        if (IsFailedDifference(difference))
            throw VarlumException(kCalculatorFailed, Here());
        return difference;
    });
}

} // namespace Ostrel::Varlum
