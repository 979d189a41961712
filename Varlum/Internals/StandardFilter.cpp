#include "Varlum/Internals/StandardFilter.h"

#include <cmath>

#include "Utilities/Exceptions/Location.h"
#include "Varlum/HvMeasureConditions.h"
#include "Varlum/HvSpectrum.h"
#include "Varlum/Internals/HvIllumination.h"
#include "Varlum/Internals/SpectralGrid.h"
#include "Varlum/Internals/VarlumFilter.h"
#include "Varlum/VarlumException.h"

namespace Ostrel::Varlum::Internals {

using Utilities::Exceptions::Located;

namespace {

// CIE 15 daylight: the nominal temperature is corrected for the present second radiation constant.
constexpr double kSecondRadiationConstantNow = 1.4388;
constexpr double kSecondRadiationConstantThen = 1.438;
// Below this corrected temperature the first polynomial for the chromaticity x applies.
constexpr double kDaylightBranchTemperature = 7000.0;
// The daylight distribution is normalised to this value at this wavelength.
constexpr double kNormalisedValue = 100.0;
constexpr uint16_t kNormalisationWavelength = 560;

double DaylightChromaticityX(double xTc)
{
    const double tc2 = xTc * xTc;
    const double tc3 = tc2 * xTc;
    if (xTc < kDaylightBranchTemperature)
        return -4607000000.0 / tc3 + 2967800.0 / tc2 + 99.11 / xTc + 0.244063;
    return -2006400000.0 / tc3 + 1901800.0 / tc2 + 247.48 / xTc + 0.23704;
}

// The coefficients M1 and M2 are used as CIE 15 tabulates them: rounded to three decimals.
double RoundToThreeDecimals(double xValue)
{
    return std::floor(xValue * 1000.0 + 0.5) / 1000.0;
}

} // namespace

StandardFilter::StandardFilter(const CieTables::TableType& xTable)
    : mStep(xTable.step)
    , mEnd(xTable.end)
    , mStart(xTable.start)
    , mValues(std::make_unique<float[]>(Count()))
{
    for (int32_t i = 0; i < Count(); ++i)
        mValues[i] = xTable.values[i];
}

StandardFilter::StandardFilter(const StandardFilter& xOther)
{
    Located(HerePoint(), [&] { CopyFrom(xOther); });
}

const StandardFilter& StandardFilter::operator=(const StandardFilter& xOther)
{
    return Located(HerePoint(), [&]() -> const StandardFilter& {
        if (this != &xOther)
            CopyFrom(xOther);
        return *this;
    });
}

void StandardFilter::CopyFrom(const StandardFilter& xOther)
{
    std::unique_ptr<float[]> values;
    if (xOther.Count() > 0) {
        values = std::make_unique<float[]>(xOther.Count());
        for (int32_t i = 0; i < xOther.Count(); ++i)
            values[i] = xOther.mValues[i];
    }
    mStep = xOther.mStep;
    mEnd = xOther.mEnd;
    mStart = xOther.mStart;
    mValues = std::move(values);
}

void StandardFilter::SetUserIllumination(const HvMeasureConditions& xConditions)
{
    Located(HerePoint(), [&] {
        mValues.reset();
        mStep = mEnd = mStart = 0;
        const HvSpectrum& illuminant = xConditions.GetUserdefinedIllumination();
        // The illuminant spectrum's conditions publish the fixed spectral grid.
        const SpectralGridType& grid = GetSpectralGrid();
        const uint16_t start = grid.first;
        const uint16_t end = grid.last;
        const uint16_t count = grid.count;
        const uint16_t step = (end - start) / (count - 1);
        auto values = std::make_unique<float[]>(count);
        for (uint16_t i = 0; i < count; ++i)
            values[i] = illuminant[i];
        mStart = start;
        mEnd = end;
        mStep = step;
        mValues = std::move(values);
    });
}

void StandardFilter::SetDxxIllumination(const HvMeasureConditions& xConditions)
{
    Located(HerePoint(), [&] {
        const int16_t temperature = xConditions.GetIllumination().GetTemperature();
        // Daylight has no distribution at zero kelvin or below; the formula would give meaningless
        // colours without a word.
        if (temperature <= 0)
            throw VarlumException("Unsupported Illumination type", Here());
        const double tc = temperature * kSecondRadiationConstantNow / kSecondRadiationConstantThen;
        const double xD = DaylightChromaticityX(tc);
        const double yD = -3.0 * xD * xD + 2.87 * xD - 0.275;
        const double m = 0.0241 + 0.2562 * xD - 0.7341 * yD;
        const double m1 = RoundToThreeDecimals((-1.3515 - 1.7703 * xD + 5.9114 * yD) / m);
        const double m2 = RoundToThreeDecimals((0.03 - 31.4424 * xD + 30.0717 * yD) / m);

        const StandardFilter s0 = VarlumFilter::GetIlluFilter(HvIllumination(HvIlluminationTYPE::DaylightS0));
        const StandardFilter s1 = VarlumFilter::GetIlluFilter(HvIllumination(HvIlluminationTYPE::DaylightS1));
        const StandardFilter s2 = VarlumFilter::GetIlluFilter(HvIllumination(HvIlluminationTYPE::DaylightS2));
        const int32_t count = s0.Count();
        std::unique_ptr<double[]> daylight = std::make_unique<double[]>(count);
        for (int32_t i = 0; i < count; ++i) {
            daylight[i] = s0.mValues[i] + m1 * s1.mValues[i];
            daylight[i] = daylight[i] + m2 * s2.mValues[i];
            // Far below the temperatures of daylight (under about 1415 K) the formula gives negative
            // power, which no light has: the colours would be meaningless.
            if (daylight[i] < 0.0)
                throw VarlumException("Unsupported Illumination type", Here());
        }
        const int32_t k = (kNormalisationWavelength - s0.mStart) / s0.mStep;
        const double factor = kNormalisedValue / daylight[k];
        auto values = std::make_unique<float[]>(count);
        for (int32_t i = 0; i < count; ++i)
            values[i] = static_cast<float>(factor * daylight[i]);
        mStep = s0.mStep;
        mEnd = s0.mEnd;
        mStart = s0.mStart;
        mValues = std::move(values);
    });
}

} // namespace Ostrel::Varlum::Internals
