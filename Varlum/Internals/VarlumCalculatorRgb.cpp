// RGB and CMYK. L*a*b* to RGB and RGB to XYZ rest on two different RGB definitions, so the two
// directions are not inverses of each other; callers rely on both as they are.
#include <cmath>

#include "Utilities/Exceptions/Location.h"
#include "Varlum/Internals/BaseCalculator.h"
#include "Varlum/Internals/VarlumCalculator.h"
#include "Varlum/Internals/VectorMath.h"
#include "Varlum/MeasureConditionVocabulary.h"

namespace Ostrel::Varlum::Internals {

using Utilities::Exceptions::Located;

namespace {

constexpr int32_t kChannels = 3;

// XYZ (white at Y = 100) to linear RGB 0 to 1: about (1, 1, 1) for the D65 white. Rows R, G, B.
constexpr float kXyzToRgb[kChannels * kChannels] = {0.03065f, -0.01394f, -0.00476f, //
    -0.00969f, 0.01876f, 0.00042f, //
    0.00068f, -0.00229f, 0.0107f};

// Square-law RGB to XYZ: each row sums to 1 and is scaled by the D50 white. Rows X, Y, Z.
constexpr double kRgbToXyz[kChannels][kChannels]
    = {{0.40130692, 0.33720568, 0.2614874}, {0.2073, 0.6805, 0.1122}, {0.01515519, 0.10160039, 0.88324442}};
constexpr double kD50White[kChannels] = {96.42, 100.0, 82.49};

constexpr double kByteScale = BaseCalculator::kByteScale;
constexpr double kPercent = 100.0;
// CMYK: a fifth of the grey component is removed again, and black darkens by 80 %.
constexpr double kGreyRemoval = 0.2;
constexpr double kBlackStrength = 0.8;
constexpr double kPercentToByte = 2.55;

// The device spaces are defined under D50 and the 2 degree observer, as absolute values.
void LabelDeviceSpace(HvMeasureConditions& xConditions, const std::string& xColorSpace)
{
    xConditions.SetMeasureCondition(Vocabulary::ColorSpaceKey, xColorSpace);
    xConditions.SetMeasureCondition(Vocabulary::IlluminationKey, Vocabulary::IlluminationD50);
    xConditions.SetMeasureCondition(Vocabulary::ObserverKey, Vocabulary::ObserverTwoDegree);
    xConditions.SetMeasureCondition(Vocabulary::WhiteBaseKey, Vocabulary::WhiteBaseAbsolute);
}

} // namespace

bool VarlumCalculator::GetVector_CIELab_RGB(const HvColorVector& xLab, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        if (!BaseCalculator::smGammaTablesBuilt) {
            BaseCalculator::BuildGammaTables();
            BaseCalculator::smGammaTablesBuilt = true;
        }
        HvColorVector xyz;
        const bool converted = GetVector_CIEXYZ(xLab, xyz);
        if (converted) {
            const float tristimulus[kChannels] = {xyz[0], xyz[1], xyz[2]};
            float linear[kChannels];
            MatrixTimesVector(linear, kXyzToRgb, tristimulus, kChannels, kChannels, kChannels);
            float bytes[kChannels];
            BaseCalculator::LinearRGBToBytes(bytes, linear);
            for (short c = 0; c < kChannels; ++c)
                xResult[c] = bytes[c];
            HvMeasureConditions conditions = xResult.GetMeasureConditions();
            conditions.SetMeasureCondition(Vocabulary::ColorSpaceKey, Vocabulary::ColorSpaceRGB);
            xResult.SetMeasureConditions(conditions);
        }
        return converted;
    });
}

bool VarlumCalculator::GetVector_CMYK_RGB(const HvColorVector& xCmyk, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        const double c = xCmyk[0] / kPercent;
        const double m = xCmyk[1] / kPercent;
        const double y = xCmyk[2] / kPercent;
        const double k = xCmyk[3] / kPercent;
        double smallest = c;
        if (m < smallest)
            smallest = m;
        if (y < smallest)
            smallest = y;
        const double u = kGreyRemoval * smallest;
        const double k8 = kBlackStrength * k;
        const double ku = k * u;
        HvMeasureConditions conditions = xResult.GetMeasureConditions();
        LabelDeviceSpace(conditions, Vocabulary::ColorSpaceRGB);
        xResult.SetMeasureConditions(conditions);
        const double inks[kChannels] = {c, m, y};
        for (short channel = 0; channel < kChannels; ++channel) {
            const double x = inks[channel];
            double t = ((((k8 + x) - u) - x * kBlackStrength * k) + ku) * kPercent;
            if (!(t > 0.0))
                t = 0.0;
            else if (t >= kPercent)
                t = kPercent;
            xResult[channel] = static_cast<float>(kByteScale - t * kPercentToByte);
        }
        return true;
    });
}

bool VarlumCalculator::GetVector_RGB_CIEXYZ(const HvColorVector& xRgb, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        double rgb[kChannels];
        for (short c = 0; c < kChannels; ++c) {
            rgb[c] = xRgb[c] / kByteScale;
            // Negative values stay linear.
            if (rgb[c] > 0.0)
                rgb[c] = std::pow(rgb[c], 2.0);
        }
        double xyz[kChannels];
        for (int32_t row = 0; row < kChannels; ++row) {
            double sum = 0.0;
            for (int32_t c = 0; c < kChannels; ++c)
                sum += kRgbToXyz[row][c] * rgb[c];
            xyz[row] = sum * kD50White[row];
        }
        HvMeasureConditions conditions = xResult.GetMeasureConditions();
        LabelDeviceSpace(conditions, Vocabulary::ColorSpaceCIEXYZ);
        xResult.SetMeasureConditions(conditions);
        for (short c = 0; c < kChannels; ++c)
            xResult[c] = static_cast<float>(xyz[c]);
        return true;
    });
}

} // namespace Ostrel::Varlum::Internals
