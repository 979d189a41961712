// The colorimetry library's conversion between text and numbers.
//
// It reads a value with stream extraction: white space before it is skipped and text after it is
// ignored, so "380nm" reads as 380 and " 36" as 36. That is what the condition texts need, and it
// is why the property store uses a stricter conversion of its own. The stream always uses the
// classic locale, so the host's locale never changes a number.
//
// Any thread may call it.
#pragma once

#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace Ostrel::Varlum {

/// Converts xSource to Target by inserting it into a stream and extracting a Target (a string
/// target takes one word). Throws std::invalid_argument "lexical_cast(): fail to convert '<source>'
/// from <source type> to <target type>" when nothing of type Target can be read at the start of
/// the text, or the number read does not fit Target.
template <class Target, class Source> Target lexical_cast(const Source& xSource)
{
    std::stringstream stream;
    stream.imbue(std::locale::classic());
    stream << xSource;
    Target result {};
    stream >> result;
    if (stream.fail()) {
        throw std::invalid_argument("lexical_cast(): fail to convert '" + stream.str() + "' from "
            + typeid(Source).name() + " to " + typeid(Target).name());
    }
    return result;
}

} // namespace Ostrel::Varlum
