// Location texts of throw sites and the one standard location wrapper.
// Thread-safe: everything here works on its arguments only.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace Ostrel::Utilities::Exceptions {

/// The location text of a source position: the bare qualified function name taken from the compiler's
/// signature text, "(): ", the file path from its last "/src/" on (or whole when it has none), ":" and
/// the line in decimal. Never empty, never throws but for allocation failure.
std::string MakeLocationString(std::string_view xFunction, std::string_view xFile, uint32_t xLine);

/// A source position kept as the compiler gives it, so that a wrapper pays for the location text only
/// when an exception actually passes.
struct SourcePointType {
    const char* function;
    const char* file;
    uint32_t line;

    std::string Text() const { return MakeLocationString(function, file, line); }
};

/// Appends xLocation to a passing traceable exception and rethrows it unchanged; translates any other
/// standard exception; replaces anything else. Defined with the exception family.
[[noreturn]] void RethrowLocated(const std::string& xLocation);

/// The standard location wrapper: runs the whole body of an operation and returns its result. An
/// exception that leaves the body gains the location of xPoint (own exceptions keep their type and
/// earlier locations, standard ones become their own counterpart, anything else a RuntimeException
/// "unkown exception caught"). Nothing is built unless an exception passes.
template <typename Body> decltype(auto) Located(const SourcePointType& xPoint, Body&& xBody)
{
    try {
        return std::forward<Body>(xBody)();
    } catch (...) {
        RethrowLocated(xPoint.Text());
    }
}

} // namespace Ostrel::Utilities::Exceptions

/// The location text of the place where it is written, for throw sites.
#define Here() ::Ostrel::Utilities::Exceptions::MakeLocationString(__PRETTY_FUNCTION__, __FILE__, __LINE__)

/// The source position of the place where it is written, for Located(HerePoint(), [&] { ... }).
#define HerePoint()                                                                                          \
    ::Ostrel::Utilities::Exceptions::SourcePointType                                                         \
    {                                                                                                        \
        __PRETTY_FUNCTION__, __FILE__, __LINE__                                                              \
    }
