/*
 * Feeds CalculatorNonReflectance dark records taken at two integration times, then bright records,
 * and checks the spectra, dark model, errors and published properties that come out. The fixture
 * owns the property set on which the calculators are built, and some tests change its entries
 * while a calculator is in use to switch its behaviour. Results are asked for after both setters
 * have run, because the dark line is evaluated at the bright integration time. The failure tests
 * first load good data, or none, and then check which error comes first and that a refused call
 * leaves earlier data in place.
 */
#include "DeviceDriver/Vesk/src/HighLevel/CalculatorNonReflectance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/DeviceDriver/Vesk/HighLevel/CalculatorTestSupport.h"
#include "tests/DeviceDriver/Vesk/HighLevel/SensorModel.h"

// Emission and ambient light from raw records: checked against a forward model of the instrument
// whose dark signal grows with the integration time and whose dark pixels drift, and against small
// cases worked out by hand.

namespace Ostrel::DeviceDriver::Vesk::HighLevel {
namespace {

using Testing::BandArray;
using Testing::ExpectVeskError;
using Testing::MakeRecord;
using Testing::MakeSamples;
using Testing::PixelArray;
using Testing::SensorModel;

constexpr double kTime1 = 200.0;
constexpr double kTime2 = 600.0;
// NaN compares false with everything, so a time check written as "less than or equal to zero"
// would let it through; the cases below demand that it is refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class NonReflectance : public ::testing::Test {
protected:
    // The scales 1, 1.7 and 40 keep the three references far apart, so a calculator that picked
    // the wrong one would miss the half percent tolerance by a wide margin.
    NonReflectance()
    {
        instrument.AddProperty<std::vector<float>>("LinearizationLowGain", model.Coefficients(), true);
        instrument.AddProperty<CalibrationMatrix>("EmissionMatrix", model.PixelToBandMatrix(), true);
        instrument.AddProperty<StraylightMatrix>("StrayLightMatrix", model.StrayLightCorrection(), true);
        instrument.AddProperty<std::string>("CalibrateAmbientOnRobot", "no", false);
        AddReference("EmissionReference", 1.0f);
        AddReference("WindowReference", 1.7f);
        AddReference("AmbientReference", 40.0f);
    }

    void AddReference(const std::string& xKey, float xScale)
    {
        std::vector<float> reference;
        // Before scaling, the values run from 0.004 in band 0 to 0.0075 in band 35. None is zero,
        // which LightRecords needs because it divides by them.
        for (std::size_t j = 0; j < kSpectralBandCount; ++j)
            reference.push_back(xScale * (0.004f + 0.0001f * static_cast<float>(j)));
        instrument.AddProperty<std::vector<float>>(xKey, reference, true);
    }

    /// The model's dark signal after xTime ms: it grows by up to 0.2 counts a millisecond.
    PixelArray DarkAt(double xTime, double xDrift = 0.0) const
    {
        PixelArray dark = model.DarkLevels(xDrift);
        // Pixel 4 gains 0.2 counts a millisecond, so 40 counts by 200 ms and 80 by 400 ms, while
        // pixel 0 gains nothing. The growth is linear in time, so a line through two times can
        // follow it exactly.
        for (std::size_t k = 0; k < kSensorPixelCount; ++k)
            dark[k] += 0.05 * static_cast<double>(k % 5) * xTime;
        return dark;
    }

    RawSamples_ptr DarkRecords(double xTime) const
    {
        return MakeSamples(
            {SensorModel::DarkRecord(DarkAt(xTime), 0, 2000), SensorModel::DarkRecord(DarkAt(xTime), 1, 2000),
                SensorModel::DarkRecord(DarkAt(xTime), 2, 2000)});
    }

