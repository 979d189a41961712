// The exception that the driver throws for every failure it detects itself: a RuntimeException with an
// internal error number, which the C interface maps to a public result code. It writes one line about
// itself to the log when it is constructed, so every failure is logged where it arises. Belongs to the
// thread that handles it.
#pragma once

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Logging/Loggable.h"

#include <cstdint>
#include <string>

namespace Ostrel::DeviceDriver::Vesk {

class VeskException : public ::Ostrel::Utilities::Exceptions::RuntimeException,
                      public ::Ostrel::Utilities::Logging::Loggable {
public:
    /// xLocation is the throw site's Here(). Logs "VeskException >>>>> Code:  <number>; What:  <message>;
    /// Where:  <location>" at level 4; never fails because of logging.
    VeskException(int32_t xNumber, const std::string& xMessage, const std::string& xLocation);

    /// Copies share the logger instance, which goes back once, with the last copy.
    VeskException(const VeskException&) = default;
    VeskException& operator=(const VeskException&) = default;
    ~VeskException() override;

    int32_t GetErrorNumber() const { return mErrorNumber; }

private:
    void LogException() const;

    int32_t mErrorNumber;
};

} // namespace Ostrel::DeviceDriver::Vesk
