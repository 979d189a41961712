#include "Utilities/Tools/Mac/LibraryLoaderImpl.h"

#include "Utilities/Exceptions/Exceptions.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace Ostrel::Platform::Mac {

using Utilities::Exceptions::Located;
using Utilities::Exceptions::ResourceNotAvailableException;
using Utilities::Exceptions::RuntimeException;
using Utilities::Tools::LibraryLoader;
namespace fs = std::filesystem;

/// A located bundle: its folder, its code and, once loaded, the dynamic linker's handle.
struct LibraryLoaderImpl::Bundle {
    fs::path folder;
    fs::path code;
    void* handle = nullptr;
};

namespace {

constexpr const char* kExecutableLink = "/proc/self/exe";
constexpr const char* kBundleExtension = ".framework";
constexpr const char* kFrameworksFolder = "Frameworks";

// The bundle at xFolder, or null when there is no folder there. Nothing is loaded.
std::unique_ptr<LibraryLoaderImpl::Bundle> MakeBundle(fs::path xFolder)
{
    xFolder = xFolder.lexically_normal();
    if (!xFolder.has_filename())
        xFolder = xFolder.parent_path();
    std::error_code error;
    if (!fs::is_directory(xFolder, error))
        return nullptr;
    auto bundle = std::make_unique<LibraryLoaderImpl::Bundle>();
    const fs::path name = xFolder.extension() == kBundleExtension ? xFolder.stem() : xFolder.filename();
    bundle->code = xFolder / name;
    bundle->folder = std::move(xFolder);
    return bundle;
}

fs::path ExecutableFolder(const std::string& xExecutable)
{
    return fs::path(xExecutable).parent_path();
}

// The folder of an already loaded shared object NAME that sits in a folder NAME.framework, or empty.
fs::path FindLoadedBundle(const std::string& xName)
{
    struct SearchType {
        std::string suffix;
        std::string_view found;
    } search {"/" + xName + kBundleExtension + "/" + xName, {}};
    // The callback runs inside the C library and must not throw: it only compares and keeps a view of the
    // loaded object's name, which stays valid while the object is loaded.
    dl_iterate_phdr(
        [](dl_phdr_info* xInfo, size_t, void* xSearch) {
            auto& wanted = *static_cast<SearchType*>(xSearch);
            const std::string_view name = xInfo->dlpi_name == nullptr ? std::string_view() : xInfo->dlpi_name;
            if (name.size() <= wanted.suffix.size() || !name.ends_with(wanted.suffix))
                return 0;
            wanted.found = name;
            return 1;
        },
        &search);
    if (search.found.empty())
        return {};
    return fs::path(search.found).parent_path();
}

} // namespace

LibraryLoaderImpl::LibraryLoaderImpl(const std::string& xName, LocationType xLocation)
{
    Located(HerePoint(), [&] { LoadLibrary(xName, xLocation); });
}

LibraryLoaderImpl::~LibraryLoaderImpl()
{
    Located(HerePoint(), [&] { UnloadLibrary(); });
}

std::string LibraryLoaderImpl::GetLibraryPath() const
{
    return Located(
        HerePoint(), [&] { return mBundle == nullptr ? std::string() : mBundle->folder.string(); });
}

std::string LibraryLoaderImpl::GetExecutablePath()
{
    return Located(HerePoint(), [&] {
        // The real path, never the first word of the argument vector: whoever starts the process chooses
        // that word, and read relative to the working directory it would load code from there.
        std::error_code error;
        const fs::path executable = fs::read_symlink(kExecutableLink, error);
        return error ? std::string() : executable.string();
    });
}