    /// Records of the light xLight seen for xTime ms through an instrument whose stored reference
    /// xKey is the inverse of its responsivity, with the dark pixels xDrift counts above calibration.
    RawSamples_ptr LightRecords(const BandArray& xLight, const std::string& xKey, double xTime, double xDrift,
        std::size_t xCount) const
    {
        // Runs the calibration backwards: dividing by the reference undoes its multiplication, and
        // the time in seconds turns a rate into counts. A light of 40 with a reference of 0.004
        // seen for 400 ms gives 40 / 0.004 * 0.4 = 4000 counts.
        const auto reference = instrument.GetValue<std::vector<float>>(xKey);
        BandArray counts {};
        for (std::size_t j = 0; j < kSpectralBandCount; ++j)
            counts[j] = xLight[j] / static_cast<double>(reference[j]) * xTime / 1000.0;
        std::vector<RawSampleDataType> records(xCount, model.Record(counts, DarkAt(xTime, xDrift), 2000));
        return MakeSamples(records);
    }

    SensorModel model;
    // Calculators take the address of this set. They are locals of the test bodies, so they end
    // before the fixture does.
    Calculator::Properties instrument {nullptr, "LowLevelInterface"};
};

// One record with the same value in its pixels, so that means and dark lines can be worked out by
// hand for a single number.
RawSamples_ptr Uniform(uint16_t xValue)
{
    return MakeSamples({MakeRecord([&](std::size_t) { return xValue; })});
}

TEST_F(NonReflectance, KnownLightComesBackWithinHalfAPercentThroughEachReference)
{
    // The bright time lies between the two dark times, so the dark signal at 400 ms has to be
    // interpolated. The bright records also sit 3 counts higher, which the calculator can learn
    // only from the dark pixel levels, 313 against 310.
    constexpr double kDarkPixelLevel = 310.0;
    constexpr double kDrift = 3.0;
    constexpr double kBrightTime = 400.0;
    struct Case {
        const char* key;
        double peak;
    };
    // Peak over reference scale is 40, about 35 and 37.5, so the three cases put similar counts on
    // the sensor although their light levels differ widely.
    for (const Case c : {Case {"EmissionReference", 40.0}, Case {"WindowReference", 60.0},
             Case {"AmbientReference", 1500.0}}) {
        BandArray light {};
        // The sine keeps the light between about 0.1 and 1 times the peak. It never reaches zero,
        // where the relative tolerance below would shrink to nothing.
        for (std::size_t j = 0; j < kSpectralBandCount; ++j)
            light[j] = c.peak * (0.55 + 0.45 * std::sin(static_cast<double>(j) / 6.0));
        CalculatorNonReflectance calculator(&instrument);
        calculator.SetDarkSamples(DarkRecords(kTime1), kTime1, DarkRecords(kTime2), kTime2, kDarkPixelLevel);
        calculator.SetBrightSamples(
            LightRecords(light, c.key, kBrightTime, kDrift, 3), kBrightTime, kDarkPixelLevel + kDrift);
        const auto spectra = calculator.GetSpectras(c.key);
        ASSERT_EQ(spectra.size(), 3u);
        for (const auto& spectrum : spectra) {
            const std::vector<float> values = spectrum.GetValues();
            for (std::size_t j = 0; j < kSpectralBandCount; ++j)
                EXPECT_NEAR(values[j], light[j], 0.005 * light[j]) << c.key << " band " << j;
        }
    }
}

TEST_F(NonReflectance, DarkModelIsTheLineThroughTheMeansOfTheTwoTimes)
{
    CalculatorNonReflectance calculator(&instrument);
    // The first set averages to 100 at 250 ms and the second is 150 at 500 ms, a rise of 50 counts
    // in 250 ms. At the bright time of 1000 ms the line gives 0.2 * 1000 + 50 = 250.
    const RawSamples_ptr first = MakeSamples(
        {MakeRecord([](std::size_t) { return 90; }), MakeRecord([](std::size_t) { return 110; })});
    calculator.SetDarkSamples(first, 250.0, Uniform(150), 500.0, 0.0);
    calculator.SetBrightSamples(Uniform(0), 1000.0, 0.0);
    const RawVector dark = calculator.GetDarkModel();
    for (std::size_t k = 0; k < kSensorPixelCount; ++k)
        EXPECT_DOUBLE_EQ(dark(k), 250.0); // slope 0.2, offset 50
}

TEST_F(NonReflectance, EqualTimesNeedTheRobotFlagExactly)
{
    CalculatorNonReflectance calculator(&instrument);
    calculator.SetDarkSamples(Uniform(100), 250.0, Uniform(150), 500.0, 0.0);
    calculator.SetBrightSamples(Uniform(0), 1000.0, 0.0);
    // The flag is changed after the calculator was built, so it has to be read when SetDarkSamples
    // runs. Near misses in case or with a trailing space count as "no", and the refused call
    // leaves the earlier line, 250 at 1000 ms, in force.
    for (const char* flag : {"no", "Yes", "yes "}) {
        instrument.AddProperty<std::string>("CalibrateAmbientOnRobot", flag, false);
        ExpectVeskError([&] { calculator.SetDarkSamples(Uniform(7), 300.0, Uniform(9), 300.0, 0.0); }, 0x2004,
            "Integration time 1 and 2 must not be equal");
        EXPECT_DOUBLE_EQ(calculator.GetDarkModel()(0), 250.0) << flag;
    }
    instrument.AddProperty<std::string>("CalibrateAmbientOnRobot", "yes", false);
    // With equal times no slope can be computed. The flag then makes the second set the dark
    // signal at whatever bright time: 9, not the first set's 7 or the mean of 8.
    calculator.SetDarkSamples(Uniform(7), 300.0, Uniform(9), 300.0, 0.0);
    for (double time : {1.0, 300.0, 5000.0}) {
        calculator.SetBrightSamples(Uniform(0), time, 0.0);
        EXPECT_EQ(calculator.GetDarkModel()(0), 9.0) << time;
    }
}

TEST_F(NonReflectance, DarkInputsAreCheckedInOrderAndAFailureKeepsTheModel)
{
    CalculatorNonReflectance calculator(&instrument);
    calculator.SetDarkSamples(Uniform(100), 250.0, Uniform(150), 500.0, 0.0);
    calculator.SetBrightSamples(Uniform(0), 1000.0, 0.0);
    const RawSamples_ptr none;
    const RawSamples_ptr empty = MakeSamples({});
    const RawSamples_ptr some = Uniform(1);
    struct Case {
        RawSamples_ptr first;
        double time1;
        RawSamples_ptr second;
        double time2;
        const char* message;
    };
    // Most rows hold more than one bad input, and the message shows which check wins. Both sample
    // sets are checked before either time: the third row has a zero first time, yet reports the
    // second null pointer.
    const Case cases[] = {
        {none, 0.0, empty, 0.0, "No dark samples: null pointer 1"},
        {empty, 1.0, none, 2.0, "No dark samples: empty vector 1"},
        {some, 0.0, none, 2.0, "No dark samples: null pointer 2"},
        {some, 1.0, empty, 2.0, "No dark samples: empty vector 2"},
        {some, 0.0, some, -1.0, "Integration time 1 must be > 0"},
        {some, kNaN, some, 2.0, "Integration time 1 must be > 0"},
        {some, 1.0, some, -1.0, "Integration time 2 must be > 0"},
        {some, 1.0, some, kNaN, "Integration time 2 must be > 0"},
    };
    for (const Case& c : cases) {
        // rfind with position 0 matches only at the start of the message, which makes it a prefix
        // test: missing records carry 0x2001 and bad times 0x2004.
        const int32_t number = std::string(c.message).rfind("No dark", 0) == 0 ? 0x2001 : 0x2004;
        ExpectVeskError(
            [&] { calculator.SetDarkSamples(c.first, c.time1, c.second, c.time2, 5.0); }, number, c.message);
    }
    EXPECT_DOUBLE_EQ(calculator.GetDarkModel()(0), 250.0);
}

TEST_F(NonReflectance, BrightInputsAreCheckedAndAFailureKeepsTheRecords)
{
    instrument.AddProperty<std::vector<float>>("LinearizationLowGain", {0, 0, 1, 0}, true);
    CalculatorNonReflectance calculator(&instrument);
    calculator.SetDarkSamples(Uniform(0), 100.0, Uniform(0), 200.0, 0.0);
    // Two records are stored, while the refused calls bring one or none, so a count of two at the
    // end proves that the stored records were not replaced.
    calculator.SetBrightSamples(
        MakeSamples({MakeRecord([](std::size_t) { return 1; }), MakeRecord([](std::size_t) { return 2; })}),
        500.0, 0.0);
    struct Case {
        RawSamples_ptr records;
        double time;
        int32_t number;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, 0.0, 0x2002, "No bright samples: null pointer"},
        {MakeSamples({}), 0.0, 0x2002, "No bright samples: empty vector"},
        {Uniform(9), 0.0, 0x2004, "Integration time must be > 0"},
        {Uniform(9), -5.0, 0x2004, "Integration time must be > 0"},
        {Uniform(9), kNaN, 0x2004, "Integration time must be > 0"},
    };
    for (const Case& c : cases)
        ExpectVeskError([&] { calculator.SetBrightSamples(c.records, c.time, 1.0); }, c.number, c.message);
    EXPECT_EQ(calculator.GetSpectras("EmissionReference").size(), 2u);
}

