// The loader's platform part on the dynamic linker. A bundle is a folder NAME.framework holding the
// shared object NAME: locating it only checks that the folder is there, the code is opened at the first
// resolution and closed again on destruction. Used by one thread at a time.
#pragma once

#include "Utilities/Tools/LibraryLoader.h"

#include <memory>
#include <string>

namespace Ostrel::Platform::Mac {

class LibraryLoaderImpl : public Utilities::Tools::LibraryLoader::Impl {
public:
    using LocationType = Utilities::Tools::LibraryLoader::LocationType;

    /// Locates xName at xLocation; throws ResourceNotAvailableException with the search's message when
    /// nothing is found, and then no object remains.
    LibraryLoaderImpl(const std::string& xName, LocationType xLocation);
    LibraryLoaderImpl(const LibraryLoaderImpl&) = delete;
    LibraryLoaderImpl& operator=(const LibraryLoaderImpl&) = delete;
    ~LibraryLoaderImpl() override;

    std::string GetLibraryPath() const override;

    /// The real path of the running executable, independent of how it was started and of the working
    /// directory; empty text when the system cannot tell.
    static std::string GetExecutablePath();

    /// A located bundle; opaque outside this part.
    struct Bundle;

private:
    void* doResolve(const std::string& xSymbol) override;

    void LoadLibrary(const std::string& xName, LocationType xLocation);
    void UnloadLibrary();

    void LookInBundleFrameworksFolder(const std::string& xName);
    void LookRelativePath(const std::string& xName);
    void LookAbsolutePath(const std::string& xName);
    void LookForIdentifier(const std::string& xName);

    std::unique_ptr<Bundle> mBundle;
};

} // namespace Ostrel::Platform::Mac
