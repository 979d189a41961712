#include "Utilities/Exceptions/TraceableException.h"

#include <atomic>

namespace Ostrel::Utilities::Exceptions {

namespace {
std::atomic<bool> smDetailedWhat {false};
} // namespace

TraceableException::TraceableException(const std::string& xLocation)
    : mLocations {xLocation}
{
}

void TraceableException::AddLocation(const std::string& xLocation)
{
    mLocations.push_back(xLocation);
}

void TraceableException::PrintTrace(std::ostream& xStream) const
{
    bool first = true;
    for (const std::string& location : mLocations) {
        if (location.empty())
            continue;
        if (!first)
            xStream << '\n';
        xStream << '\t' << location;
        first = false;
    }
}

bool IsDetailedWhatEnabled()
{
    return smDetailedWhat.load(std::memory_order_relaxed);
}

void SetDetailedWhatEnabled(bool xEnabled)
{
    smDetailedWhat.store(xEnabled, std::memory_order_relaxed);
}

} // namespace Ostrel::Utilities::Exceptions
