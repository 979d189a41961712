// A colour vector that the calculators use as a typed operand for X, Y, Z (white at Y = 100). It adds nothing
// to HvColorVector and receives its values through HvColorVector's assignment and element access.
//
// A value type; one thread at a time per object.
#pragma once

#include "Varlum/HvColorVector.h"

namespace Ostrel::Varlum::Internals {

class HvXYZ : public HvColorVector {
public:
    /// Four zeros and default conditions.
    HvXYZ() = default;
};

} // namespace Ostrel::Varlum::Internals
