#include "Varlum/Internals/KvScale.h"

#include "Varlum/Internals/Angles.h"

#include <array>
#include <cmath>

namespace Ostrel::Varlum::Internals {

namespace {

// CMC's weights: SL = 0.040975·L / (1 + 0.01765·L) above L* = 16, 0.511 below it.
constexpr float kDarkLightnessWeight = 0.511f;
constexpr float kLightnessKnee = 16.0f;
constexpr float kLightnessSlope = 0.040975f;
constexpr float kLightnessCurvature = 0.01765f;
// ∫ dL/SL from 0 to the knee, less the logarithmic branch's value there, so the branches meet.
constexpr float kLightnessOffset = 34.7231f;

// ∫ dC/SC with SC = 0.0638·C / (1 + 0.0131·C) + 0.638: 0.072158 = 0.0638 + 0.0131·0.638, and the
// last constant makes the integral vanish at 0 (to 3.6e-06).
constexpr double kChromaLinear = 0.181547;
constexpr double kChromaLogFactor = 12.253;
constexpr double kChromaLogSlope = 0.072158;
constexpr double kChromaLogBase = 0.638;
constexpr double kChromaOffset = static_cast<double>(5.50671f);

// Fourier correction of the hue, harmonics 1 to 4. The cosine coefficients sum to −kHueOffset, so
// the correction vanishes at 0 and 360 degrees.
constexpr std::array<float, 4> kHueSine = {0.13893f, -0.0539f, -0.04029f, -0.01043f};
constexpr std::array<float, 4> kHueCosine = {-0.09622f, -0.06742f, -0.02137f, 0.00587f};
constexpr float kHueOffset = 0.17914f;

} // namespace

float KvScale::Lightness(float xLightness)
{
    if (xLightness < kLightnessKnee)
        return xLightness / kDarkLightnessWeight;
    return (kLightnessCurvature * xLightness + std::log(kLightnessSlope * xLightness)) / kLightnessSlope
        + kLightnessOffset;
}

float KvScale::Chroma(float xChroma)
{
    const double chroma = xChroma;
    return static_cast<float>(kChromaLinear * chroma
        + kChromaLogFactor * std::log(kChromaLogSlope * chroma + kChromaLogBase) + kChromaOffset);
}

float KvScale::Hue(float xHue)
{
    const float radians = static_cast<float>(static_cast<double>(xHue) * kPi / 180.0);
    float corrected = radians + kHueOffset;
    for (std::size_t i = 0; i < kHueSine.size(); ++i) {
        const double angle = static_cast<float>(i + 1) * radians;
        corrected = corrected
            + static_cast<float>(static_cast<double>(kHueSine[i]) * std::sin(angle)
                + static_cast<double>(kHueCosine[i]) * std::cos(angle));
    }
    return static_cast<float>(static_cast<double>(corrected * 180.0f) / kPi);
}

} // namespace Ostrel::Varlum::Internals
