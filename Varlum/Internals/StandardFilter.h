// A spectral table on a grid of whole nanometres: the form in which observer and illuminant tables reach
// the weight factors. A value type with deep copies; an object belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "Varlum/Internals/CieTables.h"

namespace Ostrel::Varlum {
class HvMeasureConditions;
}

namespace Ostrel::Varlum::Internals {

class StandardFilter {
public:
    /// The empty filter: step, end and start 0 and no values.
    StandardFilter() = default;
    /// A filter holding a copy of a constant table, on the table's grid.
    explicit StandardFilter(const CieTables::TableType& xTable);
    StandardFilter(const StandardFilter& xOther);
    const StandardFilter& operator=(const StandardFilter& xOther);
    ~StandardFilter() = default;

    uint16_t GetStep() const { return mStep; }
    uint16_t GetEnd() const { return mEnd; }
    uint16_t GetStart() const { return mStart; }
    /// The first value, or null for the empty filter. Value i belongs to start + i * step.
    const float* GetValues() const { return mValues.get(); }

    /// The filter becomes the conditions' user-defined illuminant, on the grid that the illuminant
    /// spectrum's own conditions name. Throws NullPointerException when the conditions carry none; the
    /// filter is then left without values.
    void SetUserIllumination(const HvMeasureConditions& xConditions);

    /// The filter becomes CIE daylight (CIE 15) of the colour temperature of the conditions'
    /// illumination, 300 to 830 nm at 5 nm, normalised to 100 at 560 nm. A temperature of zero or less,
    /// or one so low that the distribution would have negative power, has no daylight and throws
    /// VarlumException "Unsupported Illumination type"; the filter is then unchanged.
    void SetDxxIllumination(const HvMeasureConditions& xConditions);

private:
    // A grid with a zero step has no count of values: it is treated as empty.
    int32_t Count() const { return mStep == 0 ? 0 : (mEnd - mStart) / mStep + 1; }
    void CopyFrom(const StandardFilter& xOther);

    uint16_t mStep = 0;
    uint16_t mEnd = 0;
    uint16_t mStart = 0;
    std::unique_ptr<float[]> mValues;
};

} // namespace Ostrel::Varlum::Internals