TEST_F(NonReflectance, WorkedCaseDoublesThePixelAtFiveHundredMillisecondsAndDriftLowersIt)
{
    // These coefficients have to pass the counts through unchanged, as the exact results below
    // depend on it.
    instrument.AddProperty<std::vector<float>>("LinearizationLowGain", {0, 0, 1, 0}, true);
    CalibrationMatrix diagonal(kSensorPixelCount, kSpectralBandCount);
    // Only the diagonal is written afterwards, so the other entries have to be zero first. Pixel j
    // then feeds band j alone, with no stray light between bands.
    diagonal.clear();
    StraylightMatrix identity(kSpectralBandCount, kSpectralBandCount);
    identity.clear();
    for (std::size_t j = 0; j < kSpectralBandCount; ++j) {
        diagonal(j, j) = 1.0;
        identity(j, j) = 1.0;
    }
    instrument.AddProperty<CalibrationMatrix>("EmissionMatrix", diagonal, true);
    instrument.AddProperty<StraylightMatrix>("StrayLightMatrix", identity, true);
    instrument.AddProperty<std::vector<float>>("EmissionReference", std::vector<float>(36, 1.0f), true);

    CalculatorNonReflectance calculator(&instrument);
    calculator.SetDarkSamples(Uniform(0), 100.0, Uniform(0), 200.0, 20.0);
    const RawSamples_ptr records = MakeSamples({MakeRecord([](std::size_t k) { return 10 + 3 * k; }),
        MakeRecord([](std::size_t k) { return 1000 - k; })});
    // The dark samples are zero and the reference is 1, which leaves the scaling to one second,
    // 1000 / 500 = 2, and the drift. A word of 10 gives 20 without drift and 2 * (10 - 3) = 14
    // with a drift of 3.
    for (double drift : {0.0, 3.0}) {
        calculator.SetBrightSamples(records, 500.0, 20.0 + drift);
        const auto spectra = calculator.GetSpectras("EmissionReference");
        ASSERT_EQ(spectra.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const std::vector<float> values = spectra[i].GetValues();
            for (std::size_t j = 0; j < kSpectralBandCount; ++j) {
                const double word = (*records)[i].GetWord(RawSampleDataType::kFirstPixelWord + j);
                // Exact equality is fair here, since whole numbers of this size, doubled, have no
                // rounding in a float.
                EXPECT_EQ(values[j], static_cast<float>(2.0 * (word - drift)))
                    << "record " << i << " band " << j;
            }
        }
    }
}

