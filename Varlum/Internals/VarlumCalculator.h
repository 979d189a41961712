// Every colour-space conversion and colour-difference formula of the colorimetry library, as static
// functions of a class without instances. A conversion fills its last argument and returns false when
// it cannot convert (white base "Paper" without a paper white); a difference returns kDeltaEFailure
// then. Components are single precision and every step runs in single precision unless the formula
// says otherwise, with sums in ascending order, so that results are reproducible to the last bit.
// Not synchronised: the weight-factor cache behind the conversions is process-wide, so one thread at a
// time.
#pragma once

#include "Varlum/HvColorVector.h"
#include "Varlum/HvMeasureConditions.h"
#include "Varlum/HvSpectrum.h"
#include "Varlum/Internals/HvLab.h"

namespace Ostrel::Varlum::Internals {

class VarlumCalculator {
public:
    VarlumCalculator() = delete;

    /// The value a colour-difference formula returns when it cannot compute.
    static constexpr float kDeltaEFailure = 1000000.0f;

    // Tristimulus values and CIELAB (CIE 15).

    /// X, Y, Z of a spectrum, white at Y = 100. An emission spectrum (its own illumination Emission) is
    /// weighted without an illuminant; with white base Paper another spectrum is first divided by the
    /// paper white, and without one the result is false and xResult untouched. The result carries the
    /// conditions, the emission rule applied, with the spectrum's own physical filter.
    static bool GetVector_CIEXYZ(
        const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult);
    /// The white point (Xn, 100, Zn) of the conditions' illumination and observer; always true.
    static bool GetNormValence(const HvMeasureConditions& xConditions, HvColorVector& xResult);
    /// L*, a*, b* of a tristimulus vector, relative to the white of the vector's own conditions.
    static bool GetVector_CIELab(const HvColorVector& xXyz, HvColorVector& xResult);
    static bool GetVector_CIELab(
        const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult);
    /// X, Y, Z of an L*a*b* vector, the inverse of the above; always true.
    static bool GetVector_CIEXYZ(const HvColorVector& xLab, HvColorVector& xResult);
    /// Lightness copied, chroma and hue angle in degrees, in (0, 360], of any lightness-plus-two-
    /// coordinates vector; always true.
    static bool GetVector_CIELCh_ab(const HvColorVector& xIn, HvColorVector& xResult);
    static bool GetVector_CIELCh_ab(
        const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult);

    // Further CIE colour spaces.

    /// L*, u', v': the CIE 1976 UCS chromaticity itself beside L*, without the u* v* step.
    static bool GetVector_CIELuv(
        const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult);
    /// L*, chroma and hue of (u', v') about the origin of the u'v' diagram.
    static bool GetVector_CIELCh_uv(
        const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult);
    /// x, y, Y; a black input takes the chromaticity of a flat spectrum.
    static bool GetVector_CIExyY(const HvColorVector& xXyz, HvColorVector& xResult);
    static bool GetVector_CIExyY(
        const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult);
    /// u', v', Y of a "CIEXYZ" or "CIExyY" vector; false, xResult untouched, for any other type.
    static bool GetVector_CIEuvY1976(const HvColorVector& xIn, HvColorVector& xResult);
    /// u, v, Y (CIE 1960 UCS) of a "CIEXYZ" or "CIExyY" vector; false for any other type.
    static bool GetVector_CIEuvY1960(const HvColorVector& xIn, HvColorVector& xResult);
    /// Hunter L, a, b against the white point of the conditions.
    static bool GetVector_HunterLab(
        const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult);
    /// The tristimulus filter values Rx, Ry, Rz.
    static bool GetVector_RxRyRz(
        const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult);

    // RGB and CMYK. The two directions use different RGB definitions and are not inverses.

    /// RGB bytes 0 to 255 (as floats) of an L*a*b* vector, through XYZ and a gamma of 0.45.
    static bool GetVector_CIELab_RGB(const HvColorVector& xLab, HvColorVector& xResult);
    /// RGB 0 to 255, unrounded, of a CMYK vector in percent; always true.
    static bool GetVector_CMYK_RGB(const HvColorVector& xCmyk, HvColorVector& xResult);
    /// X, Y, Z under D50 and the 2 degree observer of an RGB vector, through a square law; always true.
    static bool GetVector_RGB_CIEXYZ(const HvColorVector& xRgb, HvColorVector& xResult);

