// Colour-difference formulas of VarlumCalculator. Each step keeps the precision the formula is defined
// with here, single unless noted, so that results are reproducible to the last bit.

#include "Varlum/Internals/VarlumCalculator.h"

#include "Utilities/Exceptions/Location.h"
#include "Varlum/Internals/Angles.h"
#include "Varlum/Internals/HvLCh.h"
#include "Varlum/Internals/HvLuv.h"
#include "Varlum/Internals/HvXYZ.h"

#include <cmath>

namespace Ostrel::Varlum::Internals {

using Ostrel::Utilities::Exceptions::Located;

namespace {

// Computes the colour differences between a reference and a sample, starting either from L*a*b*
// vectors or from spectra. The spectral forms of CIELAB, CIE94, CMC and CIEDE2000 convert both
// spectra under the same conditions in one shared helper and then call their L*a*b* form, while
// FMC-II and CIELUV convert to their own spaces. CIE94, CMC and the ΔLCh split share one routine
// for ΔL*, ΔC*ab and ΔH*ab; CIEDE2000 derives its own differences in double precision. The public
// functions run their body inside Located, and no state is kept between calls.
constexpr float kFailure = VarlumCalculator::smDeltaEFailure;

// CIE 142 converts degrees as x/360·2π; keeping that order keeps the last bits.
double DegreeToRadian(double xDegrees)
{
    // 90 degrees becomes 0.25, then 0.5, then 0.5·π. Folding the factors into one constant can
    // change the last bit.
    double turns = xDegrees / 360.0;
    turns = turns + turns;
    return turns * kPi;
}

// The argument's type picks the overload and with it the precision of a sum: CMC passes floats and
// adds in single precision, CIE94 and CIEDE2000 pass doubles.
float Square(float xValue)
{
    return xValue * xValue;
}
double Square(double xValue)
{
    return xValue * xValue;
}

// The Euclidean norm of first − second over all four components, summed in single precision.
float Distance(const HvColorVector& xFirst, const HvColorVector& xSecond)
{
    // Component 3 counts as well, so two vectors that differ only there have a distance above 0.
    // The index order fixes the rounding of the sum.
    float sum = 0.0f;
    for (short i = 0; i < 4; ++i)
        sum = sum + Square(xFirst[i] - xSecond[i]);
    return std::sqrt(sum);
}

// C*ab = √(a*² + b*²) in single precision, as the CIE LCh conversion computes it.
float Chroma(const HvColorVector& xLab)
{
    return std::sqrt(xLab[1] * xLab[1] + xLab[2] * xLab[2]);
}

struct LChDifferenceType {
    float mL;
    float mC;
    float mH;
};

// ΔL*, ΔC*ab and ΔH*ab of first − second. ΔH has the sign of the first hue minus the second, along the
// shorter arc; it comes from the total difference, which spares two hue angles.
LChDifferenceType DifferenceLCh(const HvColorVector& xFirst, const HvColorVector& xSecond)
{
    LChDifferenceType delta;
    delta.mL = xFirst[0] - xSecond[0];
    // The squares are added in single precision and only the root is taken in double; the
    // difference of the two roots is rounded to float once, at the end. Chroma() rounds
    // differently, so the two are not interchangeable bit for bit.
    const double firstChroma = std::sqrt(static_cast<double>(xFirst[1] * xFirst[1] + xFirst[2] * xFirst[2]));
    const double secondChroma
        = std::sqrt(static_cast<double>(xSecond[1] * xSecond[1] + xSecond[2] * xSecond[2]));
    delta.mC = static_cast<float>(firstChroma - secondChroma);
    const float total = Distance(xFirst, xSecond);
    // Solves ΔE² = ΔL² + ΔC² + ΔH² for ΔH. For equal hues rounding can leave a tiny negative
    // remainder, and fabs keeps the root from becoming NaN.
    delta.mH = std::sqrt(std::fabs(total * total - delta.mL * delta.mL - delta.mC * delta.mC));
    // The cross product is positive when the second hue lies ahead of the first. For (50, 3, 4)
    // and (50, 5, 0) both chromas are 5 and the total is √20, so ΔH is 4.47; the product 3·0 − 5·4
    // is −20 and the sign stays positive, as 53° is ahead of 0°. A product of 0, with a grey or an
    // opposite hue, also leaves ΔH positive.
    if (xFirst[1] * xSecond[2] - xSecond[1] * xFirst[2] > 0.0f)
        delta.mH = -delta.mH;
    return delta;
}

// The spectral forms: both spectra to L*a*b* under one set of conditions, the reference first, then the
// Lab form. The sample is not converted when the reference fails.
template <typename LabFormula>
float OnLabOfSpectra(const HvSpectrum& xReference, const HvSpectrum& xSample,
    const HvMeasureConditions& xConditions, LabFormula xFormula)
{
    HvLab reference;
    if (!VarlumCalculator::GetVector_CIELab(xReference, xConditions, reference))
        return kFailure;
    HvLab sample;
    if (!VarlumCalculator::GetVector_CIELab(xSample, xConditions, sample))
        return kFailure;
    return xFormula(reference, sample);
}

} // namespace

float VarlumCalculator::GetDeltaE_CIELAB(const HvLab& xReference, const HvLab& xSample)
{
    return Located(HerePoint(), [&] { return Distance(xReference, xSample); });
}

float VarlumCalculator::GetDeltaE_CIELAB(
    const HvSpectrum& xReference, const HvSpectrum& xSample, const HvMeasureConditions& xConditions)
{
    return Located(HerePoint(), [&] {
        // The lambda is needed because the name GetDeltaE_CIELAB is overloaded and could not be
        // deduced as a template argument; its HvLab parameters select the vector form.
        return OnLabOfSpectra(xReference, xSample, xConditions,
            [](const HvLab& xFirst, const HvLab& xSecond) { return GetDeltaE_CIELAB(xFirst, xSecond); });
    });
}

bool VarlumCalculator::GetVector_DeltaCIELCH_ab(
    const HvColorVector& xFirst, const HvColorVector& xSecond, HvColorVector& xDelta)
{
    return Located(HerePoint(), [&] {
        xDelta.SetMeasureConditions(xFirst.GetMeasureConditions());
        // All three differences are complete in a local before the first component of xDelta is
        // written.
        const LChDifferenceType delta = DifferenceLCh(xFirst, xSecond);
        xDelta[0] = delta.mL;
        xDelta[1] = delta.mC;
        xDelta[2] = delta.mH;
        return true;
    });
}

float VarlumCalculator::GetDeltaE_94(
    const HvLab& xReference, const HvLab& xSample, float xKL, float xKC, float xKH)
{
    return Located(HerePoint(), [&] {
        // Each factor is a divisor below, so a zero is turned away before any other work.
        if (xKL == 0.0f || xKC == 0.0f || xKH == 0.0f)
            return kFailure;
        const float chroma = Chroma(xReference);
        const LChDifferenceType delta = DifferenceLCh(xReference, xSample);
        const double termL = delta.mL / xKL;
        // At a reference chroma of 20 the chroma weight is 1.9 and the hue weight 1.3, so with
        // factors of 1 a ΔC of 1.9 and a ΔH of 1.3 each contribute 1. The divisions run in single
        // precision, the squares and their sum in double.
        const double termC = delta.mC / ((1.0f + 0.045f * chroma) * xKC);
        const double termH = delta.mH / (xKH * (1.0f + 0.015f * chroma));
        // The cast also keeps the lambda valid: its return type is deduced, so this return must be
        // float like the kFailure one.
        return static_cast<float>(std::sqrt(Square(termL) + Square(termC) + Square(termH)));
    });
}

float VarlumCalculator::GetDeltaE_94(const HvSpectrum& xReference, const HvSpectrum& xSample,
    const HvMeasureConditions& xConditions, float xKL, float xKC, float xKH)
{
    // The factors are checked in the L*a*b* form, so a zero factor is noticed only after both
    // spectra have been converted.
    return Located(HerePoint(), [&] {
        return OnLabOfSpectra(
            xReference, xSample, xConditions, [&](const HvLab& xFirst, const HvLab& xSecond) {
                return GetDeltaE_94(xFirst, xSecond, xKL, xKC, xKH);
            });
    });
}

float VarlumCalculator::GetDeltaE_CMC(const HvLab& xReference, const HvLab& xSample, float xL, float xC)
{
    return Located(HerePoint(), [&] {
        HvLCh reference;
        // The result needs no check, as this conversion always returns true. It supplies only the
        // reference's chroma and hue; the differences come from the L*a*b* vectors.
        GetVector_CIELCh_ab(xReference, reference);
        const float lightness = xReference[0];
        const float chroma = reference[1];
        const float hue = reference[2];
        const LChDifferenceType delta = DifferenceLCh(xReference, xSample);

        // The weight of lightness keeps its constant up to 16 inclusive.
        const float weightL
            = lightness > 16.0f ? 0.040975f * lightness / (1.0f + 0.01765f * lightness) : 0.511f;
        // A grey reference still has a chroma weight of 0.638, so the division by it stays
        // defined.
        const float weightC = 0.0638f * chroma / (1.0f + 0.0131f * chroma) + 0.638f;
        const float chroma4 = (chroma * chroma) * (chroma * chroma);
        // Runs from 0 for a grey towards 1 at high chroma and so fades in the hue dependence of
        // weightH: at f = 0 that weight equals weightC, near 1 it approaches t·weightC. The 1900
        // keeps the denominator above 0.
        const float f = std::sqrt(chroma4 / (chroma4 + 1900.0f));
        // The offset is added in single precision before widening, and the factors arrive as
        // widened floats; writing 0.2 or 0.4 as double literals could change the last bits.
        const auto hueTerm = [hue](float xOffset, double xFactor) {
            const double angle = 2.0 * static_cast<double>(hue + xOffset) * kPi / 360.0;
            return std::fabs(xFactor * std::cos(angle));
        };
        // Both limits belong to the first branch. Hue 164 gives 0.56 + 0.2·|cos 332°|, about
        // 0.737; hue 90 gives 0.36 + 0.4·|cos 125°|, about 0.589.
        const float t = (hue >= 164.0f && hue <= 345.0f)
            ? static_cast<float>(0.56 + hueTerm(168.0f, static_cast<double>(0.2f)))
            : static_cast<float>(0.36 + hueTerm(35.0f, static_cast<double>(0.4f)));
        const float weightH = weightC * ((1.0f + t * f) - f);

        return std::sqrt(Square(delta.mL / (xL * weightL)) + Square(delta.mC / (xC * weightC))
            + Square(delta.mH / weightH));
    });
}

float VarlumCalculator::GetDeltaE_CMC(const HvSpectrum& xReference, const HvSpectrum& xSample,
    const HvMeasureConditions& xConditions, float xL, float xC)
{
    return Located(HerePoint(), [&] {
        return OnLabOfSpectra(
            xReference, xSample, xConditions, [&](const HvLab& xFirst, const HvLab& xSecond) {
                return GetDeltaE_CMC(xFirst, xSecond, xL, xC);
            });
    });
}

float VarlumCalculator::GetDeltaE_2000(
    const HvLab& xReference, const HvLab& xSample, float xKL, float xKC, float xKH)
{
    return Located(HerePoint(), [&] {
        if (xKL == 0.0f || xKC == 0.0f || xKH == 0.0f)
            return kFailure;
        constexpr double kPow25To7 = 6103515625.0;

        const float lightness1 = xReference[0];
        const float lightness2 = xSample[0];
        const double a1 = xReference[1];
        const double b1 = xReference[2];
        const double a2 = xSample[1];
        const double b2 = xSample[2];
        const double deltaL = lightness1 - lightness2;

        const double meanChroma = 0.5 * static_cast<double>(Chroma(xReference) + Chroma(xSample));
        const double meanChroma7 = std::pow(meanChroma, 7);
        // Stretches a* for colours near grey: the factor is 1.5 at a mean chroma of 0, about 1.146
        // at 25 and close to 1 for strong colours. The constant in the denominator prevents 0/0
        // for two greys.
        const double g = 1.0 + 0.5 * (1.0 - std::sqrt(meanChroma7 / (meanChroma7 + kPow25To7)));

        const double a1Prime = g * a1;
        const double a2Prime = g * a2;
        const double c1Prime = std::sqrt(a1Prime * a1Prime + b1 * b1);
        const double c2Prime = std::sqrt(a2Prime * a2Prime + b2 * b2);
        // A grey gets hue 0 explicitly, because atan2 of signed zeros can return ±π instead of 0.
        const double h1 = (b1 == 0.0 && a1Prime == 0.0) ? 0.0 : std::atan2(b1, a1Prime);
        const double h2 = (b2 == 0.0 && a2Prime == 0.0) ? 0.0 : std::atan2(b2, a2Prime);

        // Chroma and hue differences are both sample minus reference. Their product enters the
        // rotation term, so turning only one of them round would change the result; deltaL is
        // merely squared, and its opposite direction has no effect.
        const double deltaCPrime = c2Prime - c1Prime;
        double deltaHue = h2 - h1;
        // Both hues lie within ±π, so one correction is enough: 170° and −170° differ by −340°,
        // which becomes 20°.
        if (deltaHue > kPi)
            deltaHue -= 2.0 * kPi;
        else if (deltaHue < -kPi)
            deltaHue += 2.0 * kPi;
        // With a grey on either side the product of the chromas is 0, and so is the hue
        // difference, whatever hue the grey was given.
        const double deltaHPrime = 2.0 * std::sqrt(c1Prime * c2Prime) * std::sin(deltaHue / 2.0);

        const double meanLightness = 0.5 * static_cast<double>(lightness1 + lightness2);
        const double lightnessOffset2 = Square(meanLightness - 50.0);
        const double meanChromaPrime = 0.5 * (c1Prime + c2Prime);

        double hue1 = h1 * kDegreesPerRadian;
        double hue2 = h2 * kDegreesPerRadian;
        while (hue1 < 0.0)
            hue1 += 360.0;
        while (hue2 < 0.0)
            hue2 += 360.0;
        // A NaN passes the two loops, since its comparison with 0 is false, and is caught here
        // before it can reach the result.
        if (std::isnan(hue1) || std::isnan(hue2))
            return kFailure;

        // Across 0 the mean hue is taken half way along the shorter arc and left above 360.
        double meanHue;
        // Hues 350 and 20 are 330 apart, so the mean is 350 + (20 + 360 − 350) / 2 = 365, not the
        // plain average of 185. Hues exactly 180 apart take the plain average.
        if (std::fabs(hue1 - hue2) <= 180.0)
            meanHue = (hue1 + hue2) / 2.0;
        else if (hue1 > hue2)
            meanHue = hue1 + (hue2 + 360.0 - hue1) / 2.0;
        else
            meanHue = hue2 + (hue1 + 360.0 - hue2) / 2.0;

        const double t = 1.0 - 0.17 * std::cos(DegreeToRadian(meanHue - 30.0))
            + 0.24 * std::cos(DegreeToRadian(2.0 * meanHue))
            + 0.32 * std::cos(DegreeToRadian(3.0 * meanHue + 6.0))
            - 0.2 * std::cos(DegreeToRadian(4.0 * meanHue - 63.0));
        // The weight is 1 at a mean lightness of 50 and rises to about 1.75 at 0 or 100.
        const double weightL = 1.0 + 0.015 * lightnessOffset2 / std::sqrt(20.0 + lightnessOffset2);
        const double weightC = 1.0 + 0.045 * meanChromaPrime;
        const double weightH = 1.0 + 0.015 * meanChromaPrime * t;

        // The rotation peaks at 30 degrees for a mean hue of 275 and falls off quickly on both
        // sides. It is not periodic, so a mean hue of 365 and one of 5 give different values here.
        const double rotation = 30.0 * std::exp(-Square((meanHue - 275.0) / 25.0));
        const double meanChromaPrime7 = std::pow(meanChromaPrime, 7);
        const double rotationChroma = 2.0 * std::sqrt(meanChromaPrime7 / (meanChromaPrime7 + kPow25To7));
        const double rotationTerm = rotationChroma * std::sin(DegreeToRadian(-2.0 * rotation));

        const double termL = deltaL / (weightL * xKL);
        const double termC = deltaCPrime / (weightC * xKC);
        const double termH = deltaHPrime / (weightH * xKH);
        // The mixed term may be negative, but rotationTerm stays between about −1.73 and 0. Since
        // its size is below 2, it cannot outweigh the squares of termC and termH, and the radicand
        // does not drop below 0.
        return static_cast<float>(
            std::sqrt(Square(termL) + Square(termC) + Square(termH) + rotationTerm * termC * termH));
    });
}

float VarlumCalculator::GetDeltaE_2000(const HvSpectrum& xReference, const HvSpectrum& xSample,
    const HvMeasureConditions& xConditions, float xKL, float xKC, float xKH)
{
    return Located(HerePoint(), [&] {
        return OnLabOfSpectra(
            xReference, xSample, xConditions, [&](const HvLab& xFirst, const HvLab& xSecond) {
                return GetDeltaE_2000(xFirst, xSecond, xKL, xKC, xKH);
            });
    });
}

float VarlumCalculator::GetDeltaE_FMCII(
    const HvSpectrum& xReference, const HvSpectrum& xSample, const HvMeasureConditions& xConditions)
{
    return Located(HerePoint(), [&] {
        HvXYZ reference;
        if (!GetVector_CIEXYZ(xReference, xConditions, reference))
            return kFailure;
        HvXYZ sample;
        if (!GetVector_CIEXYZ(xSample, xConditions, sample))
            return kFailure;

        // Luminance factors of the reference, polynomials in Y.
        const float y1 = reference[1];
        // The powers are built in single precision, while the double coefficients make the
        // polynomial sums run in double before they are rounded to float.
        const float y1Pow2 = y1 * y1;
        const float y1Pow3 = y1Pow2 * y1;
        const float y1Pow4 = y1Pow3 * y1;
        const float k1 = static_cast<float>(static_cast<double>(0.55669f) + 0.049434 * y1
            - 0.00082575 * y1Pow2 + 7.9172e-06 * y1Pow3 - 3.0087e-08 * y1Pow4);
        const float k2 = static_cast<float>(
            0.17548 + 0.027556 * y1 - 0.00057262 * y1Pow2 + 6.3893e-06 * y1Pow3 - 2.6731e-08 * y1Pow4);

        // The P, Q, S primaries of the formula.
        const auto p = [](const HvColorVector& xXyz) {
            return static_cast<float>(0.724 * xXyz[0] + 0.382 * xXyz[1] - 0.098 * xXyz[2]);
        };
        const auto q = [](const HvColorVector& xXyz) {
            return static_cast<float>(-0.48 * xXyz[0] + 1.37 * xXyz[1] + 0.1276 * xXyz[2]);
        };
        const auto s = [](const HvColorVector& xXyz) { return static_cast<float>(0.686 * xXyz[2]); };
        const float p1 = p(reference);
        const float q1 = q(reference);
        const float s1 = s(reference);
        const float deltaP = p(sample) - p1;
        const float deltaQ = q(sample) - q1;
        const float deltaS = s(sample) - s1;

        // Without chromaticity or luminance the reference gives no ellipse to weight by.
        if (!(p1 * p1 + q1 * q1 > 0.0f && (y1 > 0.0f || reference[2] > 0.0f)))
            return kFailure;

        // The test above is written as a negation so that NaN input fails it too. It must come
        // before the divisions by r, pow4Sum, a2 and b2, which would be 0 for a black reference.
        const float cross = q1 * deltaP - p1 * deltaQ;
        const float dot = deltaP * p1 + deltaQ * q1;
        const float r = p1 * p1 + q1 * q1;
        const float p1Pow2 = p1 * p1;
        const float q1Pow2 = q1 * q1;
        const float pow4Sum = p1Pow2 * p1Pow2 + q1Pow2 * q1Pow2;
        // cross and dot are not divided by the length of (p1, q1); the extra factor r in a2 makes
        // up for that once they are squared.
        const float a2 = static_cast<float>(1.73e-05 * r / (1.0 + 2.73 * p1Pow2 * q1Pow2 / pow4Sum)) * r;
        const float b2 = static_cast<float>(
            (static_cast<double>(s1) * s1 + 0.2015 * (static_cast<double>(y1) * y1)) * 0.0003098);
        // Zero when the sample is a scaled copy of the reference: with all deltas k times the
        // reference, dot / r is k and s1·k equals deltaS. cross vanishes as well, so only the term
        // with k2 remains.
        const float yellowBlue = s1 * dot / r - deltaS;

        return std::sqrt(k2 * k2 * 0.077841f * (dot * dot) / a2
            + k1 * k1 * ((cross * cross) / a2 + (yellowBlue * yellowBlue) / b2));
    });
}

float VarlumCalculator::GetDeltaE_CIELUV(
    const HvSpectrum& xReference, const HvSpectrum& xSample, const HvMeasureConditions& xConditions)
{
    return Located(HerePoint(), [&] {
        HvLuv reference;
        if (!GetVector_CIELuv(xReference, xConditions, reference))
            return kFailure;
        HvLuv sample;
        if (!GetVector_CIELuv(xSample, xConditions, sample))
            return kFailure;
        // The components are not scaled against each other: a step of 0.02 in u' alone gives 0.02,
        // a step of 1 in L* alone gives 1.
        return Distance(reference, sample);
    });
}

} // namespace Ostrel::Varlum::Internals
