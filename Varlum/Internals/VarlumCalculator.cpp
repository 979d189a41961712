// Tristimulus values, CIELAB and the further CIE colour spaces (CIE 15).
#include "Varlum/Internals/VarlumCalculator.h"

#include <cmath>
#include <optional>
#include <vector>

#include "Utilities/Exceptions/Location.h"
#include "Utilities/Tools/KeptUntilUnload.h"
#include "Varlum/Internals/Angles.h"
#include "Varlum/Internals/BaseCalculator.h"
#include "Varlum/Internals/HvIllumination.h"
#include "Varlum/Internals/HvLuv.h"
#include "Varlum/Internals/HvXYZ.h"
#include "Varlum/Internals/SpectralGrid.h"
#include "Varlum/Internals/VarlumFilter.h"
#include "Varlum/Internals/Weightfactors.h"
#include "Varlum/MeasureConditionVocabulary.h"

namespace Ostrel::Varlum::Internals {

using Utilities::Exceptions::Located;

namespace {

// The one weight-factor cache of the process, kept until the unload: a conversion of another thread may
// still use it while the process ends.
VarlumFilter& TheFilter()
{
    // Shared state behind the conversions below. SetMeasuringConditions selects the weights and
    // sums that the index operator and GetFilterSum then deliver, so it must run before they are
    // read.
    static Utilities::Tools::KeptUntilUnload<VarlumFilter> smFilter;
    return smFilter.Get();
}

// Built when the library is loaded.
[[maybe_unused]] const bool kFilterBuilt = (TheFilter(), true);

// These indexes serve both the filter's weight sets and the components of a colour vector, so X,
// Y, Z must stand in the same order in both.
constexpr int16_t kX = 0;
constexpr int16_t kY = 1;
constexpr int16_t kZ = 2;
constexpr float kWhiteY = Weightfactors::kWhiteY;

// CIELAB (CIE 15): the cube root above (6/29)^3, the linear segment below it.
constexpr double kLabLinearLimit = 0.008856;
constexpr double kLabInverseLinearLimit = 0.206893034423; // the cube root of 0.008856, 12 decimals
// The third is rounded to single precision before it is widened, which makes the exponent about
// 0.33333334. Writing 1.0 / 3.0 instead would change the last digits of results.
constexpr double kCubeRootExponent = static_cast<double>(1.0f / 3.0f);
constexpr double kCube = 3.0;
constexpr float kLabSlope = 7.787f;
constexpr float kLabOffset = 16.0f / 116.0f;
constexpr float kLightnessScale = 116.0f;
constexpr float kLightnessOffset = 16.0f;
constexpr float kAScale = 500.0f;
constexpr float kBScale = 200.0f;

// Below this, both coordinates count as zero and the hue is 360.
constexpr float kAchromaticLimit = 1e-5f;
constexpr float kFullCircle = 360.0f;

// The flat spectrum that stands in for black where a chromaticity is needed.
constexpr float kFlatSpectrumValue = 1e-5f;

// The chromaticity (u', v') = (4/19, 9/19) of the equal-energy point (x = y = 1/3).
constexpr float kEqualEnergyU = 4.0f / 19.0f;
constexpr float kEqualEnergyV = 9.0f / 19.0f;

// Hunter Lab: the square root of Y is kept from vanishing.
constexpr double kHunterMinimumRootY = 0.0001;
constexpr float kHunterMinimumRootYSingle = 0.0001f;
constexpr float kHunterLScale = 10.0f;
constexpr float kHunterAScale = 17.5f;
constexpr float kHunterBScale = 7.0f;

// RxRyRz: the x weights of the bands 380 to 500 nm form the blue lobe of x-bar.
constexpr uint16_t kBlueLobeBands = 13;

// The branches meet at the limit: 7.787 · 0.008856 + 16/116 is about 0.206893, which is also the
// cube root of 0.008856. The comparison is made in double, so the limit itself is not rounded to
// single precision.
float LabFunction(float xT)
{
    if (static_cast<double>(xT) > kLabLinearLimit)
        return static_cast<float>(std::pow(static_cast<double>(xT), kCubeRootExponent));
    return xT * kLabSlope + kLabOffset;
}

// Undoes LabFunction and multiplies by the white's value for the axis. With a white of 100, f =
// 0.5 gives 0.125 · 100 = 12.5. On the linear branch f = 16/116 gives 0, and a smaller f gives a
// negative value, which is not clamped.
float InverseLabFunction(float xF, float xWhite)
{
    if (static_cast<double>(xF) > kLabInverseLinearLimit)
        return static_cast<float>(static_cast<double>(xWhite) * std::pow(static_cast<double>(xF), kCube));
    return ((xF - kLabOffset) * xWhite) / kLabSlope;
}

const HvIllumination& EmissionIllumination()
{
    // Kept until the unload, as the other conditions that a call may reach while the process ends.
    static Utilities::Tools::KeptUntilUnload<const HvIllumination> kEmission(HvIlluminationTYPE::Emission);
    return kEmission.Get();
}

// The physical filter of default conditions, "No".
const HvMeasureConditions& DefaultConditions()
{
    static Utilities::Tools::KeptUntilUnload<const HvMeasureConditions> kDefault;
    return kDefault.Get();
}

// The level is the same at all points and cancels when a coordinate is divided by a sum of
// coordinates, so it need only be different from zero.
HvSpectrum FlatSpectrum(const HvMeasureConditions& xConditions)
{
    return HvSpectrum(std::vector<float>(HvSpectrum::kNumberOfValues, kFlatSpectrumValue), xConditions);
}

// The space is read from the vector's condition text and not from its C++ type, so a vector must
// carry the right "ColorSpaceDescription.Type" to be recognised.
bool IsColorSpace(const HvColorVector& xVector, const std::string& xName)
{
    return xVector.GetMeasureConditions().GetMeasureCondition(Vocabulary::ColorSpaceKey) == xName;
}

} // namespace

// Weights the spectrum band by band and sums it for X, Y and Z. The result is false when the
// spectrum cannot be referred to the paper white; xResult is then still untouched, because it is
// first written after that step.
bool VarlumCalculator::GetVector_CIEXYZ(
    const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        // The caller's objects stay as they are: a copy is made only of what changes.
        const HvMeasureConditions* conditions = &xConditions;
        // The two optionals own the changed copies, and the pointers beside them may point into
        // these. Both must therefore be declared outside the branches, so that they live until the
        // sums are done.
        std::optional<HvMeasureConditions> emissionConditions;
        const HvSpectrum* spectrum = &xSpectrum;
        std::optional<HvSpectrum> relative;
        // An emission spectrum is light itself: no illuminant, and no white to refer it to.
        if (xSpectrum.GetMeasureConditions().GetIllumination() == EmissionIllumination()) {
            emissionConditions.emplace(xConditions);
            emissionConditions->SetIllumination(EmissionIllumination());
            conditions = &*emissionConditions;
        } else if (xConditions.GetWhiteBase() == HvWhiteBaseTYPE::Paper) {
            relative.emplace(xSpectrum);
            // The copy is rebased in place. This branch is skipped for an emission spectrum even
            // when the conditions ask for a paper white.
            if (!BaseCalculator::GetSpecBasedToPapWhite(*relative))
                return false;
            spectrum = &*relative;
        }
        TheFilter().SetMeasuringConditions(*conditions);
        // The result takes conditions from two sources: those of the spectrum as it was passed in,
        // and those actually used for the weights, which for emission are the changed copy.
        xResult.SetMeasureConditions(xSpectrum.GetMeasureConditions(), *conditions);
        const int32_t count = GetSpectralGrid().count;
        for (int16_t axis = kX; axis <= kZ; ++axis) {
            const float* weights = TheFilter()[axis];
            float sum = 0.0f;
            // Summed in single precision from the first band upward. Another order or a wider type
            // can change the last digits.
            for (int32_t j = 0; j < count; ++j)
                sum = weights[j] * (*spectrum)[j] + sum;
            xResult[axis] = sum;
        }
        return true;
    });
}

