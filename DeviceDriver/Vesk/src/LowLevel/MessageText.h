// Message texts of the instrument-access layer, filled in with the classic locale so that the host's
// locale never changes a number in an error message. Safe on any thread.
#pragma once

#include <boost/format.hpp>

#include <locale>
#include <string>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

/// xFormat (boost::format syntax: %1% or printf directives) filled with xArguments in order.
template <typename... Arguments>
std::string MessageText(const std::string& xFormat, const Arguments&... xArguments)
{
    boost::format format(xFormat, std::locale::classic());
    (format % ... % xArguments);
    return format.str();
}

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
