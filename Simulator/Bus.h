// The simulated USB bus: the instruments plugged in, in the order of plugging, with a new device
// address for every plugging, and the listeners that hear arrivals and removals. Both connectors
// take their instruments from here; tests plug, unplug and configure them here.
//
// Threads: every operation may be called from any thread. Listeners are called on the thread that
// plugged or unplugged (for a fault that unplugs, the thread of the failing transfer), after the
// bus's lock has been released; a listener may call back into the bus.
#pragma once

#include "Simulator/Instrument.h"
#include "Simulator/SimulatorTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Ostrel::Simulator {

class Bus {
public:
    /// Called with the instrument and true when it arrived, false when it was removed.
    using Listener = std::function<void(const Instrument_ptr&, bool xArrived)>;
    using ListenerId = uint64_t;

    Bus() = default;
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;
    ~Bus();

    /// The bus of the process, which the in-process connector enumerates.
    static Bus& Instance();

    /// Builds an instrument from xConfig and plugs it in. Throws std::invalid_argument for a
    /// configuration that no instrument can have (a layout outside 3 to 6, a chip id that is not
    /// 8 bytes, a serial number longer than 16 characters, a tick of 0 µs).
    Instrument_ptr Plug(const InstrumentConfigType& xConfig = {});

    /// Plugs an instrument in again after it was unplugged. It keeps its state (flash, head,
    /// temperature) and gets a new address. Does nothing when it is attached already.
    void Plug(const Instrument_ptr& xInstrument);

    /// Unplugs it: its pending transfers end with NoDevice and so does everything asked of it
    /// until it is plugged in again. Does nothing when it is not attached.
    void Unplug(const Instrument_ptr& xInstrument);

    /// Unplugs every instrument (between tests).
    void UnplugAll();

    /// The attached instruments in the order of plugging.
    std::vector<Instrument_ptr> GetAttached() const;

    ListenerId AddListener(Listener xListener);
    /// After it returns the listener is not called again, unless it is running on another thread
    /// at that moment.
    void RemoveListener(ListenerId xId);

    uint8_t GetBusNumber() const { return 1; }

private:
    void Notify(const Instrument_ptr& xInstrument, bool xArrived);

    mutable std::mutex mMutex;
    std::vector<Instrument_ptr> mAttached;
    std::vector<std::pair<ListenerId, std::shared_ptr<Listener>>> mListeners;
    ListenerId mNextListener = 1;
    uint8_t mNextAddress = 2;
};

} // namespace Ostrel::Simulator