// Gives the white point of the conditions from the filter sums alone, without a spectrum. When the
// Y sum is 100 the scale is 1 and the three sums are themselves the white point.
bool VarlumCalculator::GetNormValence(const HvMeasureConditions& xConditions, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        TheFilter().SetMeasuringConditions(xConditions);
        xResult.SetMeasureConditions(DefaultConditions(), xConditions);
        const float scale = TheFilter().GetFilterSum(kY) / kWhiteY;
        for (int16_t axis = kX; axis <= kZ; ++axis)
            xResult[axis] = scale * TheFilter().GetFilterSum(axis);
        return true;
    });
}

// Divides each coordinate by that of the white and applies the CIELAB function. The white comes
// from the conditions stored in xXyz, so these must be the ones under which the coordinates were
// computed.
bool VarlumCalculator::GetVector_CIELab(const HvColorVector& xXyz, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        TheFilter().SetMeasuringConditions(xXyz.GetMeasureConditions());
        float f[3];
        for (int16_t axis = kX; axis <= kZ; ++axis) {
            // With filter sums of 95 for X and 100 for Y, X = 47.5 gives 47.5 · 100 / 95 / 100 =
            // 0.5, half of the white.
            const float t
                = ((xXyz[axis] * TheFilter().GetFilterSum(kY)) / TheFilter().GetFilterSum(axis)) / kWhiteY;
            f[axis] = LabFunction(t);
        }
        xResult.SetMeasureConditions(xXyz.GetMeasureConditions());
        // White has f = 1 and so L* = 100; Y = 18 against a white of 100 has f of about 0.565 and
        // L* of about 49.5.
        float lightness = kLightnessScale * f[kY] - kLightnessOffset;
        // A negative Y would give a negative L*: t = -0.01 has f of about 0.0601 and gives about
        // -9.03, which becomes 0. The a* and b* below still use the unclamped f.
        if (lightness < 0.0f)
            lightness = 0.0f;
        xResult[0] = lightness;
        xResult[1] = kAScale * (f[kX] - f[kY]);
        xResult[2] = kBScale * (f[kY] - f[kZ]);
        return true;
    });
}

