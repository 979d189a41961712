#include "Utilities/Exceptions/Location.h"

#include <charconv>

namespace Ostrel::Utilities::Exceptions {

namespace {
constexpr std::string_view kSourceFolder = "/src/";
constexpr std::string_view kNameEnd = "(): ";
} // namespace

std::string MakeLocationString(std::string_view xFunction, std::string_view xFile, uint32_t xLine)
{
    // The name ends at the first "(" and starts after the last blank before it, which drops the return
    // type, the parameters, the qualifiers and a trailing "[with T = ...]".
    std::size_t nameEnd = xFunction.find('(');
    if (nameEnd == std::string_view::npos)
        nameEnd = xFunction.size();
    std::size_t nameStart = 0;
    const std::size_t blank = xFunction.rfind(' ', nameEnd);
    if (blank != std::string_view::npos && blank != 0)
        nameStart = blank + 1;

    const std::size_t fileStart = xFile.rfind(kSourceFolder);
    const std::string_view file = fileStart == std::string_view::npos ? xFile : xFile.substr(fileStart);

    char line[16];
    const auto lineEnd = std::to_chars(line, line + sizeof line, xLine).ptr;

    std::string location;
    location.reserve(nameEnd - nameStart + kNameEnd.size() + file.size() + 1 + (lineEnd - line));
    location.append(xFunction.substr(nameStart, nameEnd - nameStart));
    location.append(kNameEnd);
    location.append(file);
    location.push_back(':');
    location.append(line, lineEnd);
    return location;
}

} // namespace Ostrel::Utilities::Exceptions
