// Tells the rest of the system that an instrument has been plugged in: for every instrument that
// arrives while a callback is set, calls it once with an empty text, the value 0 and the event
// code 2008, on the notifier's own thread. Instruments attached before the notifier started
// watching are not reported.
//
// Threads: SetCallback may be called from any thread, also from inside the callback. The object may
// be destroyed on any thread, also from inside its callback: the notifier's thread then ends by
// itself once the callback returns, and the ThreadKeeper joins it. A library thread (LibraryThread) never
// waits for the notifier's thread, which may be waiting inside its callback for such a thread: its change of
// the callback is left for the notifier's thread to apply if that thread holds it, and its stop or
// destruction leaves the notifier's thread to end by itself and to the keeper.
#pragma once

#include "Utilities/Logging/Loggable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

class USBNotification;
using USBNotification_ptr = std::shared_ptr<USBNotification>;

class USBNotification : public ::Ostrel::Utilities::Logging::Loggable {
public:
    /// Text, value and event code of one event; the device-event thread uses the same type.
    using CallbackType = std::function<void(const std::string&, uint32_t, uint32_t)>;

    /// The event code of an attached instrument.
    static constexpr uint32_t kDeviceAttached = 2008;
    /// The category the notifier logs under.
    static constexpr const char* kLogCategory = "Vesk.LowLevel.USBNotification";

    /// A notifier for the instrument's vendor and product id. Starts no thread, touches no
    /// hardware.
    static USBNotification_ptr Create();

    ~USBNotification() override;
    USBNotification(const USBNotification&) = delete;
    USBNotification& operator=(const USBNotification&) = delete;

    /// A non-empty callback replaces the stored one (from the next arrival on) and starts the
    /// notifier's thread unless one runs; an empty one stops the notification and keeps the stored
    /// callback. Throws nothing of its own. Replacing and stopping wait until a callback that is
    /// running on the notifier's thread has returned, unless called from inside that callback or from
    /// another library thread.
    virtual void SetCallback(const CallbackType& xCallback) = 0;

protected:
    USBNotification();
};

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
