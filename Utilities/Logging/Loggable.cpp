#include "Utilities/Logging/Loggable.h"

#include "Utilities/Tools/KeptUntilUnload.h"
#include "Utilities/Tools/LibraryLoader.h"

#include <atomic>

namespace Ostrel::Utilities::Logging {

/// What the one-time set-up found. Shared by every Loggable that was made while it existed, so the
/// library stays loaded until the last of them is gone.
struct LoggingBridgeType {
    /// Owns the logging library; empty when none was found.
    std::unique_ptr<Tools::LibraryLoader> libraryLoader;
    NewInstanceFunction newInstance = nullptr;
    ReleaseInstanceFunction releaseInstance = nullptr;
    SetLogLevelFunction setLogLevel = nullptr;
    SetCallbackFunctionFunction setCallbackFunction = nullptr;
};

namespace {

constexpr const char* kLibraryName = "logging.framework";
constexpr const char* kFrameworksFolder = "../Frameworks/";

// Looks for the logging library, first in the Frameworks folder beside the executable's folder, then in
// the executable's folder itself, and resolves its entry points. Never throws: whatever fails leaves
// logging off.
std::shared_ptr<const LoggingBridgeType> SetUp()
{
    using Tools::LibraryLoader;
    auto bridge = std::make_shared<LoggingBridgeType>();
    try {
        const std::string name = kLibraryName;
        try {
            bridge->libraryLoader = std::make_unique<LibraryLoader>(
                kFrameworksFolder + name, LibraryLoader::RelativeToExecutable);
        } catch (...) {
            try {
                bridge->libraryLoader = std::make_unique<LibraryLoader>(name, LibraryLoader::Relative);
            } catch (...) {
            }
        }
        if (bridge->libraryLoader != nullptr) {
            LibraryLoader& loader = *bridge->libraryLoader;
            bridge->newInstance = loader.Resolve<NewInstanceFunction>("Loggable_ImplNewInstance");
            bridge->releaseInstance = loader.Resolve<ReleaseInstanceFunction>("Loggable_ImplReleaseInstance");
            bridge->setLogLevel = loader.Resolve<SetLogLevelFunction>("Loggable_ImplSetLogLevel");
            bridge->setCallbackFunction
                = loader.Resolve<SetCallbackFunctionFunction>("Loggable_ImplSetCallbackFunction");
        }
    } catch (...) {
        // A library found whose code cannot be loaded: the loader stays, holding nothing, and logging is
        // off; the second place is not tried.
        bridge->newInstance = nullptr;
        bridge->releaseInstance = nullptr;
        bridge->setLogLevel = nullptr;
        bridge->setCallbackFunction = nullptr;
    }
    return bridge;
}

// Set when the process starts destroying its static objects, before the logging library destroys its
// own, and at the unload: from then on nothing calls into the library. Trivially destructible, so
// Loggable objects that are destroyed later can still read it.
std::atomic<bool> smRetired {false};

void Retire()
{
    smRetired.store(true);
}

bool IsRetired()
{
    return smRetired.load();
}

// What the set-up found, once it has run; null before.
std::atomic<const LoggingBridgeType*> smBridge {nullptr};

// Kept until the unload, which retires logging and drops the bridge; the end of the process leaves it
// whole, since a thread may be reading it just as logging is retired.
struct BridgeHolderType {
    BridgeHolderType() { smBridge.store(bridge.get()); }
    ~BridgeHolderType()
    {
        Retire();
        // The bridge itself may go with this holder; nobody may reach it through here afterwards.
        smBridge.store(nullptr);
    }

    std::shared_ptr<const LoggingBridgeType> bridge = SetUp();
};

// Its construction completes after the logging library has been loaded, so the end of the process
// destroys it, retiring logging, before the logging library's own static objects.
struct RetirementType {
    RetirementType() = default;
    ~RetirementType() { Retire(); }
    RetirementType(const RetirementType&) = delete;
    RetirementType& operator=(const RetirementType&) = delete;
};

std::shared_ptr<const LoggingBridgeType> CurrentBridge()
{
    if (IsRetired())
        return nullptr;
    // Initialised exactly once, also when the first objects are made on several threads at once.
    static Tools::KeptUntilUnload<const BridgeHolderType> holder;
    static const RetirementType retirement;
    return holder.Get().bridge;
}

void Release(const LoggingBridgeType& xBridge, LoggerInstance* xInstance)
{
    if (xBridge.releaseInstance != nullptr && !IsRetired())
        xBridge.releaseInstance(xInstance);
}

} // namespace

Loggable::Loggable(const std::string& xCategory)
    : mBridge(CurrentBridge())
{
    if (mBridge == nullptr || mBridge->newInstance == nullptr)
        return;
    LoggerInstance* instance = nullptr;
    try {
        instance = mBridge->newInstance(xCategory);
    } catch (...) {
        return;
    }
    if (instance == nullptr)
        return;
    try {
        mInstance.reset(
            instance, [bridge = mBridge](LoggerInstance* xInstance) { Release(*bridge, xInstance); });
    } catch (...) {
        // Without memory for the shared count the instance has already gone back through the deleter,
        // which shared_ptr calls when it cannot take ownership; handing it back again would release it
        // twice.
    }
}

Loggable::~Loggable()
{
    // A shared instance goes back with its last owner; without one the release entry point still
    // hears of each object.
    if (mInstance == nullptr && mBridge != nullptr)
        Release(*mBridge, nullptr);
}

// The instance is the logging library's object; only the layout of its virtual table is shared with
// it, which the sanitizer's check of the dynamic type cannot know.
__attribute__((no_sanitize("vptr"))) void Loggable::Log(int32_t xLevel, const std::string& xText) const
{
    if (mInstance != nullptr && !IsRetired())
        mInstance->Log(xLevel, xText);
}

bool Loggable::IsLoggingAvailable()
{
    // Asks without running the set-up: before the first object nothing has been looked for.
    if (IsRetired())
        return false;
    const LoggingBridgeType* bridge = smBridge.load();
    return bridge != nullptr && bridge->newInstance != nullptr;
}

} // namespace Ostrel::Utilities::Logging
