// A colour vector that the calculators use as a typed operand for L*, a*, b*. Assigning any
// colour vector to it copies components and conditions without converting them.
//
// A value type; one thread at a time per object.
#pragma once

#include "Varlum/HvColorVector.h"

namespace Ostrel::Varlum::Internals {

class HvLab : public HvColorVector {
public:
    /// Four zeros and default conditions.
    HvLab() = default;
    HvLab(const HvLab& xOther);
    HvLab& operator=(const HvLab& xOther) = default;
    /// Copies components and conditions as they are; "ColorSpaceDescription.Type" keeps the
    /// source's space.
    const HvColorVector& operator=(const HvColorVector& xOther);
};

} // namespace Ostrel::Varlum::Internals