bool VarlumCalculator::GetVector_CIELab(
    const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        HvXYZ xyz;
        if (!GetVector_CIEXYZ(xSpectrum, xConditions, xyz))
            return false;
        // The second step selects its weights from the conditions that the first one stored in
        // xyz, and not from xConditions directly.
        return GetVector_CIELab(xyz, xResult);
    });
}

// The inverse of the CIELAB conversion: f of Y follows from L* alone, then a* and b* give the
// distances of the other two. L* = 100 with a* = b* = 0 makes all three f equal to 1 and returns
// the white point.
bool VarlumCalculator::GetVector_CIEXYZ(const HvColorVector& xLab, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        TheFilter().SetMeasuringConditions(xLab.GetMeasureConditions());
        float f[3];
        f[kY] = (kLightnessOffset + xLab[0]) / kLightnessScale;
        f[kX] = f[kY] + xLab[1] / kAScale;
        f[kZ] = xLab[2] / (-kBScale) + f[kY];
        xResult.SetMeasureConditions(xLab.GetMeasureConditions());
        for (int16_t axis = kX; axis <= kZ; ++axis) {
            // The white's coordinate on a scale where its Y is 100, the same reference by which
            // the forward conversion divides.
            const float white = (TheFilter().GetFilterSum(axis) * kWhiteY) / TheFilter().GetFilterSum(kY);
            xResult[axis] = InverseLabFunction(f[axis], white);
        }
        return true;
    });
}

// Turns components 1 and 2 into radius and angle and passes component 0 through. For (3, 4) the
// radius is 5 and the hue about 53.13 degrees. The inputs are copied to locals before xResult is
// written.
bool VarlumCalculator::GetVector_CIELCh_ab(const HvColorVector& xIn, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        const float p = xIn[0];
        const float c1 = xIn[1];
        const float c2 = xIn[2];
        float hue = kFullCircle;
        // Both coordinates must be under the limit; one alone is an ordinary hue. This keeps
        // rounding noise around grey from producing an arbitrary angle. The radius is still
        // computed from the small values and not set to zero.
        if (!(std::fabs(c1) < kAchromaticLimit && std::fabs(c2) < kAchromaticLimit)) {
            hue = static_cast<float>(
                std::atan2(static_cast<double>(c2), static_cast<double>(c1)) * kDegreesPerRadian);
            // A hue on the positive c1 axis is 360, never 0.
            if (hue <= 0.0f)
                hue = hue + kFullCircle;
        }
        xResult.SetMeasureConditions(xIn.GetMeasureConditions());
        xResult[0] = p;
        xResult[1] = std::sqrt(c1 * c1 + c2 * c2);
        xResult[2] = hue;
        return true;
    });
}

bool VarlumCalculator::GetVector_CIELCh_ab(
    const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        HvLab lab;
        if (!GetVector_CIELab(xSpectrum, xConditions, lab))
            return false;
        return GetVector_CIELCh_ab(lab, xResult);
    });
}

