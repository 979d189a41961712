/*
 * Passes each operation on a device-to-host transfer to the shared InstrumentCore, whose pipe
 * mutex guards the transfer's data and status. The transfer co-owns the core, so it can still be
 * queried after the instrument is gone.
 */
#include "Simulator/InTransfer.h"

#include "Simulator/InstrumentCore.h"

namespace Ostrel::Simulator {

InTransfer::InTransfer(std::shared_ptr<InstrumentCore> xCore, uint8_t xPipe, std::size_t xLength)
    : mCore(std::move(xCore))
    , mPipe(xPipe)
    , mRequested(xLength)
{
}

InTransfer::~InTransfer()
{
    // StartIn gives the core a bare pointer, which must be withdrawn before this object's memory
    // goes.
    mCore->Forget(this);
}

bool InTransfer::Poll()
{
    return mCore->Poll(this);
}

bool InTransfer::WaitForProgress(std::size_t xSeenLength, std::optional<Clock::time_point> xDeadline)
{
    return mCore->WaitForProgress(this, xSeenLength, xDeadline);
}

void InTransfer::Cancel()
{
    mCore->Cancel(this);
}

bool InTransfer::IsDone() const
{
    return mCore->IsDone(this);
}

TransferStatus InTransfer::GetStatus() const
{
    return mCore->GetStatus(this);
}

ByteVector InTransfer::GetData() const
{
    return mCore->GetData(this);
}

std::size_t InTransfer::GetLength() const
{
    return mCore->GetLength(this);
}

} // namespace Ostrel::Simulator
