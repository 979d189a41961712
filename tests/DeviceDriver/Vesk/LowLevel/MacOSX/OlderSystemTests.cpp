// The transport on a system at or below version 0x1048, which configures the device itself: the
// transport clears a stall with a CLEAR_FEATURE request of its own, addressed to the endpoint
// that the descriptors give for the pipe.
#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/USBDevice_MacOSX.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Simulator/Bus.h"
#include "Simulator/InProcess/InProcessConnector.h"

#include <gtest/gtest.h>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {
namespace {

using Simulator::Bus;
using Simulator::FaultKind;
using Simulator::TransferFilterType;

constexpr int32_t kVendorId = 0x0971;
constexpr int32_t kProductId = 0x2007;
constexpr int16_t kReadFlash = 0x81;

class OlderSystem : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Simulator::InProcess::SetSystemVersion(0x1048); }

    void SetUp() override
    {
        mInstrument = Bus::Instance().Plug();
        mDevice = USBDevice::Create(kVendorId, kProductId);
        mDevice->Open(0);
    }

    void TearDown() override
    {
        mDevice.reset();
        Bus::Instance().UnplugAll();
    }

    Simulator::Instrument_ptr mInstrument;
    USBDevice_ptr mDevice;
};

TEST_F(OlderSystem, AbortClearsTheStallOfEachInPipeAtItsOwnEndpoint)
{
    ASSERT_FALSE(USBDevice_MacOSX::IsOsNewerThan1048());
    // Pipe 1: a stalled flash read, then a good one.
    mInstrument->FailTransfer(1, FaultKind::Stall, TransferFilterType::Pipe(1));
    ByteVector request {0, 0, 0, 0, 64, 0, 0, 0};
    mDevice->DeviceIo(kReadFlash, 0, 0, 0, request);
    ByteVector data(64);
    EXPECT_THROW(mDevice->Read(1, data, {0, 1000}), VeskException);
    mDevice->Abort(1);
    mDevice->DeviceIo(kReadFlash, 0, 0, 0, request);
    mDevice->Read(1, data, {0, 1000});
    const ByteVector image = mInstrument->GetFlashImage();
    EXPECT_EQ(data, ByteVector(image.begin(), image.begin() + 64));

    // Pipe 3: a stalled event read, then an event.
    mInstrument->FailTransfer(1, FaultKind::Stall, TransferFilterType::Pipe(3));
    ByteVector event(8);
    EXPECT_THROW(mDevice->Read(3, event, {}), VeskException);
    mDevice->Abort(3);
    mInstrument->InjectEvent(1, 0);
    mDevice->Read(3, event, {});
    EXPECT_EQ(event, (ByteVector {1, 0, 0, 0, 0, 0, 0, 0}));
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
