// The trace part of every own exception: the location where it was raised, then each wrapped operation
// it left on its way out. An exception object belongs to the thread that handles it.
#pragma once

#include <list>
#include <ostream>
#include <string>

namespace Ostrel::Utilities::Exceptions {

class TraceableException {
public:
    /// The trace starts with xLocation, the place where the exception was raised.
    explicit TraceableException(const std::string& xLocation);
    virtual ~TraceableException() = default;

    /// The message; never throws.
    virtual const char* what() const noexcept = 0;

    /// Appends one location, the next one outward.
    void AddLocation(const std::string& xLocation);

    /// The locations, where it was raised first.
    const std::list<std::string>& GetLocations() const { return mLocations; }

    /// Writes the trace: each location on its own line after a tab, lines separated by a newline, no
    /// newline at the end; empty locations are left out with their separator.
    void PrintTrace(std::ostream& xStream) const;

private:
    std::list<std::string> mLocations;
};

/// The traceable side of an adapted standard exception: its what() is the message that the derived
/// adapter gives.
class TraceableExceptionAdapter : public TraceableException {
public:
    explicit TraceableExceptionAdapter(const std::string& xLocation)
        : TraceableException(xLocation)
    {
    }

    const char* what() const noexcept override { return doGetMessage(); }

protected:
    /// The plain message, without the trace.
    virtual const char* doGetMessage() const noexcept = 0;
};

/// Whether what() appends the trace to the message. Off when the library is loaded; the library
/// itself never turns it on, and the C interface offers no way to.
bool IsDetailedWhatEnabled();

/// Turns the detailed what() on or off for the whole process, for a debugger or a test.
void SetDetailedWhatEnabled(bool xEnabled);

} // namespace Ostrel::Utilities::Exceptions
