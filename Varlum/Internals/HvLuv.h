// A colour vector that the CIELuv computations use as a typed operand for L*, u', v' (the chromaticity
// itself, not u* and v*). It adds nothing to HvColorVector and receives its values through
// HvColorVector's assignment and element access.
//
// A value type; one thread at a time per object.
#pragma once

#include "Varlum/HvColorVector.h"

namespace Ostrel::Varlum::Internals {

class HvLuv : public HvColorVector {
public:
    /// Four zeros and default conditions.
    HvLuv() = default;
};

} // namespace Ostrel::Varlum::Internals
