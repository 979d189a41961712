/*
 * Stores the band values of a spectrum with its measure conditions, and converts between band
 * index and wavelength. Constructors from a vector check its length before copying into the fixed
 * array. The two conversions read the shared spectral grid instead of the object's values, and
 * both answer 0 for input off the grid.
 */
#include "Varlum/HvSpectrum.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Location.h"
#include "Varlum/Internals/SpectralGrid.h"
#include "Varlum/VarlumException.h"

#include <algorithm>

namespace Ostrel::Varlum {

using Utilities::Exceptions::Located;

HvSpectrum::HvSpectrum() = default;

HvSpectrum::HvSpectrum(const std::vector<float>& xValues)
    : HvSpectrum(xValues, HvMeasureConditions())
{
}

HvSpectrum::HvSpectrum(const std::vector<float>& xValues, const HvMeasureConditions& xConditions)
    : mConditions(xConditions)
{
    Located(HerePoint(), [&] {
        // The copy below is bounded only by the source, so a longer vector would write past
        // mValues.
        if (xValues.size() != kNumberOfValues) {
            throw VarlumException(
                "Illegal spectrum size! (only spectral values [380 - 730nm, 10nm resolution] are supported",
                Here());
        }
        std::copy(xValues.begin(), xValues.end(), std::begin(mValues));
    });
}

HvSpectrum::HvSpectrum(const HvSpectrum& xOther) = default;

const HvSpectrum& HvSpectrum::operator=(const HvSpectrum& xOther)
{
    // std::copy does not allow the destination to start inside the source range, so
    // self-assignment has to be skipped.
    if (this != &xOther) {
        mFlag = xOther.mFlag;
        mConditions = xOther.mConditions;
        std::copy(std::begin(xOther.mValues), std::end(xOther.mValues), std::begin(mValues));
    }
    return *this;
}

HvSpectrum::~HvSpectrum() = default;

bool HvSpectrum::operator==(const HvSpectrum& xOther) const
{
    return Located(HerePoint(), [&] {
        bool valuesEqual = true;
        for (uint16_t band = 0; band < kNumberOfValues; ++band)
            valuesEqual = valuesEqual && mValues[band] == xOther.mValues[band];
        // Custom conditions are ignored by the conditions' own comparison, so spectra differing
        // only in those are equal.
        return valuesEqual && mFlag == xOther.mFlag && mConditions == xOther.mConditions;
    });
}

std::vector<float> HvSpectrum::GetValues() const
{
    return Located(HerePoint(), [&] { return std::vector<float>(std::begin(mValues), std::end(mValues)); });
}

bool HvSpectrum::HasPositiveValue() const
{
    return std::any_of(std::begin(mValues), std::end(mValues), [](float xValue) { return xValue > 0.0F; });
}

uint16_t HvSpectrum::GetWaveLength(uint16_t xIndex) const
{
    const auto& grid = Internals::GetSpectralGrid();
    const double minimum = grid.first;
    const double maximum = grid.last;
    const int32_t count = grid.count;
    if (count <= xIndex)
        return 0;
    // Multiplying first keeps the division exact on the 380 to 730 nm grid, so the cast loses
    // nothing: index 17 gives 380 + 17 * 350 / 35 = 550.
    return static_cast<uint16_t>(minimum + (xIndex * (maximum - minimum)) / (count - 1));
}

uint16_t HvSpectrum::GetArrayIndex(uint16_t xWaveLength) const
{
    const auto& grid = Internals::GetSpectralGrid();
    const float minimum = static_cast<float>(grid.first);
    const float maximum = static_cast<float>(grid.last);
    const int32_t count = grid.count;
    const float step = (maximum - minimum) / static_cast<float>(count - 1);
    // The cast truncates towards zero: 555 nm gives 17.5 and so band 17, while 740 nm gives 36 and
    // is rejected below.
    const int32_t band = static_cast<int32_t>((static_cast<float>(xWaveLength) - minimum) / step);
    if (band < 0 || band >= count)
        return 0;
    return static_cast<uint16_t>(band);
}

} // namespace Ostrel::Varlum