TEST_F(NonReflectance, RawValuesArePublishedOnlyForExactlyYes)
{
    CalculatorNonReflectance calculator(&instrument);
    calculator.SetDarkSamples(Uniform(100), 250.0, Uniform(150), 500.0, 11.0);
    const RawSamples_ptr records = Uniform(2000);
    calculator.SetBrightSamples(records, 1000.0, 12.5);
    // The node is fetched before anything is published and must show later additions, so it is a
    // live view and not a snapshot.
    auto node = calculator.GetProperties();
    for (const char* value : {"", "yes "}) {
        // The empty entry stands for a property that was never added; its absence must count as
        // off.
        if (*value != '\0')
            instrument.AddProperty<std::string>("GetRawValuesAsProperties", value, false);
        calculator.GetSpectras("AmbientReference");
        for (const char* key :
            {"DarkRawSamples", "BrightRawSamples", "DarkPixelValueDark", "DarkPixelValueBright"})
            EXPECT_FALSE(node->HasProperty(key)) << key << " for '" << value << "'";
    }
    instrument.AddProperty<std::string>("GetRawValuesAsProperties", "yes", false);
    calculator.GetSpectras("AmbientReference");
    // What is published as dark is the line evaluated at the bright time, not the records handed
    // in. The bright entry is the same pointer that was passed to SetBrightSamples.
    EXPECT_EQ(node->GetValue<RawVector>("DarkRawSamples")(0), 250.0);
    EXPECT_EQ(node->GetValue<RawSamples_ptr>("BrightRawSamples"), records);
    EXPECT_EQ(node->GetValue<double>("DarkPixelValueDark"), 11.0);
    EXPECT_EQ(node->GetValue<double>("DarkPixelValueBright"), 12.5);
}

