#include "Utilities/Logging/Loggable.h"

#include <atomic>

namespace Ostrel::Utilities::Logging {

/// What the one-time set-up found. Shared by every Loggable that was made while it existed.
struct LoggingBridge {
    NewInstanceFunction newInstance = nullptr;
    ReleaseInstanceFunction releaseInstance = nullptr;
    SetLogLevelFunction setLogLevel = nullptr;
    SetCallbackFunctionFunction setCallbackFunction = nullptr;
};

namespace {

std::shared_ptr<const LoggingBridge> SetUp()
{
    // The logging library is not searched for yet: logging stays off.
    return std::make_shared<const LoggingBridge>();
}

// Set once the process's static objects are being destroyed; trivially destructible, so it can
// still be read by Loggable objects made or destroyed after that.
std::atomic<bool> smBridgeReleased {false};

struct BridgeHolder {
    std::shared_ptr<const LoggingBridge> bridge = SetUp();
    ~BridgeHolder() { smBridgeReleased.store(true); }
};

std::shared_ptr<const LoggingBridge> CurrentBridge()
{
    if (smBridgeReleased.load())
        return nullptr;
    // Initialised exactly once, also when the first objects are made on several threads at once.
    static const BridgeHolder holder;
    return holder.bridge;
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
        mInstance.reset(instance, [bridge = mBridge](LoggerInstance* xInstance) {
            if (bridge->releaseInstance != nullptr)
                bridge->releaseInstance(xInstance);
        });
    } catch (...) {
        // Without memory for the shared count the instance goes straight back.
        if (mBridge->releaseInstance != nullptr)
            mBridge->releaseInstance(instance);
    }
}

Loggable::~Loggable()
{
    // A shared instance goes back with its last owner; without one the release entry point still
    // hears of each object.
    if (mInstance == nullptr && mBridge != nullptr && mBridge->releaseInstance != nullptr)
        mBridge->releaseInstance(nullptr);
}

void Loggable::Log(int32_t xLevel, const std::string& xText) const
{
    if (mInstance != nullptr)
        mInstance->Log(xLevel, xText);
}

bool Loggable::IsLoggingAvailable()
{
    const std::shared_ptr<const LoggingBridge> bridge = CurrentBridge();
    return bridge != nullptr && bridge->newInstance != nullptr;
}

} // namespace Ostrel::Utilities::Logging
