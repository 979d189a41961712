// ZENTA_GetOption and ZENTA_SetOption as their frame and routing make them, over a device manager of
// the test's own that has an instrument or not.
#include "DeviceDriver/Vesk/src/SDK/OptionRouting.h"
#include "DeviceDriver/Vesk/src/SDK/ExportedCall.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zenta/Zenta.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Utilities::Configuration::Properties;

// Puts "device:" before the key it is asked for, so a test can tell the device's answer from one
// out of the global property set.
struct FakeDevice {
    std::string GetOption(const char* xKey) const { return std::string("device:") + xKey; }
    ZENTA_ResultType SetOption(const char* xKey, const char* xValue)
    {
        written.push_back(std::string(xKey) + "=" + xValue);
        return ZENTA_NO_ERROR;
    }
    std::vector<std::string> written;
};

// Takes the manager's place as the template argument of OptionRouting. The routing reaches it
// through the type, so what the tests set and count is static and outlives each test; SetUp has to
// reset it.
struct FakeManager {
    static std::shared_ptr<FakeManager> Instance()
    {
        // Counts creations, not calls, so a test can prove that a route made no manager.
        if (!smInstance) {
            smInstance = std::make_shared<FakeManager>();
            ++smCreated;
        }
        return smInstance;
    }
    static void Destroy() { smInstance.reset(); }

    ZENTA_ResultType Connect(bool xPassFailuresOn)
    {
        // The routing has to ask for a connection whose failure is not passed on, since a global
        // key can still be answered without an instrument.
        EXPECT_FALSE(xPassFailuresOn);
        ++smConnects;
        return smInstrument ? ZENTA_NO_ERROR : ZENTA_NOT_CONNECTED;
    }
    std::shared_ptr<FakeDevice> ActiveDevice()
    {
        // 0x3081 is 12417 in decimal, the text that the tests expect in LastErrorNumber.
        if (!smInstrument)
            throw VeskException(0x3081, "No device connected", Here());
        return smDevice;
    }

    static inline std::shared_ptr<FakeManager> smInstance;
    static inline int smCreated = 0;
    static inline int smConnects = 0;
    static inline bool smInstrument = false;
    static inline std::shared_ptr<FakeDevice> smDevice;
};

// The two exported functions as the library writes them.
const char* GetOption(const char* xKey)
{
    // The key is given to the call frame before the routing runs, and a null or empty key is
    // refused there. The tests rely on this to see that no manager is created for such a key.
    return ExportedCall("ZENTA_GetOption", In("xKey", xKey)).RunClearingItself([&] {
        return OptionRouting<FakeManager>::GetOption(xKey);
    });
}

ZENTA_ResultType SetOption(const char* xKey, const char* xValue)
{
    return ExportedCall("ZENTA_SetOption", In("xKey", xKey), In("xValue", xValue)).Run([&] {
        return OptionRouting<FakeManager>::SetOption(xKey, xValue);
    });
}

std::string Global(const std::string& xKey)
{
    // Reads the property set directly instead of through GetOption, because an exported read can
    // itself clear or replace the error being checked.
    return Properties::GetGlobalProperties()->GetValue<std::string>(xKey);
}

std::vector<std::string> ErrorOptions()
{
    return {Global("LastError"), Global("LastErrorText"), Global("LastErrorNumber")};
}

// The handler gets no context argument, so what it read is handed to the test through this global.
const char* gReadInHandler = nullptr;
void ReadingHandler(const char*, ZENTA_ResultType, const char*)
{
    // Makes an exported call while the failed one is still reporting its error, so the two calls
    // are nested.
    gReadInHandler = GetOption("LastErrorText");
}

class OptionRoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeManager::smInstance.reset();
        FakeManager::smCreated = 0;
        FakeManager::smConnects = 0;
        FakeManager::smInstrument = false;
        FakeManager::smDevice = std::make_shared<FakeDevice>();
        // The last argument makes a property read-only: this one can be written through SetOption,
        // while the next refuses a write as an invalid argument.
        Properties::GetGlobalProperties()->AddProperty<std::string>(kGlobalKey, "global", false);
        Properties::GetGlobalProperties()->AddProperty<std::string>(kFixedKey, "fixed", true);
    }
    void TearDown() override
    {
        // The registration belongs to the process, so a handler left in place would also run for
        // the errors of later tests.
        ZENTA_RegisterErrorHandler(nullptr);
        FakeManager::smInstance.reset();
    }

    static constexpr const char* kGlobalKey = "Test.GlobalOption";
    static constexpr const char* kFixedKey = "Test.FixedOption";
};