void* LibraryLoaderImpl::doResolve(const std::string& xSymbol)
{
    return Located(HerePoint(), [&] {
        if (mBundle == nullptr)
            throw ResourceNotAvailableException("No bundle available.", Here());
        if (mBundle->handle == nullptr) {
            mBundle->handle = dlopen(mBundle->code.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (mBundle->handle == nullptr) {
                mBundle.reset();
                throw ResourceNotAvailableException("Can't make bundle executable.", Here());
            }
        }
        return dlsym(mBundle->handle, xSymbol.c_str());
    });
}

void LibraryLoaderImpl::LoadLibrary(const std::string& xName, LocationType xLocation)
{
    Located(HerePoint(), [&] {
        if (mBundle != nullptr)
            throw RuntimeException("Library already loaded.", Here());
        switch (static_cast<uint32_t>(xLocation)) {
        case LibraryLoader::FrameworksFolder:
            LookInBundleFrameworksFolder(xName);
            break;
        case LibraryLoader::Relative:
        case LibraryLoader::RelativeToExecutable:
            LookRelativePath(xName);
            break;
        case LibraryLoader::AbsolutePath:
            LookAbsolutePath(xName);
            break;
        case LibraryLoader::BundleIdentifier:
            LookForIdentifier(xName);
            break;
        default:
            throw ResourceNotAvailableException("Unknown location specified.", Here());
        }
    });
}

void LibraryLoaderImpl::UnloadLibrary()
{
    Located(HerePoint(), [&] {
        if (mBundle != nullptr && mBundle->handle != nullptr)
            dlclose(mBundle->handle);
        mBundle.reset();
    });
}

void LibraryLoaderImpl::LookInBundleFrameworksFolder(const std::string& xName)
{
    Located(HerePoint(), [&] {
        const std::string executable = GetExecutablePath();
        if (executable.empty())
            throw ResourceNotAvailableException("Can't get application's main bundle.", Here());
        const fs::path entry
            = (ExecutableFolder(executable) / ".." / kFrameworksFolder / xName).lexically_normal();
        mBundle = MakeBundle(entry);
        if (mBundle == nullptr)
            throw ResourceNotAvailableException(
                "Can't create '" + xName + "' bundle. (" + entry.string() + ")", Here());
    });
}

void LibraryLoaderImpl::LookRelativePath(const std::string& xName)
{
    Located(HerePoint(), [&] {
        const std::string executable = GetExecutablePath();
        if (executable.empty())
            throw ResourceNotAvailableException("Executable path doesn't exist: " + executable + ".", Here());
        mBundle = MakeBundle(ExecutableFolder(executable) / xName);
        if (mBundle == nullptr)
            throw ResourceNotAvailableException("Could not create bundle from URL.", Here());
    });
}

void LibraryLoaderImpl::LookAbsolutePath(const std::string& xName)
{
    Located(HerePoint(), [&] {
        // A relative path here would be read against the working directory, which the host does not
        // control for us; it is refused.
        if (!fs::path(xName).is_absolute())
            throw ResourceNotAvailableException("Absolute path doesn't exist: " + xName + ".", Here());
        mBundle = MakeBundle(xName);
        if (mBundle == nullptr)
            throw ResourceNotAvailableException("Could not create bundle from URL.", Here());
    });
}

void LibraryLoaderImpl::LookForIdentifier(const std::string& xName)
{
    Located(HerePoint(), [&] {
        const fs::path folder = FindLoadedBundle(xName);
        if (!folder.empty())
            mBundle = MakeBundle(folder);
        if (mBundle == nullptr)
            throw ResourceNotAvailableException(
                "No bundle with this identifier exist's: '" + xName + "'.", Here());
    });
}

} // namespace Ostrel::Platform::Mac

namespace Ostrel::Utilities::Tools {

SmartPointer<LibraryLoader::Impl> LibraryLoader::Impl::NewInstance(
    const std::string& xName, LocationType xLocation)
{
    return Exceptions::Located(HerePoint(), [&] {
        if (xName.empty())
            throw std::invalid_argument("empty library name!");
        return SmartPointer<Impl>(new Platform::Mac::LibraryLoaderImpl(xName, xLocation));
    });
}

} // namespace Ostrel::Utilities::Tools
