// The transport's log lines, as the test logging library beside this program receives them.
#include "DeviceDriver/Vesk/src/LowLevel/MacOSX/USBDevice_MacOSX.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Simulator/Bus.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "tests/Utilities/Fixtures/TestLoggingJournal.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <regex>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {
namespace {

using Simulator::Bus;

constexpr int32_t kVendorId = 0x0971;
constexpr int32_t kProductId = 0x2007;
// Texts keeps only lines of this category, so messages that other code logs cannot shift the
// indices the tests rely on.
const std::string kCategory = "Vesk.LowLevel.USBDevice";

// Each test starts with one instrument plugged in and opened as index 0, and with an empty
// journal. What Texts returns was therefore logged by the test's own calls.
class TransportLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tests::UseConnector();
        // The first Loggable loads the library; only then can it be found.
        mDevice = USBDevice::Create(kVendorId, kProductId);
        // RTLD_NOLOAD gives a handle only if the library is already in the process. The test thus
        // reads the journal of the copy in use, and gets null instead of loading the library
        // itself.
        void* library = dlopen(ZENTA_TRANSPORT_LOGGING, RTLD_NOW | RTLD_NOLOAD);
        // A failed ASSERT leaves SetUp at once, and gtest then skips the test body, so a null
        // mJournal is not used there.
        ASSERT_NE(library, nullptr) << "the test logging library was not loaded";
        const auto find = reinterpret_cast<TestLoggingJournalFunction>(dlsym(library, "TestLogging_Journal"));
        ASSERT_NE(find, nullptr);
        mJournal = find();
        mInstrument = Bus::Instance().Plug();
        mDevice->Open(0);
        // Creating and opening the device can log too. Dropping those lines makes index 0 the
        // first line of the test.
        Clear();
    }

    void TearDown() override
    {
        // The device is destroyed while its instrument is still on the bus, so closing it is not
        // also a test of a lost instrument.
        mDevice.reset();
        Bus::Instance().UnplugAll();
    }

    void Clear()
    {
        const std::lock_guard lock(mJournal->mutex);
        mJournal->lines.clear();
    }

    /// The texts of the transport's category at xLevel, in order.
    std::vector<std::string> Texts(int32_t xLevel) const
    {
        // The lines are copied under the journal's mutex, so a caller can index the result after
        // the lock is gone.
        const std::lock_guard lock(mJournal->mutex);
        std::vector<std::string> texts;
        for (const TestLoggingLine& line : mJournal->lines)
            if (line.category == kCategory && line.level == xLevel)
                texts.push_back(line.text);
        return texts;
    }

    USBDevice_ptr mDevice;
    Simulator::Instrument_ptr mInstrument;
    TestLoggingJournal* mJournal = nullptr;
};

TEST_F(TransportLog, ARequestIsNamedAndShowsTheBytesOfItsDirection)
{
    // For direction 0 the data is the payload sent; for direction 1 only its size counts, as the
    // buffer for the answer.
    struct Case {
        int16_t request;
        char direction;
        ByteVector data;
        std::string line;
    };
    // A payload going out appears in the request line itself. For direction 1 that line has just
    // the length, since no bytes have arrived yet. The chip id request must stay last, because the
    // check after the loop reads the journal it leaves.
    const Case cases[] = {
        {0x81, 0, {0, 0, 0, 0, 0, 0x10, 0, 0},
            "ControlRequest 'ReadFlash' (0x81 '0x00 00 00 00 00 10 00 00', 8)"},
        {0x8E, 0, {}, "ControlRequest 'SimulateEvent' (0x8E, 0)"},
        {0x92, 1, ByteVector(4), "ControlRequest 'unknwonCommand' (0x92, 4)"},
        {0x8A, 1, ByteVector(8), "ControlRequest 'GetChipID' (0x8A, 8)"},
    };
    // Each case is copied because DeviceIo writes the answer into the data, and the array is
    // const.
    for (Case c : cases) {
        SCOPED_TRACE(c.line);
        Clear();
        try {
            mDevice->DeviceIo(c.request, 0, 0, c.direction, c.data);
        } catch (const VeskException&) {
            // Only the lines matter here.
        }
        const std::vector<std::string> texts = Texts(1);
        // A second line is required even for a request that throws: the outcome is logged either
        // way.
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[0], c.line);
    }
    // The answer of a device-to-host request is shown on the second line, whole.
    const ByteVector chipId = mInstrument->GetChipId();
    char expected[64];
    std::snprintf(expected, sizeof expected, "\terr: no error - '0x%02X %02X %02X %02X %02X %02X %02X %02X'",
        chipId[0], chipId[1], chipId[2], chipId[3], chipId[4], chipId[5], chipId[6], chipId[7]);
    EXPECT_EQ(Texts(1)[1], expected);
}