bool VarlumCalculator::GetVector_CIELuv(
    const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        HvXYZ xyz;
        HvLab lab;
        // The order counts: the second call reads the xyz that the first one fills, and it is not
        // made when the first returns false.
        if (!GetVector_CIEXYZ(xSpectrum, xConditions, xyz) || !GetVector_CIELab(xyz, lab))
            return false;
        xResult.SetMeasureConditions(xyz.GetMeasureConditions());
        // Stored before the test for black, since that case overwrites both xyz and lab with
        // values of the flat spectrum. The result keeps the lightness of the real colour.
        xResult[0] = lab[0];
        float d = 3.0f * xyz[kZ] + (15.0f * xyz[kY] + xyz[kX]);
        if (d == 0.0f) {
            // Black has no chromaticity of its own: take that of a flat spectrum.
            const HvSpectrum flat = FlatSpectrum(xyz.GetMeasureConditions());
            if (!GetVector_CIEXYZ(flat, xConditions, xyz) || !GetVector_CIELab(xyz, lab))
                return false;
            d = 3.0f * xyz[kZ] + (15.0f * xyz[kY] + xyz[kX]);
        }
        // For X = Y = Z the divisor is 19 · X, which gives u' = 4/19 and v' = 9/19.
        xResult[1] = (4.0f * xyz[kX]) / d;
        xResult[2] = (9.0f * xyz[kY]) / d;
        return true;
    });
}

bool VarlumCalculator::GetVector_CIELCh_uv(
    const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        HvLuv luv;
        if (!GetVector_CIELuv(xSpectrum, xConditions, luv))
            return false;
        return GetVector_CIELCh_ab(luv, xResult);
    });
}

// Divides X and Y by the sum of the three coordinates and keeps Y as the third component; equal
// coordinates give x = y = 1/3.
bool VarlumCalculator::GetVector_CIExyY(const HvColorVector& xXyz, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        const float x = xXyz[kX];
        const float y = xXyz[kY];
        const float z = xXyz[kZ];
        float chromaticityX;
        float chromaticityY;
        if ((x + y) + z != 0.0f) {
            chromaticityX = x / ((x + y) + z);
            chromaticityY = y / ((y + x) + z);
        } else {
            // Black has no chromaticity of its own: take that of a flat spectrum.
            HvXYZ flat;
            // The flat spectrum is weighted under the input's own conditions, so the substitute
            // chromaticity follows their illuminant and observer. On failure xResult has not been
            // written.
            if (!GetVector_CIEXYZ(
                    FlatSpectrum(xXyz.GetMeasureConditions()), xXyz.GetMeasureConditions(), flat))
                return false;
            chromaticityX = flat[kX] / ((flat[kX] + flat[kY]) + flat[kZ]);
            chromaticityY = flat[kY] / ((flat[kY] + flat[kX]) + flat[kZ]);
        }
        xResult.SetMeasureConditions(xXyz.GetMeasureConditions());
        xResult[0] = chromaticityX;
        xResult[1] = chromaticityY;
        // The input's own Y, also when the chromaticity came from the flat spectrum.
        xResult[2] = y;
        return true;
    });
}

bool VarlumCalculator::GetVector_CIExyY(
    const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        HvXYZ xyz;
        if (!GetVector_CIEXYZ(xSpectrum, xConditions, xyz))
            return false;
        return GetVector_CIExyY(xyz, xResult);
    });
}

// Accepts vectors labelled CIEXYZ or CIExyY; with another label it returns false and leaves
// xResult alone. Where no chromaticity can be formed, u' and v' keep the equal-energy point they
// start with, so no spectrum is computed here.
bool VarlumCalculator::GetVector_CIEuvY1976(const HvColorVector& xIn, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        float u = kEqualEnergyU;
        float v = kEqualEnergyV;
        float luminance;
        if (IsColorSpace(xIn, Vocabulary::ColorSpaceCIEXYZ)) {
            luminance = xIn[kY];
            const float sum = (xIn[kX] + xIn[kY]) + xIn[kZ];
            float x = 0.0f;
            float y = 0.0f;
            float d = 0.0f;
            if (sum != 0.0f) {
                x = xIn[kX] / sum;
                y = xIn[kY] / sum;
                d = 3.0f * (xIn[kZ] / sum) + (15.0f * y + x);
            }
            // Tested apart from the sum, because negative coordinates can cancel here alone: X =
            // 15, Y = -1, Z = 0 has the sum 14 but d = 0.
            if (d != 0.0f) {
                u = (4.0f * x) / d;
                v = (9.0f * y) / d;
            }
        } else if (IsColorSpace(xIn, Vocabulary::ColorSpaceCIExyY)) {
            const float x = xIn[0];
            const float y = xIn[1];
            luminance = xIn[2];
            if (luminance != 0.0f) {
                // The same divisor written with x and y alone, as z = 1 - x - y. For x = y = 1/3
                // it is 19/3, and u' becomes 4/19 as in the other branch.
                const float d = (12.0f * y + (-2.0f) * x) + 3.0f;
                u = (4.0f * x) / d;
                v = (9.0f * y) / d;
            }
        } else {
            return false;
        }
        // A copy, because the input is const and the new label must not reach it. The other
        // conditions are carried over unchanged.
        HvMeasureConditions conditions = xIn.GetMeasureConditions();
        conditions.SetMeasureCondition(Vocabulary::ColorSpaceKey, Vocabulary::ColorSpaceCIEuvY1976);
        xResult.SetMeasureConditions(conditions);
        xResult[0] = u;
        xResult[1] = v;
        xResult[2] = luminance;
        return true;
    });
}