TEST_F(OptionRoutingTest, MissingKeyOrValueIsRefusedAsInvalidArgument)
{
    struct Case {
        // Gives ZENTA_NO_ERROR when the call was refused as expected. GetOption has no result
        // code, so its refusal shows as empty text.
        std::function<ZENTA_ResultType()> call;
        std::string text;
    };
    const std::vector<Case> cases {
        {[] { return *GetOption(nullptr) == '\0' ? ZENTA_NO_ERROR : ZENTA_OTHER_ERROR; },
            "Exception in ZENTA_GetOption:\nxKey must not be null"},
        {[] { return *GetOption("") == '\0' ? ZENTA_NO_ERROR : ZENTA_OTHER_ERROR; },
            "Exception in ZENTA_GetOption:\nxKey must not be empty"},
        {[] {
             return SetOption(nullptr, "v") == ZENTA_INVALID_ARGUMENT ? ZENTA_NO_ERROR : ZENTA_OTHER_ERROR;
         },
            "Exception in ZENTA_SetOption:\nxKey must not be null"},
        {[] { return SetOption("", "v") == ZENTA_INVALID_ARGUMENT ? ZENTA_NO_ERROR : ZENTA_OTHER_ERROR; },
            "Exception in ZENTA_SetOption:\nxKey must not be empty"},
        {[] {
             return SetOption(kGlobalKey, nullptr) == ZENTA_INVALID_ARGUMENT ? ZENTA_NO_ERROR
                                                                             : ZENTA_OTHER_ERROR;
         },
            "Exception in ZENTA_SetOption:\nxValue must not be null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), ZENTA_NO_ERROR) << c.text;
        // Read after every case, so each refusal must have replaced the text of the one before.
        EXPECT_EQ(ErrorOptions(), (std::vector<std::string> {"13", c.text, "12293"}));
    }
    EXPECT_EQ(FakeManager::smCreated, 0) << "a refused key reaches no manager";
}

TEST_F(OptionRoutingTest, VeryFirstReadOfLastErrorFindsNoErrorStateAndAsksTheDevice)
{
    // CTest runs each test in a process of its own; run with the others, the error state exists.
    if (Properties::GetGlobalProperties()->HasProperty("LastError"))
        GTEST_SKIP() << "not the first exported call of this process";
    // The LastError property does not exist until an exported call has made the error state. This
    // first read is therefore routed like an unknown key and fails for want of a device; the
    // second finds the property and returns the "2" that the first one left.
    EXPECT_STREQ(GetOption("LastError"), "");
    EXPECT_STREQ(GetOption("LastError"), "2");
    EXPECT_STREQ(GetOption("LastErrorNumber"), "12417");
}

TEST_F(OptionRoutingTest, GlobalKeyIsAnsweredByTheDeviceWhenOneConnectsElseByTheGlobalSet)
{
    EXPECT_STREQ(GetOption(kGlobalKey), "global");
    EXPECT_EQ(ErrorOptions(), (std::vector<std::string> {"0", "", "0"})) << "a failed connection is no error";
    // The one routed read made one attempt to connect; ErrorOptions does not go through the
    // routing and adds none.
    EXPECT_EQ(FakeManager::smConnects, 1);

    FakeManager::smInstrument = true;
    EXPECT_STREQ(GetOption(kGlobalKey), "device:Test.GlobalOption");
}

TEST_F(OptionRoutingTest, OtherKeysAlwaysGoToTheDeviceAndFailWithoutOne)
{
    EXPECT_STREQ(GetOption("IntegrationTime"), "");
    EXPECT_EQ(ErrorOptions(),
        (std::vector<std::string> {"2", "Exception in ZENTA_GetOption:\nNo device connected", "12417"}));
    // Keys outside the global set go straight to ActiveDevice, which throws without an instrument,
    // and do not call the manager's Connect first.
    EXPECT_EQ(FakeManager::smConnects, 0);
    EXPECT_EQ(SetOption("IntegrationTime", "20"), ZENTA_NOT_CONNECTED);

    FakeManager::smInstrument = true;
    EXPECT_STREQ(GetOption("IntegrationTime"), "device:IntegrationTime");
    EXPECT_EQ(SetOption("IntegrationTime", ""), ZENTA_NO_ERROR) << "an empty value is passed on";
    // Only the value "All" is handled by the routing itself; Reset with another value reaches the
    // device like any other key.
    EXPECT_EQ(SetOption("Reset", "Zenta"), ZENTA_NO_ERROR);
    EXPECT_EQ(FakeManager::smDevice->written, (std::vector<std::string> {"IntegrationTime=", "Reset=Zenta"}));
}

TEST_F(OptionRoutingTest, ReadingTheErrorOptionsKeepsTheErrorOfTheCallBefore)
{
    ASSERT_EQ(SetOption(kFixedKey, "changed"), ZENTA_INVALID_ARGUMENT) << "read-only";
    // Copied into a string, because the returned pointer refers to text that a later GetOption may
    // replace.
    const std::string text = GetOption("LastErrorText");
    // rfind with position 0 matches only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("Exception in ZENTA_SetOption:\n", 0), 0u) << text;
    EXPECT_EQ(GetOption("LastErrorText"), text);
    EXPECT_STREQ(GetOption("LastErrorNumber"), "65537");
    EXPECT_STREQ(GetOption("LastError"), "13");
    // No instrument is connected, so the global set answers. This successful read of an ordinary
    // key resets the error state, which the three reads before it left alone.
    EXPECT_STREQ(GetOption(kFixedKey), "fixed");
    EXPECT_STREQ(GetOption("LastError"), "0") << "any other read clears";
}

TEST_F(OptionRoutingTest, GlobalKeyIsWrittenToTheGlobalSetWithoutAnInstrument)
{
    EXPECT_EQ(SetOption(kGlobalKey, "new"), ZENTA_NO_ERROR);
    EXPECT_EQ(Global(kGlobalKey), "new");
    // The device object exists even with smInstrument false, so an empty list shows that the write
    // did not go to it.
    EXPECT_TRUE(FakeManager::smDevice->written.empty());
}

TEST_F(OptionRoutingTest, ResetAllDestroysTheManagerWithoutMakingOne)
{
    FakeManager::Instance();
    EXPECT_EQ(SetOption("Reset", "All"), ZENTA_NO_ERROR);
    EXPECT_EQ(FakeManager::smInstance, nullptr);
    EXPECT_EQ(FakeManager::smCreated, 1);
    // With no manager left, a second reset must succeed without calling Instance, which would
    // raise smCreated to 2.
    EXPECT_EQ(SetOption("Reset", "All"), ZENTA_NO_ERROR);
    EXPECT_EQ(FakeManager::smCreated, 1);
}

TEST_F(OptionRoutingTest, KeyThatPointsIntoTheResultTextIsTakenBeforeTheTextIsEmptied)
{
    // The value of this property is itself the name of another key, so the text returned for it
    // can be passed back as a key.
    Properties::GetGlobalProperties()->AddProperty<std::string>("Test.Alias", kGlobalKey, false);
    const char* alias = GetOption("Test.Alias");
    ASSERT_STREQ(alias, kGlobalKey);
    // The key points at the previous result. If that text were emptied before the key was copied,
    // the lookup would see an empty key instead of Test.GlobalOption.
    EXPECT_STREQ(GetOption(alias), "global");
    EXPECT_STREQ(GetOption("LastError"), "0");
}

TEST_F(OptionRoutingTest, FailedReadReturnsEmptyTextWhateverItsHandlersRead)
{
    ZENTA_RegisterErrorHandler(&ReadingHandler);
    gReadInHandler = nullptr;
    // The handler's nested read produces a non-empty result while this call is failing, and the
    // outer call must still return empty text.
    EXPECT_STREQ(GetOption("IntegrationTime"), "");
    ASSERT_NE(gReadInHandler, nullptr);
    // Compared after the outer call has returned, so the text handed to the handler must have
    // outlasted that call's own empty result.
    EXPECT_STREQ(gReadInHandler, "Exception in ZENTA_GetOption:\nNo device connected");
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
