/*
 * Checks the observer and illuminant tables against known spot values, the daylight spectra
 * computed from a temperature, and who owns the values. VarlumFilter returns StandardFilter
 * objects by value, each with a start, end and step in nm and a bare array of floats, which Count
 * and ValueAt turn into an entry count and a lookup by wavelength. Under builds conditions from
 * text and Lamp builds an illumination from a number, so both ways to one table can be compared.
 * Refusals are checked by exception type and exact text, except for the missing user spectrum,
 * where the type is enough.
 */
#include "Varlum/Internals/StandardFilter.h"

#include <gtest/gtest.h>

#include <string>

#include "Utilities/Exceptions/Exceptions.h"
#include "Varlum/HvMeasureConditions.h"
#include "Varlum/Internals/HvIllumination.h"
#include "Varlum/Internals/VarlumFilter.h"
#include "Varlum/VarlumException.h"

namespace Ostrel::Varlum::Internals {
namespace {

int Count(const StandardFilter& xFilter)
{
    // Both ends are grid points, hence the + 1: 380 to 780 nm in steps of 5 gives 400 / 5 + 1 =
    // 81. The step must not be 0.
    return (xFilter.GetEnd() - xFilter.GetStart()) / xFilter.GetStep() + 1;
}

float ValueAt(const StandardFilter& xFilter, int xWavelength)
{
    // At 560 nm a table from 300 in steps of 5 is read at index 52, one in steps of 1 at index
    // 260. There is no range check, and a wavelength between grid points falls to the lower one,
    // so callers pass points on the grid.
    return xFilter.GetValues()[(xWavelength - xFilter.GetStart()) / xFilter.GetStep()];
}

HvMeasureConditions Under(const std::string& xIllumination)
{
    HvMeasureConditions conditions;
    // The value may carry a parameter after the name, as in "Dxx, Temperature:6500", which is how
    // the daylight tests hand over their temperature.
    conditions.SetMeasureCondition("Colorimetric.Illumination", xIllumination);
    return conditions;
}

HvIllumination Lamp(uint8_t xNumber)
{
    HvIllumination lamp(HvIlluminationTYPE::F);
    // Numbers without a lamp have to pass here without an exception, because the test of
    // unsupported illuminations builds Lamp(0) and Lamp(255) outside its failure check.
    lamp.SetFNumber(xNumber);
    return lamp;
}

// EXPECT_THROW would check the type alone; this also compares the message. An exception of another
// type is not caught here and fails the whole test. The return type must stay void, because FAIL()
// expands to a return without a value.
template <typename Call> void ExpectVarlumFailure(Call&& xCall, const std::string& xMessage)
{
    try {
        xCall();
        FAIL() << "expected VarlumException " << xMessage;
    } catch (const VarlumException& e) {
        EXPECT_EQ(e.what(), xMessage);
    }
}

TEST(StandardFilterTest, ObserverTablesHaveTheirGridsAndPublishedSpotValues)
{
    // The end is held per row because the component 2 tables stop early, at 650 nm for two degrees
    // and 560 nm for ten.
    struct Case {
        HvObserverTYPE observer;
        uint16_t component;
        int end;
        int spotWavelength;
        float spotValue;
    };
    // Component 1 is read at its peak of 1.0, at 555 or 557 nm. Component 2 is read at its last
    // entry, index 650 - 360 = 290 or 560 - 360 = 200, so a wrong end or start shows up as well.
    const Case cases[] = {
        {HvObserverTYPE::TwoDegree, 0, 830, 600, 1.0622f},
        {HvObserverTYPE::TwoDegree, 1, 830, 555, 1.0f},
        {HvObserverTYPE::TwoDegree, 2, 650, 650, 0.0f},
        {HvObserverTYPE::TenDegree, 0, 830, 600, 1.12399f},
        {HvObserverTYPE::TenDegree, 1, 830, 557, 1.0f},
        {HvObserverTYPE::TenDegree, 2, 560, 560, 0.0f},
    };
    for (const Case& c : cases) {
        // The checks below do not name their row, so the trace adds observer and component to a
        // failure message.
        SCOPED_TRACE(testing::Message()
            << "observer " << static_cast<int>(c.observer) << " component " << c.component);
        const StandardFilter table = VarlumFilter::GetObserverFilter(c.observer, c.component);
        EXPECT_EQ(table.GetStart(), 360);
        EXPECT_EQ(table.GetEnd(), c.end);
        EXPECT_EQ(table.GetStep(), 1);
        EXPECT_FLOAT_EQ(ValueAt(table, c.spotWavelength), c.spotValue);
    }
    ExpectVarlumFailure(
        [] { VarlumFilter::GetObserverFilter(HvObserverTYPE::Undefined, 1); }, "Unsupported Observer type");
}

TEST(StandardFilterTest, IlluminantTablesHaveTheirGridsAndPublishedSpotValues)
{
    struct Case {
        std::string illumination;
        int start;
        int end;
        int step;
        int spotWavelength;
        float spotValue;
    };
    // The spots mix first, inner and last entries, so a shifted start or a wrong step reads a
    // different value. Not all tables are scaled to 100 at 560 nm: B has 102.8 there and C has
    // 105.3.
    const Case cases[] = {
        {"A", 300, 830, 1, 300, 0.930483f},
        {"A", 300, 830, 1, 560, 100.0f},
        {"B", 320, 770, 5, 560, 102.8f},
        {"C", 300, 780, 5, 315, 0.0f},
        {"C", 300, 780, 5, 560, 105.3f},
        {"D50", 300, 830, 5, 560, 100.0f},
        {"D55", 300, 830, 5, 560, 100.0f},
        {"D65", 300, 830, 1, 300, 0.0341f},
        {"D65", 300, 830, 1, 560, 100.0f},
        {"D65", 300, 830, 1, 830, 60.3125f},
        {"D75", 300, 830, 5, 560, 100.0f},
        {"F2", 380, 780, 5, 380, 1.18f},
        {"F7", 380, 780, 5, 380, 2.56f},
        {"F11", 380, 780, 5, 380, 0.91f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.illumination);
        // Going through the condition text tests the reading of the name along with the table. The
        // temporary conditions live until the end of this statement, which covers the call.
        const StandardFilter table = VarlumFilter::GetIlluFilter(Under(c.illumination).GetIllumination());
        EXPECT_EQ(table.GetStart(), c.start);
        EXPECT_EQ(table.GetEnd(), c.end);
        EXPECT_EQ(table.GetStep(), c.step);
        EXPECT_FLOAT_EQ(ValueAt(table, c.spotWavelength), c.spotValue);
    }
    // Entry n - 1 belongs to lamp n, so F2, F7 and F11 repeat the 1.18, 2.56 and 0.91 of the named
    // rows above.
    const float firstValues[]
        = {1.87f, 1.18f, 0.82f, 0.57f, 1.87f, 1.05f, 2.56f, 1.21f, 0.90f, 1.11f, 0.91f, 0.96f};
    for (uint8_t n = 1; n <= 12; ++n) {
        const StandardFilter lamp = VarlumFilter::GetIlluFilter(Lamp(n));
        EXPECT_EQ(Count(lamp), 81);
        // The cast makes the message show a number; a uint8_t would be streamed as a character.
        EXPECT_FLOAT_EQ(lamp.GetValues()[0], firstValues[n - 1]) << "F" << int(n);
    }
    // S0 and S1 are the parts from which daylight is mixed. S0 is 100 and S1 is 0 at 560 nm, so
    // the weight of S1 does not move the value there. The count is (830 - 300) / 5 + 1 = 107.
    const StandardFilter s0 = VarlumFilter::GetIlluFilter(HvIllumination(HvIlluminationTYPE::DaylightS0));
    const StandardFilter s1 = VarlumFilter::GetIlluFilter(HvIllumination(HvIlluminationTYPE::DaylightS1));
    EXPECT_EQ(Count(s0), 107);
    EXPECT_FLOAT_EQ(ValueAt(s0, 560), 100.0f);
    EXPECT_FLOAT_EQ(ValueAt(s1, 560), 0.0f);
}

TEST(StandardFilterTest, NamedLampsEqualTheirNumberedRows)
{
    const std::pair<std::string, uint8_t> named[] = {{"F2", 2}, {"F7", 7}, {"F11", 11}};
    for (const auto& [name, number] : named) {
        const StandardFilter byName = VarlumFilter::GetIlluFilter(Under(name).GetIllumination());
        const StandardFilter byNumber = VarlumFilter::GetIlluFilter(Lamp(number));
        // Both sides should come from the same stored row, so the floats are compared exactly.
        // ASSERT ends the test at the first difference rather than reporting up to 81 of them.
        for (int i = 0; i < Count(byName); ++i)
            ASSERT_EQ(byName.GetValues()[i], byNumber.GetValues()[i]) << name << " index " << i;
    }
}

TEST(StandardFilterTest, IlluminationsWithoutATableAreUnsupported)
{
    // Dxx and Userdefined get their values from the setters of StandardFilter, not from a table.
    // Lamp numbers 0 and 13 lie just outside the valid 1 to 12, and 255 is the largest a uint8_t
    // can hold.
    const HvIllumination none[]
        = {HvIllumination(HvIlluminationTYPE::Dxx), HvIllumination(HvIlluminationTYPE::Userdefined),
            HvIllumination(HvIlluminationTYPE::Emission), HvIllumination(HvIlluminationTYPE::Undefined),
            HvIllumination(static_cast<HvIlluminationTYPE>(17)), Lamp(0), Lamp(13), Lamp(255)};
    for (const HvIllumination& illumination : none)
        ExpectVarlumFailure(
            [&] { VarlumFilter::GetIlluFilter(illumination); }, "Unsupported Illumination type");
}

TEST(StandardFilterTest, DaylightAt6500KelvinMatchesTheD65Table)
{
    StandardFilter daylight;
    // Fills a default-constructed filter, so grid and values both have to come from this call.
    daylight.SetDxxIllumination(Under("Dxx, Temperature:6500"));
    EXPECT_EQ(daylight.GetStart(), 300);
    EXPECT_EQ(daylight.GetEnd(), 830);
    EXPECT_EQ(daylight.GetStep(), 5);
    // M1 = -0.295 and M2 = -0.689 give these published values.
    EXPECT_NEAR(ValueAt(daylight, 300), 0.0341f, 1e-4);
    EXPECT_NEAR(ValueAt(daylight, 380), 49.9755f, 1e-4);
    // Exact, unlike its neighbours: the spectrum is scaled to 100 at this wavelength and the
    // weighted parts add nothing.
    EXPECT_EQ(ValueAt(daylight, 560), 100.0f);
    EXPECT_NEAR(ValueAt(daylight, 830), 60.3125f, 1e-4);

    // The D65 table has steps of 1 nm and the computed daylight steps of 5, so the two are matched
    // by wavelength; equal indexes would mean different wavelengths.
    const StandardFilter d65 = VarlumFilter::GetIlluFilter(HvIllumination(HvIlluminationTYPE::D65));
    for (int wavelength = 300; wavelength <= 830; wavelength += 5)
        EXPECT_NEAR(ValueAt(daylight, wavelength), ValueAt(d65, wavelength), 0.001) << wavelength << " nm";
}

TEST(StandardFilterTest, DaylightAt5000And7500KelvinMatchesTheD50AndD75Tables)
{
    const std::pair<std::string, std::string> cases[]
        = {{"Dxx, Temperature:5000", "D50"}, {"Dxx, Temperature:7500", "D75"}};
    for (const auto& [temperature, name] : cases) {
        StandardFilter daylight;
        daylight.SetDxxIllumination(Under(temperature));
        const StandardFilter table = VarlumFilter::GetIlluFilter(Under(name).GetIllumination());
        // The loop below compares by index, which needs equal counts, so a mismatch has to stop
        // the test here.
        ASSERT_EQ(Count(daylight), Count(table));
        for (int i = 0; i < Count(table); ++i)
            // The tables round to two decimals; single precision adds a little to a half of the last one.
            EXPECT_NEAR(daylight.GetValues()[i], table.GetValues()[i], 0.00501) << name << " index " << i;
    }
}

TEST(StandardFilterTest, DaylightThatIsNoLightIsUnsupportedAndChangesNothing)
{
    // No positive temperature, and temperatures at which the formula gives negative power (S0, S1, S2
    // weighted by M1 and M2 fall below 0 from 1414 K down; at 1000 K, M1 = -8.297 and M2 = -36.501).
    for (const std::string temperature : {"0", "65535", "32768", "1", "1000", "1414"}) {
        // Starting from the D65 table makes a half-done change visible: its step is 1, while
        // computed daylight has 5. Read as signed 16-bit numbers, 65535 is -1 and 32768 is -32768,
        // which puts them with the temperatures that are not positive.
        StandardFilter filter = VarlumFilter::GetIlluFilter(HvIllumination(HvIlluminationTYPE::D65));
        ExpectVarlumFailure([&] { filter.SetDxxIllumination(Under("Dxx, Temperature:" + temperature)); },
            "Unsupported Illumination type");
        EXPECT_EQ(filter.GetStep(), 1) << temperature;
        EXPECT_EQ(ValueAt(filter, 560), 100.0f) << temperature;
    }
    // From 1415 K up every band has power (the least, 0.718 at 300 nm, with M1 = 33.906, M2 = 56.441).
    StandardFilter lowest;
    // One kelvin above the last refused temperature, so the two halves of this test pin the limit
    // exactly.
    lowest.SetDxxIllumination(Under("Dxx, Temperature:1415"));
    EXPECT_NEAR(ValueAt(lowest, 300), 0.718f, 1e-3f);
}

TEST(StandardFilterTest, UserIlluminationWithoutASpectrumFailsAndLeavesNoValues)
{
    StandardFilter filter = VarlumFilter::GetIlluFilter(HvIllumination(HvIlluminationTYPE::A));
    EXPECT_THROW(
        filter.SetUserIllumination(Under("Userdefined")), Utilities::Exceptions::NullPointerException);
    // This differs from a refused daylight temperature, which keeps the old table: here the values
    // of illuminant A are gone after the exception, and the pointer is null rather than dangling.
    EXPECT_EQ(filter.GetValues(), nullptr);
}

TEST(StandardFilterTest, CopiesAreDeepAndIndependent)
{
    // Held on the heap so that the test can destroy it while the copies live on.
    auto original = std::make_unique<StandardFilter>(
        VarlumFilter::GetIlluFilter(HvIllumination(HvIlluminationTYPE::B)));
    const StandardFilter copy(*original);
    StandardFilter assigned;
    assigned = *original;
    // Self-assignment must keep the values. An operator that freed its array before copying would
    // read freed memory here.
    assigned = static_cast<const StandardFilter&>(assigned);
    EXPECT_NE(copy.GetValues(), original->GetValues());
    // From here on, a copy that merely shared the array would point at freed memory.
    original.reset();
    // The cast gives both list entries the same type; without it one is a pointer to const and the
    // other is not, and the loop would not compile.
    for (const StandardFilter* filter : {&copy, static_cast<const StandardFilter*>(&assigned)}) {
        EXPECT_EQ(filter->GetStart(), 320);
        EXPECT_EQ(filter->GetEnd(), 770);
        EXPECT_FLOAT_EQ(ValueAt(*filter, 560), 102.8f);
    }
    // The braces matter: with parentheses this line would declare a function. A filter without
    // values has to be copied without reading through its null pointer.
    const StandardFilter emptyCopy {StandardFilter()};
    EXPECT_EQ(emptyCopy.GetValues(), nullptr);
}

} // namespace
} // namespace Ostrel::Varlum::Internals
