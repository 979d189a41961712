// An illuminant as a small value: its type code, and the F-lamp number or the colour temperature
// that the types F and Dxx need. There is no setter for the type: an illumination of another type
// is made anew.
//
// A plain value; copies are independent and any thread may use its own.
#pragma once

#include "Varlum/MeasureConditionTypes.h"

#include <cstdint>

namespace Ostrel::Varlum::Internals {

class HvIllumination {
public:
    /// Type Undefined, F-lamp number 0, colour temperature 0.
    HvIllumination() = default;
    /// The given type, F-lamp number 0, colour temperature 0.
    explicit HvIllumination(HvIlluminationTYPE xType)
        : mType(xType)
    {
    }

    /// Equal when type, F-lamp number and colour temperature are all equal, whatever the type.
    bool operator==(const HvIllumination& xOther) const
    {
        return mType == xOther.mType && mFNumber == xOther.mFNumber && mTemperature == xOther.mTemperature;
    }
    bool operator!=(const HvIllumination& xOther) const { return !(*this == xOther); }

    HvIlluminationTYPE GetType() const { return mType; }
    uint8_t GetFNumber() const { return mFNumber; }
    void SetFNumber(uint8_t xFNumber) { mFNumber = xFNumber; }
    /// Correlated colour temperature in kelvin.
    int16_t GetTemperature() const { return mTemperature; }
    void SetTemperature(int16_t xTemperature) { mTemperature = xTemperature; }

private:
    uint8_t mFNumber = 0;
    int16_t mTemperature = 0;
    HvIlluminationTYPE mType = HvIlluminationTYPE::Undefined;
};

} // namespace Ostrel::Varlum::Internals
