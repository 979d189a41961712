// A colour vector that the calculators use as a typed operand for L, C, h (hue in degrees). It adds nothing
// to HvColorVector and receives its values through HvColorVector's assignment and element access.
//
// A value type; one thread at a time per object.
#pragma once

#include "Varlum/HvColorVector.h"

namespace Ostrel::Varlum::Internals {

class HvLCh : public HvColorVector {
public:
    /// Four zeros and default conditions.
    HvLCh() = default;
};

} // namespace Ostrel::Varlum::Internals
