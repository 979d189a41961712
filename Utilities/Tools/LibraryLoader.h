// Finds a separately installed library at run time, loads its code when the first entry point is asked
// for, hands out its exported C entry points by name, and unloads it when the loader is destroyed.
// A library is a bundle: a folder NAME.framework that holds the shared object NAME.
//
// Not thread-safe: a loader is used by one thread at a time. Entry points stay valid only while their
// loader exists.
#pragma once

#include "Utilities/Tools/SmartPointer.h"

#include <cstdint>
#include <string>

namespace Ostrel::Utilities::Tools {

class LibraryLoader {
public:
    /// Where to look; any other value is rejected.
    enum LocationType : int32_t {
        /// The entry of that name in the host application's private frameworks folder, the folder
        /// Frameworks beside the folder that holds the host executable.
        FrameworksFolder = 0,
        /// A path relative to the folder that holds the host executable.
        Relative = 1,
        /// The same as Relative.
        RelativeToExecutable = 2,
        /// An absolute path.
        AbsolutePath = 3,
        /// The name NAME of a bundle whose code the process has already loaded.
        BundleIdentifier = 4,
    };

    /// The platform part: locating, loading, resolving and unloading.
    class Impl {
    public:
        virtual ~Impl() = default;
        /// The bundle's folder, or empty text when none is held.
        virtual std::string GetLibraryPath() const = 0;

        /// A new platform part that has located xName; throws InvalidArgumentException "empty library
        /// name!" for an empty name, and the search's ResourceNotAvailableException when nothing is
        /// found there.
        static SmartPointer<Impl> NewInstance(const std::string& xName, LocationType xLocation);

    private:
        friend class LibraryLoader;
        /// Loads the code if needed and returns the address of xSymbol, null when it is not exported.
        virtual void* doResolve(const std::string& xSymbol) = 0;
    };

    /// Locates the library without loading its code. Every failure propagates, and then no loader exists.
    LibraryLoader(const std::string& xName, LocationType xLocation);
    LibraryLoader(const LibraryLoader&) = delete;
    LibraryLoader& operator=(const LibraryLoader&) = delete;

    /// Unloads the library.
    virtual ~LibraryLoader() = default;

    /// Where the library was found; empty once its code failed to load.
    virtual std::string GetLibraryPath() const;

    /// The entry point xSymbol as F, a function-pointer type; null when the library does not export it.
    /// The first call loads the code; when that fails it throws ResourceNotAvailableException "Can't make
    /// bundle executable.", and every later call "No bundle available.".
    template <typename F> F Resolve(const std::string& xSymbol)
    {
        return reinterpret_cast<F>(mImpl->doResolve(xSymbol));
    }

private:
    SmartPointer<Impl> mImpl;
};

} // namespace Ostrel::Utilities::Tools
