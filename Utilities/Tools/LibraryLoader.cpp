#include "Utilities/Tools/LibraryLoader.h"

namespace Ostrel::Utilities::Tools {

LibraryLoader::LibraryLoader(const std::string& xName, LocationType xLocation)
    : mImpl(Impl::NewInstance(xName, xLocation))
{
}

std::string LibraryLoader::GetLibraryPath() const
{
    return Exceptions::Located(HerePoint(), [&] { return mImpl->GetLibraryPath(); });
}

} // namespace Ostrel::Utilities::Tools
