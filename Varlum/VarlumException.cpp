#include "Varlum/VarlumException.h"

namespace Ostrel::Varlum {

VarlumException::VarlumException(const std::string& xMessage, const std::string& xLocation)
    : RuntimeException(xMessage, xLocation)
{
}

// Defined here so that the virtual table lives in one translation unit.
VarlumException::~VarlumException() = default;

} // namespace Ostrel::Varlum
