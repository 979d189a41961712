// A low-level interface on a scripted instrument that holds a layout-6 calibration block with the
// instrument's own chip id, the firmware replies of version 1.31, and user data with supplier and OEM
// entries.
#pragma once

#include "DeviceDriver/Vesk/src/LowLevel/LowLevelInterface.h"

#include "tests/DeviceDriver/Vesk/LowLevel/CalibrationBlock.h"
#include "tests/DeviceDriver/Vesk/LowLevel/FakeInstrument.h"
#include "tests/DeviceDriver/Vesk/LowLevel/FlashImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Ostrel::DeviceDriver::Vesk::LowLevel::Testing {

inline const ByteVector kChipId {0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xA2};
constexpr uint32_t kFlashBytes = 64 * 1024;

class LowLevelFixture : public ::testing::Test {
protected:
    LowLevelFixture()
        : instrument(std::make_shared<FakeInstrument>())
    {
        instrument->SetReply(0x8a, kChipId);
        instrument->SetReply(0x85, {'F', 'W', ' ', '1', '.', '3', '1'});
        SetFirmware(1, 31);
        instrument->SetReply(0x8f, {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0});
        instrument->SetReply(0x87, {1, 0});
        SetFlash("123456", UserDataArea({{3, {'A', 'c', 'm', 'e', 0, '!'}}, {2, {1, 0, 255}}}));
    }

    void SetFirmware(uint32_t xMajor, uint32_t xMinor)
    {
        instrument->SetReply(0x86, FirmwareReply(256, 256, xMajor, xMinor));
    }

    static ByteVector Block(const std::string& xSerialNumber)
    {
        CalibrationBlock block(6);
        block.SetBytes("SerialNumber", ByteVector(xSerialNumber.begin(), xSerialNumber.end()));
        return block.Bytes();
    }

    void SetFlash(const std::string& xSerialNumber, const ByteVector& xUserData)
    {
        ByteVector flash = FlashWith(kFlashBytes, 8169, xUserData);
        const ByteVector block = Block(xSerialNumber);
        std::copy(block.begin(), block.end(), flash.begin());
        instrument->SetFlash(flash);
    }

    std::unique_ptr<LowLevelInterface> Open()
    {
        return std::make_unique<LowLevelInterface>(std::make_shared<VeskProtocol>(instrument), 0);
    }

    std::unique_ptr<LowLevelInterface> OpenPrepared()
    {
        auto lowLevel = Open();
        lowLevel->PrepareForMeasurement(ByteVector());
        return lowLevel;
    }

    template <typename Call>
    static void ExpectError(Call xCall, int32_t xNumber, const std::string& xMessage = "")
    {
        try {
            xCall();
            FAIL() << "expected " << std::hex << xNumber;
        } catch (const VeskException& exception) {
            EXPECT_EQ(exception.GetErrorNumber(), xNumber) << exception.what();
            if (!xMessage.empty()) {
                EXPECT_EQ(exception.what(), xMessage);
            }
        }
    }

    std::shared_ptr<FakeInstrument> instrument;
};

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel::Testing
