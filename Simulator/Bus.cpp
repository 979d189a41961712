#include "Simulator/Bus.h"

#include <algorithm>

namespace Ostrel::Simulator {

namespace {

constexpr uint8_t kFirstAddress = 2;
constexpr uint8_t kLastAddress = 127;

} // namespace

Bus::~Bus()
{
    UnplugAll();
}

Bus& Bus::Instance()
{
    static Bus bus;
    return bus;
}

Instrument_ptr Bus::Plug(const InstrumentConfigType& xConfig)
{
    auto instrument = std::make_shared<Instrument>(xConfig);
    Plug(instrument);
    return instrument;
}

void Bus::Plug(const Instrument_ptr& xInstrument)
{
    {
        std::lock_guard lock(mMutex);
        if (std::find(mAttached.begin(), mAttached.end(), xInstrument) != mAttached.end())
            return;
        const uint8_t address = mNextAddress;
        mNextAddress = mNextAddress == kLastAddress ? kFirstAddress : static_cast<uint8_t>(mNextAddress + 1);
        std::weak_ptr<Instrument> weak = xInstrument;
        xInstrument->Attach(address, [this, weak] {
            if (Instrument_ptr instrument = weak.lock())
                Unplug(instrument);
        });
        mAttached.push_back(xInstrument);
    }
    Notify(xInstrument, true);
}

void Bus::Unplug(const Instrument_ptr& xInstrument)
{
    {
        std::lock_guard lock(mMutex);
        auto it = std::find(mAttached.begin(), mAttached.end(), xInstrument);
        if (it == mAttached.end())
            return;
        mAttached.erase(it);
    }
    xInstrument->Detach();
    Notify(xInstrument, false);
}

void Bus::UnplugAll()
{
    for (const Instrument_ptr& instrument : GetAttached())
        Unplug(instrument);
}

std::vector<Instrument_ptr> Bus::GetAttached() const
{
    std::lock_guard lock(mMutex);
    return mAttached;
}

Bus::ListenerId Bus::AddListener(Listener xListener)
{
    std::lock_guard lock(mMutex);
    const ListenerId id = mNextListener++;
    mListeners.emplace_back(id, std::make_shared<Listener>(std::move(xListener)));
    return id;
}

void Bus::RemoveListener(ListenerId xId)
{
    std::lock_guard lock(mMutex);
    std::erase_if(mListeners, [&](const auto& xEntry) { return xEntry.first == xId; });
}

void Bus::Notify(const Instrument_ptr& xInstrument, bool xArrived)
{
    std::vector<std::shared_ptr<Listener>> listeners;
    {
        std::lock_guard lock(mMutex);
        for (const auto& entry : mListeners)
            listeners.push_back(entry.second);
    }
    for (const auto& listener : listeners)
        (*listener)(xInstrument, xArrived);
}

} // namespace Ostrel::Simulator
