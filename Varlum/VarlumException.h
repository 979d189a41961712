// The exception by which the colorimetry library reports its failures: a runtime exception of the
// traceable family with a message and the location where it was raised. It carries no error
// number; callers tell failures apart by their message.
//
// Any thread may use it; an exception object belongs to the thread that handles it.
#pragma once

#include "Utilities/Exceptions/Exceptions.h"

#include <string>

namespace Ostrel::Varlum {

class VarlumException : public Utilities::Exceptions::RuntimeException {
public:
    /// xLocation is the first entry of the trace; throw sites pass Here().
    VarlumException(const std::string& xMessage, const std::string& xLocation);
    ~VarlumException() override;
};

} // namespace Ostrel::Varlum