TEST_F(TransportLog, AReadLogsItsLengthOutcomeAndBytes)
{
    // The payload asks for 4 bytes from address 0. It is sent before Clear, so only the lines of
    // the read remain.
    ByteVector request {0, 0, 0, 0, 4, 0, 0, 0};
    mDevice->DeviceIo(0x81, 0, 0, 0, request);
    Clear();
    ByteVector data(4);
    mDevice->Read(1, data, {1000, 5000});
    EXPECT_EQ(Texts(1),
        (std::vector<std::string> {
            "Start read 4 bytes on pipe 1...", "\terr: no error - 4 bytes read with timeout 1000/5000"}));
    const ByteVector image = mInstrument->GetFlashImage();
    char dump[32];
    std::snprintf(dump, sizeof dump, "%02X %02X %02X %02X ", image[0], image[1], image[2], image[3]);
    // The raw bytes go to level 0, apart from the level 1 messages, each as two hex digits and a
    // blank: 12 characters for 4 bytes.
    EXPECT_EQ(Texts(0), std::vector<std::string> {dump});
}

TEST_F(TransportLog, ClosingAbortsAndClearsEachPipeThenSaysSo)
{
    mDevice->Close();
    const std::vector<std::string> texts = Texts(1);
    // Three pipes with two lines each, and the closing line, make 7. Pipe 2, for example, has
    // indices 2 and 3, and the closing line has index 6.
    ASSERT_EQ(texts.size(), 7u);
    for (int pipe = 1; pipe <= 3; ++pipe) {
        EXPECT_EQ(texts[2 * (pipe - 1)], "Abort pipe " + std::to_string(pipe));
        // Only the form of the status is checked, eight upper-case hex digits; its value may vary.
        EXPECT_TRUE(std::regex_match(texts[2 * (pipe - 1) + 1],
            std::regex("ClearPipeStallBothEnds: 0x[0-9A-F]{8} \\(" + std::to_string(pipe) + "\\)")))
            << texts[2 * (pipe - 1) + 1];
    }
    EXPECT_TRUE(std::regex_match(texts[6], std::regex("Device closed: 0x[0-9A-F]{8}"))) << texts[6];
    Clear();
    mDevice->Close();
    EXPECT_TRUE(Texts(1).empty()) << "closing a closed object does nothing";
}

TEST_F(TransportLog, CountingSaysHowManyWereFound)
{
    // The instrument plugged in by SetUp is the one found here. The second count also covers the
    // plural in the message.
    EXPECT_EQ(USBDevice_MacOSX::CountMatchingDevices(kVendorId, kProductId), 1);
    Bus::Instance().Plug();
    EXPECT_EQ(USBDevice_MacOSX::CountMatchingDevices(kVendorId, kProductId), 2);
    EXPECT_EQ(Texts(2),
        (std::vector<std::string> {"Found 1 device with VendorID 0x0971 and ProductID 0x2007",
            "Found 2 devices with VendorID 0x0971 and ProductID 0x2007"}));
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