TEST_F(NonReflectance, SpectraNeedRecordsADarkModelAndAFullReference)
{
    // Works through the preconditions of GetSpectras one at a time: bright records are asked for
    // first, then the dark model, then the reference.
    CalculatorNonReflectance calculator(&instrument);
    ExpectVeskError(
        [&] { calculator.GetSpectras("EmissionReference"); }, 0x2002, "No bright samples: null pointer");
    calculator.SetBrightSamples(Uniform(500), 100.0, 0.0);
    ExpectVeskError(
        [&] { calculator.GetSpectras("EmissionReference"); }, 0x2001, "No dark samples: empty vector");
    ExpectVeskError([&] { calculator.GetDarkModel(); }, 0x2001);

    calculator.SetDarkSamples(Uniform(100), 250.0, Uniform(150), 500.0, 0.0);
    // Publishing is switched on so that the last check means something: a call that fails on its
    // reference must not have published its records.
    instrument.AddProperty<std::string>("GetRawValuesAsProperties", "yes", false);
    ExpectVeskError([&] { calculator.GetSpectras("NoSuchReference"); }, 0x10002);
    instrument.AddProperty<std::vector<float>>("ShortReference", std::vector<float>(20, 1.0f), true);
    ExpectVeskError([&] { calculator.GetSpectras("ShortReference"); }, 0x2003,
        "Calibration value \"ShortReference\" holds 20 values, 36 needed");
    EXPECT_FALSE(calculator.GetProperties()->HasProperty("BrightRawSamples"));
}

TEST_F(NonReflectance, SwitchingOffTouchesOnlyTheOwnSet)
{
    instrument.AddProperty<std::string>("GetRawValuesAsProperties", "yes", false);
    CalculatorNonReflectance calculator(&instrument);
    calculator.SetDarkSamples(Uniform(100), 250.0, Uniform(150), 500.0, 0.0);
    calculator.SetBrightSamples(Uniform(500), 100.0, 0.0);
    calculator.GetSpectras("EmissionReference");
    const auto ownSetState = [] {
        const std::string dump = Calculator::Properties::DumpToString();
        const auto at = dump.find("CalculatorNonReflectance: ");
        // The searched text is 26 characters long, and the 8 after it hold "disabled" or "enabled"
        // with one trailing character. Without the npos test, npos + 26 would wrap to 25 and
        // return an unrelated piece of the dump.
        return at == std::string::npos ? std::string() : dump.substr(at + 26, 8);
    };
    EXPECT_EQ(ownSetState(), "enabled ");
    calculator.SetActive(false);
    EXPECT_EQ(ownSetState(), "disabled");
    // What the "Calculator" node published stays visible to the group.
    EXPECT_TRUE(instrument.HasProperty("DarkPixelValueDark"));
    calculator.SetActive(true);
    EXPECT_EQ(ownSetState(), "enabled ");
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