bool VarlumCalculator::GetVector_CIEuvY1960(const HvColorVector& xIn, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        if (!GetVector_CIEuvY1976(xIn, xResult))
            return false;
        // The 1960 UCS v is two thirds of the 1976 v'; u is the same.
        xResult[1] = (xResult[1] + xResult[1]) / 3.0f;
        // The call above has labelled xResult as CIEuvY1976. Without this second relabelling the
        // changed v would be read as a 1976 value.
        HvMeasureConditions conditions = xIn.GetMeasureConditions();
        conditions.SetMeasureCondition(Vocabulary::ColorSpaceKey, Vocabulary::ColorSpaceCIEuvY1960);
        xResult.SetMeasureConditions(conditions);
        return true;
    });
}

bool VarlumCalculator::GetVector_HunterLab(
    const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        HvXYZ xyz;
        HvXYZ white;
        if (!GetVector_CIEXYZ(xSpectrum, xConditions, xyz))
            return false;
        // The result is not tested because GetNormValence has no path that returns false.
        GetNormValence(xConditions, white);
        xResult.SetMeasureConditions(xyz.GetMeasureConditions());
        float rootY = std::sqrt(xyz[kY]);
        float lightness;
        // A negative Y makes the root NaN, and a comparison with NaN is false. The extra test
        // sends it down this branch, so that NaN reaches the result instead of being replaced by
        // the minimum and looking like black.
        if (static_cast<double>(rootY) >= kHunterMinimumRootY || std::isnan(rootY)) {
            lightness = rootY * kHunterLScale;
        } else {
            // Y = 0 is treated as a root of 0.0001, which gives a lightness of 0.001 and keeps the
            // two divisions below finite.
            rootY = kHunterMinimumRootYSingle;
            lightness = kHunterLScale * rootY;
        }
        xResult[0] = lightness;
        // Scaling X by 100 over the white's X makes both terms equal to 100 for the white, so its
        // a is 0; the b below works the same way with Z and the opposite sign.
        xResult[1] = (((kWhiteY / white[kX]) * xyz[kX] - xyz[kY]) * kHunterAScale) / rootY;
        xResult[2] = (((-kWhiteY / white[kZ]) * xyz[kZ] + xyz[kY]) * kHunterBScale) / rootY;
        return true;
    });
}

// Treats X as a mixture, X = q · Rx + p · Rz, with Y = Ry and Z = r · Rz, and solves for the three
// reflectances. p is the part of the white's X that comes from the blue lobe, q the rest.
bool VarlumCalculator::GetVector_RxRyRz(
    const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        HvXYZ xyz;
        HvXYZ white;
        if (!GetVector_CIEXYZ(xSpectrum, xConditions, xyz))
            return false;
        GetNormValence(xConditions, white);
        xResult.SetMeasureConditions(xyz.GetMeasureConditions());
        // Reads the weights that GetNormValence has just selected for xConditions, so this must
        // stay behind that call.
        const float* weightsX = TheFilter()[kX];
        float blueLobe = 0.0f;
        for (uint16_t j = 0; j < kBlueLobeBands; ++j)
            blueLobe += weightsX[j];
        const float p = blueLobe / kWhiteY;
        const float q = white[kX] / kWhiteY - p;
        const float r = white[kZ] / kWhiteY;
        // With p = 0.16, q = 0.79 and r = 1.08, a white of X = 95 and Z = 108 gives about 120.25 -
        // 20.25 = 100, and Rz = 108 / 1.08 = 100 as well.
        xResult[0] = xyz[kX] / q - (p * xyz[kZ]) / (q * r);
        xResult[1] = xyz[kY];
        xResult[2] = xyz[kZ] / r;
        return true;
    });
}

} // namespace Ostrel::Varlum::Internals
