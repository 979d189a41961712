/*
 * Assigning a general colour vector is forwarded to the base class, whose reference is returned.
 */
#include "Varlum/Internals/HvLab.h"

namespace Ostrel::Varlum::Internals {

HvLab::HvLab(const HvLab& xOther) = default;

const HvColorVector& HvLab::operator=(const HvColorVector& xOther)
{
    return HvColorVector::operator=(xOther);
}

} // namespace Ostrel::Varlum::Internals
