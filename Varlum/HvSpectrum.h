// One spectrum: 36 values, band i at 380 + 10 i nm (index 0 is 380 nm, index 35 is 730 nm), with
// the measure conditions under which it was measured or is to be evaluated.
//
// A value type, copied deeply; the values live inside the object. Not synchronised: one thread at
// a time per object.
#pragma once

#include "Varlum/HvMeasureConditions.h"

#include <cstdint>
#include <vector>

namespace Ostrel::Varlum {

class HvSpectrum {
public:
    /// The number of bands of every spectrum.
    static constexpr uint16_t kNumberOfValues = 36;

    /// 36 zeros and default conditions.
    HvSpectrum();
    /// xValues must hold exactly 36 values; otherwise VarlumException "Illegal spectrum size!
    /// (only spectral values [380 - 730nm, 10nm resolution] are supported".
    explicit HvSpectrum(const std::vector<float>& xValues);
    HvSpectrum(const std::vector<float>& xValues, const HvMeasureConditions& xConditions);
    HvSpectrum(const HvSpectrum& xOther);
    const HvSpectrum& operator=(const HvSpectrum& xOther);
    ~HvSpectrum();

    /// Equal when all 36 values compare equal as floats (so a NaN is never equal, not even to
    /// itself) and the conditions are equal.
    bool operator==(const HvSpectrum& xOther) const;

    std::vector<float> GetValues() const;
    /// A copy of the conditions, where those of the measurement itself are wanted.
    HvMeasureConditions GetPhysMeasCond() const { return mConditions; }
    const HvMeasureConditions& GetMeasureConditions() const { return mConditions; }
    uint16_t GetNumberOfValues() const { return kNumberOfValues; }
    /// True when at least one value is greater than 0 (NaN is not).
    bool HasPositiveValue() const;

    /// Wavelength in nm of band xIndex; 0 for an index of 36 and above.
    uint16_t GetWaveLength(uint16_t xIndex) const;
    /// Band of wavelength xWaveLength: floor((w - 380) / 10) for 380..739 nm. Any other wavelength
    /// answers 0, as does 380 nm itself.
    uint16_t GetArrayIndex(uint16_t xWaveLength) const;

    /// Value xIndex (0..35), unchecked.
    float& operator[](int xIndex) { return mValues[xIndex]; }
    float operator[](int xIndex) const { return mValues[xIndex]; }

private:
    // Set by every constructor and compared by equality; nothing else reads it.
    bool mFlag = true;
    HvMeasureConditions mConditions;
    float mValues[kNumberOfValues] = {};
};

} // namespace Ostrel::Varlum