    // Colour differences (VarlumCalculatorDifferences.cpp). The first operand is the reference, the second
    // the sample; the asymmetric formulas weight by the reference. A formula never throws for bad numbers:
    // it returns kDeltaEFailure. Exceptions from the conversions pass through with the formula's location.

    /// CIE 1976 ΔE*ab: the Euclidean distance of the two vectors over all four components.
    static float GetDeltaE_CIELAB(const HvLab& xReference, const HvLab& xSample);
    /// ΔE*ab of the two spectra's L*a*b* under xConditions; kDeltaEFailure when a conversion fails.
    static float GetDeltaE_CIELAB(
        const HvSpectrum& xReference, const HvSpectrum& xSample, const HvMeasureConditions& xConditions);
    /// Splits first − second of two L*a*b* vectors into ΔL*, ΔC*ab and ΔH*ab, which has the sign of the
    /// first hue less the second along the shorter arc (components 0 to 2 of xOut; component 3 is left
    /// alone). xOut takes the first operand's conditions. Always true.
    static bool GetVector_DeltaCIELCH_ab(
        const HvColorVector& xFirst, const HvColorVector& xSecond, HvColorVector& xOut);
    /// CIE94 with the weights of the reference's chroma; kDeltaEFailure when a weight is 0.
    static float GetDeltaE_94(const HvLab& xReference, const HvLab& xSample, float xKL, float xKC, float xKH);
    static float GetDeltaE_94(const HvSpectrum& xReference, const HvSpectrum& xSample,
        const HvMeasureConditions& xConditions, float xKL, float xKC, float xKH);
    /// CMC (l:c) with the weights of the reference; its lightness weight keeps 0.511 up to L* = 16
    /// inclusive. l and c are not checked.
    static float GetDeltaE_CMC(const HvLab& xReference, const HvLab& xSample, float xL, float xC);
    static float GetDeltaE_CMC(const HvSpectrum& xReference, const HvSpectrum& xSample,
        const HvMeasureConditions& xConditions, float xL, float xC);
    /// CIEDE2000 (CIE 142); kDeltaEFailure when a weight is 0 or a hue is not a number. Where the two hues
    /// lie on either side of 0 the mean hue stays between 360 and 540, which moves only the rotation term.
    static float GetDeltaE_2000(
        const HvLab& xReference, const HvLab& xSample, float xKL, float xKC, float xKH);
    static float GetDeltaE_2000(const HvSpectrum& xReference, const HvSpectrum& xSample,
        const HvMeasureConditions& xConditions, float xKL, float xKC, float xKH);
    /// FMC-II (Friele, MacAdam, Chickering) on the tristimulus values, weighted by the reference;
    /// kDeltaEFailure when a conversion fails or the reference has no chromaticity to weight by.
    static float GetDeltaE_FMCII(
        const HvSpectrum& xReference, const HvSpectrum& xSample, const HvMeasureConditions& xConditions);
    /// The distance of the two spectra's CIELuv vectors (L*, u', v'), in which the lightness dominates;
    /// kDeltaEFailure when a conversion fails.
    static float GetDeltaE_CIELUV(
        const HvSpectrum& xReference, const HvSpectrum& xSample, const HvMeasureConditions& xConditions);

    // kv colour spaces (VarlumCalculatorKv.cpp), computed from spectra only. L(kv) and C(kv) integrate
    // the reciprocal CMC weights, so small kv differences are close to CMC-weighted ones (KvScale).

    /// L(kv), C(kv), h(kv) of the spectrum, with the conditions of its CIE LCh; false, xOut untouched,
    /// when that conversion fails.
    static bool GetVector_LCHkv(
        const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xOut);
    /// L(kv), a(kv), b(kv) of the spectrum; false, xOut untouched, when its CIE LCh fails.
    static bool GetVector_LABkv(
        const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xOut);
    /// The Euclidean distance of the two spectra's LABkv vectors; kDeltaEFailure when a conversion fails.
    static float GetDeltaE_kv(
        const HvSpectrum& xReference, const HvSpectrum& xSample, const HvMeasureConditions& xConditions);
};

} // namespace Ostrel::Varlum::Internals
