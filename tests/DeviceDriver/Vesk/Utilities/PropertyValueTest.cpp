/*
 * Exercises typed reads and writes of Properties entries, checking the converted values, the error
 * numbers and messages, and what a refused call leaves behind. Each test gets a fresh pair of
 * sets: entries are mostly added to set and used through handler, which is built on set's address
 * and finds them by lookup. Where the types differ, the value travels through its text form, so a
 * failed conversion surfaces as boost::bad_lexical_cast. Other refusals arrive as VeskException,
 * which FailureOf turns into plain data to compare.
 */
#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"

#include <gtest/gtest.h>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <clocale>
#include <functional>
#include <locale>
#include <memory>
#include <string>
#include <vector>

// Entries, their typed access and their text forms.

namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration {
namespace {

struct Failure {
    int32_t number = 0;
    std::string message;
};

// Returns 0 and an empty message, besides recording a failure, when nothing is thrown. Exceptions
// of other types, boost::bad_lexical_cast among them, are not caught here and reach the test.
Failure FailureOf(const std::function<void()>& xOperation)
{
    try {
        xOperation();
    } catch (const VeskException& error) {
        return {error.GetErrorNumber(), error.what()};
    }
    ADD_FAILURE() << "no VeskException";
    return {};
}

class PropertyValue : public ::testing::Test {
protected:
    Properties set {nullptr, "Values"};
    // Declared after set because it is given set's address: members are built in this order and
    // destroyed in reverse.
    Properties handler {&set, "Handler"};
};

struct TextFormCase {
    const char* name;
    // A function rather than a value, because the entry's type is a template argument and differs
    // from row to row.
    std::function<void(Properties&)> add;
    const char* text;
};

// A third shows the precision, 16 digits for a double and 7 for a float, while 0.1 must stay short
// and not become 0.10000000000000001.
TEST_F(PropertyValue, ValuesAreWrittenAsTextWithTheirTypesPrecision)
{
    const TextFormCase cases[] = {
        {"double tenth", [](Properties& s) { s.AddProperty<double>("V", 0.1, false); }, "0.1"},
        {"double third", [](Properties& s) { s.AddProperty<double>("V", 1.0 / 3.0, false); },
            "0.3333333333333333"},
        {"double large", [](Properties& s) { s.AddProperty<double>("V", 1e20, false); }, "1e+20"},
        {"double whole", [](Properties& s) { s.AddProperty<double>("V", 1234567.0, false); }, "1234567"},
        {"float tenth", [](Properties& s) { s.AddProperty<float>("V", 0.1F, false); }, "0.1"},
        {"float third", [](Properties& s) { s.AddProperty<float>("V", 1.0F / 3.0F, false); }, "0.3333333"},
        {"bool true", [](Properties& s) { s.AddProperty<bool>("V", true, false); }, "1"},
        {"bool false", [](Properties& s) { s.AddProperty<bool>("V", false, false); }, "0"},
        {"long", [](Properties& s) { s.AddProperty<int32_t>("V", -2147483647 - 1, false); }, "-2147483648"},
        {"unsigned long", [](Properties& s) { s.AddProperty<uint32_t>("V", 4294967295U, false); },
            "4294967295"},
        {"short", [](Properties& s) { s.AddProperty<int16_t>("V", -32768, false); }, "-32768"},
        {"unsigned short", [](Properties& s) { s.AddProperty<uint16_t>("V", 65535, false); }, "65535"},
        {"text", [](Properties& s) { s.AddProperty<std::string>("V", " 4 2 ", false); }, " 4 2 "},
        {"dynamic long",
            [](Properties& s) {
                // The last argument here switches caching of the getter's result, whereas in
                // AddProperty it makes the entry read-only.
                s.AddDynamicProperty<int32_t>(
                    "V", [] { return 42; }, {}, false);
            },
            "42"},
    };
    for (const auto& c : cases) {
        // Adding "V" again replaces the entry of the row before, type included.
        c.add(set);
        EXPECT_EQ(handler.GetValue<std::string>("V"), c.text) << c.name;
    }
}

TEST_F(PropertyValue, TextIsReadOnlyWhenItConvertsWhole)
{
    set.AddProperty<std::string>("Text", "42", false);
    EXPECT_EQ(set.GetValue<int32_t>("Text"), 42);
    EXPECT_EQ(set.GetValue<double>("Text"), 42.0);
    EXPECT_EQ(set.GetValue<uint64_t>("Text"), 42U);

    // "1e3" is refused although its value is whole: an integer takes no exponent, blank or
    // fraction.
    for (const char* text : {" 42", "42 ", "4.2", "", "42x", "1e3"}) {
        set.AddProperty<std::string>("Text", text, false);
        EXPECT_THROW(set.GetValue<int32_t>("Text"), boost::bad_lexical_cast) << '"' << text << '"';
    }
    for (const char* text : {"yes", "no", "true", "1 ", "2"}) {
        set.AddProperty<std::string>("Text", text, false);
        EXPECT_THROW(set.GetValue<bool>("Text"), boost::bad_lexical_cast) << '"' << text << '"';
    }
    // boost::lexical_cast by itself would accept "nan", so this refusal needs a check of its own.
    for (const char* text : {"0.5 ", "0,5", "nan"}) {
        set.AddProperty<std::string>("Text", text, false);
        EXPECT_THROW(set.GetValue<double>("Text"), boost::bad_lexical_cast) << '"' << text << '"';
    }
    set.AddProperty<std::string>("Text", "70000", false);
    EXPECT_THROW(set.GetValue<uint16_t>("Text"), boost::bad_lexical_cast) << "out of range";
    set.AddProperty<std::string>("Text", "-1", false);
    EXPECT_EQ(set.GetValue<int16_t>("Text"), -1);
    // boost::lexical_cast by itself reads "-1" into an unsigned type by negating, which gives
    // 65535 here. The sign has to be refused separately.
    EXPECT_THROW(set.GetValue<uint16_t>("Text"), boost::bad_lexical_cast) << "no wrap round to the maximum";
    EXPECT_THROW(set.GetValue<uint32_t>("Text"), boost::bad_lexical_cast);
    EXPECT_THROW(set.GetValue<uint64_t>("Text"), boost::bad_lexical_cast);
}

TEST_F(PropertyValue, NumbersAreReadAcrossTypesThroughText)
{
    set.AddProperty<uint32_t>("TickDuration", 2800, true);
    set.AddProperty<uint16_t>("SaturationLimit", 65000, true);
    EXPECT_EQ(handler.GetValue<double>("TickDuration"), 2800.0);
    EXPECT_EQ(handler.GetValue<uint64_t>("TickDuration"), 2800U);
    // 65000 lies above the int16_t maximum of 32767, so a detour through a signed 16-bit value
    // would show up as -536.
    EXPECT_EQ(handler.GetValue<int32_t>("SaturationLimit"), 65000);
    EXPECT_EQ(handler.GetValue<uint32_t>("SaturationLimit"), 65000U);

    // A double read back at full precision is the same double.
    set.AddProperty<double>("IntegrationTime", 1.0 / 3.0, false);
    // The text is "0.3333333333333333", whose nearest float is 1.0F / 3.0F. The seven digits used
    // for a float entry, "0.3333333", would give the float below it.
    EXPECT_EQ(handler.GetValue<float>("IntegrationTime"), 1.0F / 3.0F);
}

TEST_F(PropertyValue, WritesOfAnotherTypeGoThroughTheEntrysText)
{
    set.AddProperty<uint16_t>("MeasurementLedHoldTemperatureDuty", 7, false);
    // The int becomes "0" and is then parsed as uint16_t; the entry keeps its own type.
    handler.SetValue<int>("MeasurementLedHoldTemperatureDuty", 0);
    EXPECT_EQ(set.GetValue<uint16_t>("MeasurementLedHoldTemperatureDuty"), 0);

    set.AddProperty<bool>("MeasurementIsLampOn", false, false);
    handler.SetValue<std::string>("MeasurementIsLampOn", "1");
    EXPECT_TRUE(set.GetValue<bool>("MeasurementIsLampOn"));
    EXPECT_THROW(handler.SetValue<std::string>("MeasurementIsLampOn", "yes"), boost::bad_lexical_cast);
    // The conversion fails before anything is stored, so the earlier true remains.
    EXPECT_TRUE(set.GetValue<bool>("MeasurementIsLampOn"));

    set.AddProperty<double>("IntegrationTime", 0, false);
    // A literal is an array of char and the variable below is a pointer; both have to be taken as
    // text.
    handler.SetValue("IntegrationTime", "12.5");
    EXPECT_EQ(set.GetValue<double>("IntegrationTime"), 12.5);
    const char* text = "0.25";
    handler.SetValue("IntegrationTime", text);
    EXPECT_EQ(set.GetValue<double>("IntegrationTime"), 0.25);
}

TEST_F(PropertyValue, ByteEntryReadsOneCharacterAsItsCodeAndHasNoTextToShow)
{
    set.AddProperty<unsigned char>("ADCType", 0, false);
    set.SetValue<std::string>("ADCType", "5");
    // The character '5' is stored as its code 53, not as the number 5. For the same reason "55" is
    // refused below: it is two characters.
    EXPECT_EQ(set.GetValue<unsigned char>("ADCType"), 53);
    EXPECT_THROW(set.SetValue<std::string>("ADCType", "55"), boost::bad_lexical_cast);
    EXPECT_EQ(FailureOf([&] { set.GetValue<std::string>("ADCType"); }).number, 0x10004);
}

TEST_F(PropertyValue, VectorsMatricesAndRecordsHaveNoTextButKeepTheirValues)
{
    CalibrationMatrix matrix
        = boost::numeric::ublas::zero_matrix<double>(kSensorPixelCount, kSpectralBandCount);
    // One element that is not zero tells the stored matrix from a fresh one.
    matrix(127, 35) = 0.25;
    set.AddProperty<CalibrationMatrix>("ReflectanceMatrix", matrix, true);
    auto records = std::make_shared<std::vector<RawSampleDataType>>(3);
    set.AddProperty<RawSamples_ptr>("BrightRawSamples", records, false);
    set.AddProperty<std::vector<std::vector<float>>>("ChartCorrelationReferenceLineInt", {{1.F, 2.F}}, false);

    EXPECT_EQ(handler.GetValue<CalibrationMatrix>("ReflectanceMatrix")(127, 35), 0.25);
    // Compares the pointers, not the contents: the entry hands out the same vector that was added.
    EXPECT_EQ(handler.GetValue<RawSamples_ptr>("BrightRawSamples"), records) << "the records are shared";

    const Failure noText = FailureOf([&] { handler.GetValue<std::string>("ReflectanceMatrix"); });
    EXPECT_EQ(noText.number, 0x10004);
    EXPECT_EQ(noText.message, "Wrong type for TemplateBaseProperty<>");
    EXPECT_EQ(FailureOf([&] { handler.GetValue<std::string>("ChartCorrelationReferenceLineInt"); }).number,
        0x10004);
    // This entry is writable, so the error comes from the type: no text converts to it, whatever
    // the text says.
    EXPECT_EQ(FailureOf([&] { handler.SetValue("BrightRawSamples", "x"); }).number, 0x10004);
    EXPECT_EQ(
        FailureOf([&] { handler.SetValue<std::vector<float>>("BrightRawSamples", {}); }).number, 0x10004);
    EXPECT_EQ(FailureOf([&] { handler.GetValue<SpectrumVector>("ReflectanceMatrix"); }).number, 0x10004);
}

// The value is converted before the read-only flag is looked at: "301" converts and yields
// 0x10001, while "soon" already fails as boost::bad_lexical_cast.
TEST_F(PropertyValue, ReadOnlyEntryRefusesWritesAfterConversionButItsOwnerMayReplaceIt)
{
    set.AddProperty<int32_t>("CalibrationLifeTime", 300, true);
    // Writing the value the entry already holds is refused too.
    EXPECT_EQ(FailureOf([&] { handler.SetValue<int32_t>("CalibrationLifeTime", 300); }).message,
        "Property is read only and may not be altered");
    EXPECT_EQ(
        FailureOf([&] { handler.SetValue<std::string>("CalibrationLifeTime", "301"); }).number, 0x10001);
    EXPECT_THROW(handler.SetValue<std::string>("CalibrationLifeTime", "soon"), boost::bad_lexical_cast);
    EXPECT_EQ(set.GetValue<int32_t>("CalibrationLifeTime"), 300);

    // Adding the key again replaces value, type and flag together, so the int32_t 900 written next
    // is kept as the text "900".
    set.AddProperty<std::string>("CalibrationLifeTime", "600", false);
    handler.SetValue<int32_t>("CalibrationLifeTime", 900);
    EXPECT_EQ(set.GetValue<std::string>("CalibrationLifeTime"), "900");
}

TEST_F(PropertyValue, MissingOrEmptyKeyIsAnErrorAndCreatesNothing)
{
    // The entry is really stored, yet GetValue and SetValue treat an empty key as missing; only
    // FindProperty reaches it.
    set.AddProperty<std::string>("", "empty key", false);
    const Failure getEmpty = FailureOf([&] { set.GetValue<std::string>(""); });
    EXPECT_EQ(getEmpty.number, 0x10002);
    EXPECT_EQ(getEmpty.message, "Property \"\" does not exist in Properties::GetValue()");
    EXPECT_EQ(FailureOf([&] { set.SetValue<std::string>("", "x"); }).message,
        "Property \"\" does not exist in Properties::SetValue()");
    EXPECT_EQ(set.FindProperty("")->type(), typeid(std::string)) << "the empty key is still a key";

    // The key looks like a boost::format placeholder and must appear in the message unchanged.
    const Failure get = FailureOf([&] { handler.GetValue<double>("Nowhere %1%"); });
    EXPECT_EQ(get.number, 0x10002);
    EXPECT_EQ(get.message, "Property \"Nowhere %1%\" does not exist in Properties::GetValue()");
    const Failure setMissing = FailureOf([&] { handler.SetValue<double>("Nowhere", 1.0); });
    EXPECT_EQ(setMissing.number, 0x10002);
    EXPECT_EQ(setMissing.message, "Property \"Nowhere\" does not exist in Properties::SetValue()");
    EXPECT_FALSE(handler.HasProperty("Nowhere"));
}

TEST_F(PropertyValue, WriteReachesTheEntryTheLookupFinds)
{
    const auto global = Properties::GetGlobalProperties();
    global->AddProperty<std::string>("ValueTest.Global", "before", false);
    handler.SetValue<std::string>("ValueTest.Global", "after");
    EXPECT_EQ(global->GetValue<std::string>("ValueTest.Global"), "after");
    // With the global set disabled, handler could find the key only in an entry made by its own
    // write.
    Properties::SetEnabled(global.get(), false);
    EXPECT_FALSE(handler.HasProperty("ValueTest.Global")) << "the write created an entry of its own";
    // The global set is shared by the whole process, so it must not stay disabled for other tests.
    Properties::SetEnabled(global.get(), true);
}

TEST_F(PropertyValue, DynamicEntryWithoutGetterServesWhatWasLastWritten)
{
    std::vector<std::string> received;
    set.AddDynamicProperty<std::string>(
        "Reset", {}, [&](const std::string& xValue) { received.push_back(xValue); }, true);
    // Without a getter there is nothing to serve until the first write fills the cache.
    EXPECT_EQ(FailureOf([&] { set.GetValue<std::string>("Reset"); }).message,
        "Value of dynamic property wasn't set");
    handler.SetValue("Reset", "Zenta");
    // Converted to "2" before the setter runs, so the setter sees the entry's own type.
    handler.SetValue<int32_t>("Reset", 2);
    EXPECT_EQ(set.GetValue<std::string>("Reset"), "2");
    EXPECT_EQ(received, (std::vector<std::string> {"Zenta", "2"}));

    // Set on the entry itself skips the text conversion, so the boost::any must hold exactly a
    // std::string.
    EXPECT_THROW(set.FindProperty("Reset")->Set(boost::any(2)), boost::bad_any_cast);
}

TEST_F(PropertyValue, CachedGetterRunsOnceAndWritesReplaceItsValue)
{
    int getterCalls = 0;
    // The first run yields 10 and a second would yield 20, so the value read tells how often the
    // getter ran.
    set.AddDynamicProperty<int32_t>(
        "Cached", [&] { return ++getterCalls * 10; }, [](const int32_t&) {}, true);
    EXPECT_EQ(set.GetValue<int32_t>("Cached"), 10);
    EXPECT_EQ(set.GetValue<int32_t>("Cached"), 10);
    set.SetValue<int32_t>("Cached", 7);
    EXPECT_EQ(set.GetValue<int32_t>("Cached"), 7);
    EXPECT_EQ(getterCalls, 1);

    set.AddDynamicProperty<int32_t>(
        "Uncached", [&] { return ++getterCalls; }, {}, false);
    set.GetValue<int32_t>("Uncached");
    set.GetValue<int32_t>("Uncached");
    // One call from the cached entry plus one for each of the two uncached reads.
    EXPECT_EQ(getterCalls, 3);
    // An entry without a setter answers a write like a read-only one.
    EXPECT_EQ(FailureOf([&] { set.SetValue<int32_t>("Uncached", 1); }).number, 0x10001);
}

TEST_F(PropertyValue, FailingSetterOrGetterKeepsTheCacheAsItWas)
{
    bool fail = false;
    set.AddDynamicProperty<int32_t>(
        "Guarded", {},
        [&](const int32_t&) {
            if (fail)
                throw std::runtime_error("refused");
        },
        true);
    set.SetValue<int32_t>("Guarded", 1);
    fail = true;
    // The setter runs before the cache is updated; in the other order, the refused 2 would be read
    // back.
    EXPECT_THROW(set.SetValue<int32_t>("Guarded", 2), std::runtime_error);
    EXPECT_EQ(set.GetValue<int32_t>("Guarded"), 1);

    int attempts = 0;
    set.AddDynamicProperty<int32_t>(
        "Flaky",
        [&]() -> int32_t {
            if (++attempts == 1)
                throw std::runtime_error("not yet");
            return 5;
        },
        {}, true);
    // A throwing getter caches nothing, so the next read calls it again and gets 5.
    EXPECT_THROW(set.GetValue<int32_t>("Flaky"), std::runtime_error);
    EXPECT_EQ(set.GetValue<int32_t>("Flaky"), 5);
}

TEST_F(PropertyValue, GetterMayDestroyTheSetThatHoldsItsEntry)
{
    // Built on set like handler, so handler finds this entry through the set they share.
    auto owner = std::make_unique<Properties>(&set, "Owner");
    owner->AddDynamicProperty<std::string>(
        "SelfDestruct",
        [&] {
            // Destroys the set while its entry's getter is still running. The read must keep the
            // entry alive until the getter returns, or the function object would vanish beneath
            // the call.
            owner.reset();
            return std::string("still here");
        },
        {}, false);
    EXPECT_EQ(handler.GetValue<std::string>("SelfDestruct"), "still here");
    EXPECT_EQ(owner, nullptr);
    EXPECT_FALSE(handler.HasProperty("SelfDestruct"));
}

// A host that uses a decimal comma and digit grouping.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits: a stream using this locale writes 1234567.5 as 1.234.567,5.
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(PropertyValue, HostLocaleChangesNoTextForm)
{
    // A locale built from a facet has no name, so installing it leaves the C locale alone; that
    // one is set separately below. The locale owns the facet and deletes it.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    // Copied at once, because later setlocale calls may overwrite the returned buffer.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // Takes the first of these that is installed. With none, the C locale stays as it was and only
    // the C++ locale is tested.
    for (const char* name : {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name) != nullptr)
            break;

    set.AddProperty<double>("Double", 1234567.5, false);
    set.AddProperty<float>("Float", 0.5F, false);
    set.AddProperty<int32_t>("Long", 1234567, false);
    // Results are only collected here and compared after both locales are restored.
    const std::string doubleText = set.GetValue<std::string>("Double");
    const std::string floatText = set.GetValue<std::string>("Float");
    const std::string longText = set.GetValue<std::string>("Long");
    set.SetValue("Double", "0.25");
    const double parsed = set.GetValue<double>("Double");
    bool commaRefused = false;
    try {
        set.SetValue("Double", "0,75");
    } catch (const boost::bad_lexical_cast&) {
        commaRefused = true;
    }

    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previous);
    EXPECT_EQ(doubleText, "1234567.5");
    EXPECT_EQ(floatText, "0.5");
    EXPECT_EQ(longText, "1234567");
    EXPECT_EQ(parsed, 0.25);
    EXPECT_TRUE(commaRefused);
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration
