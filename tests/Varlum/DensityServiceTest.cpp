#include "Varlum/DensityService.h"

#include "Varlum/VarlumException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace Ostrel::Varlum {
namespace {

int Band(int xWavelength)
{
    return (xWavelength - 380) / 10;
}

HvSpectrum Flat(float xValue)
{
    return HvSpectrum(std::vector<float>(HvSpectrum::kNumberOfValues, xValue));
}

// Reflects little red light, as a cyan ink does.
HvSpectrum Cyan()
{
    std::vector<float> values(HvSpectrum::kNumberOfValues, 0.8f);
    for (int wavelength = 580; wavelength <= 730; wavelength += 10)
        values.at(Band(wavelength)) = 0.05f;
    return HvSpectrum(values);
}

HvMeasureConditions Conditions(const std::string& xWhiteBase, const std::string& xMode)
{
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition("Colorimetric.WhiteBase", xWhiteBase);
    conditions.SetMeasureCondition("Colorimetric.DensityFilterMode", xMode);
    return conditions;
}

// The message of the VarlumException that xCall throws, or "" when it throws none.
template <typename Call> std::string FailureOf(Call xCall)
{
    try {
        xCall();
    } catch (const VarlumException& exception) {
        return exception.what();
    }
    return "";
}

const std::vector<std::string> kModes = {"Black", "Cyan", "Magenta", "Yellow", "Max", "Auto"};

TEST(DensityServiceTest, RelativeDensitiesWithoutAPaperWhiteAreRefusedAndAbsoluteOnesComputed)
{
    // The paper white, once set, stays for the process: look at the state before it in a new one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool right = DensityService::GetDensity(Flat(0.5f), Conditions("Absolute", "Cyan")) > 0.3f;
            for (const std::string whiteBase : {"Paper", "Automatic"}) {
                for (const std::string& mode : kModes) {
                    const HvMeasureConditions conditions = Conditions(whiteBase, mode);
                    right = right
                        && FailureOf([&] { DensityService::GetDensity(Flat(0.5f), conditions); })
                            == "Missing WhiteReference"
                        && FailureOf([&] { DensityService::GetDensityFilterName(Flat(0.5f), conditions); })
                            == "Missing WhiteReference";
                }
            }
            std::exit(right ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(DensityServiceTest, EachModeReadsItsChannelTheDarkestBandOrTheAutomaticChoice)
{
    const HvSpectrum cyan = Cyan();
    const float red = DensityService::GetDensity(cyan, Conditions("Absolute", "Cyan"));
    EXPECT_NEAR(red, -std::log10(0.05f), 1e-5f);
    EXPECT_NEAR(
        DensityService::GetDensity(cyan, Conditions("Absolute", "Magenta")), -std::log10(0.8f), 1e-5f);
    EXPECT_EQ(DensityService::GetDensity(cyan, Conditions("Absolute", "Auto")), red);
    EXPECT_NEAR(DensityService::GetDensity(cyan, Conditions("Absolute", "Max")), -std::log10(0.05f), 1e-5f);

    for (const std::string mode : {"Black", "Cyan", "Magenta", "Yellow"})
        EXPECT_EQ(DensityService::GetDensityFilterName(cyan, Conditions("Absolute", mode)), mode);
    EXPECT_EQ(DensityService::GetDensityFilterName(cyan, Conditions("Absolute", "Auto")), "Cyan");
    EXPECT_EQ(DensityService::GetDensityFilterName(cyan, Conditions("Absolute", "Max")), "Cyan");
    EXPECT_EQ(DensityService::GetDensityFilterName(Flat(0.5f), Conditions("Absolute", "Auto")), "Black");
}

TEST(DensityServiceTest, DensitiesResolvedOnTheFailureMarkerAreReportedAsFailures)
{
    const std::string failed = "Calculation of Density failed";
    // Visual 11.99 and the colour channels' 9.99 of a black spectrum.
    for (const std::string& mode : kModes) {
        EXPECT_EQ(
            FailureOf([&] { DensityService::GetDensity(Flat(0.0f), Conditions("Absolute", mode)); }), failed)
            << mode;
        EXPECT_EQ(FailureOf([&] {
            DensityService::GetDensityFilterName(Flat(0.0f), Conditions("Absolute", mode));
        }),
            failed)
            << mode;
    }

    // A paper white without light: set, but not valid.
    DensityService::SetPaperWhite(Flat(0.0f));
    for (const std::string& mode : kModes)
        EXPECT_EQ(
            FailureOf([&] { DensityService::GetDensity(Flat(0.5f), Conditions("Paper", mode)); }), failed)
            << mode;

    // A sample without red light against a paper with it: cyan would be 9.99 less the paper's density.
    DensityService::SetPaperWhite(Flat(0.9f));
    std::vector<float> darkRed(HvSpectrum::kNumberOfValues, 0.45f);
    for (int wavelength = 580; wavelength <= 730; wavelength += 10)
        darkRed.at(Band(wavelength)) = 0.0f;
    for (const std::string mode : {"Cyan", "Auto"})
        EXPECT_EQ(
            FailureOf([&] { DensityService::GetDensity(HvSpectrum(darkRed), Conditions("Paper", mode)); }),
            failed)
            << mode;
    EXPECT_NEAR(DensityService::GetDensity(HvSpectrum(darkRed), Conditions("Paper", "Magenta")),
        -std::log10(0.5f), 1e-5f);

    // A paper without red light: cyan would be a density less 9.99.
    std::vector<float> noRed(HvSpectrum::kNumberOfValues, 0.9f);
    for (int wavelength = 580; wavelength <= 730; wavelength += 10)
        noRed.at(Band(wavelength)) = 0.0f;
    DensityService::SetPaperWhite(HvSpectrum(noRed));
    EXPECT_EQ(
        FailureOf([&] { DensityService::GetDensity(Flat(0.45f), Conditions("Paper", "Cyan")); }), failed);
    EXPECT_NEAR(
        DensityService::GetDensity(Flat(0.45f), Conditions("Paper", "Yellow")), -std::log10(0.5f), 1e-5f);
}

TEST(DensityServiceTest, DensitiesResolvedOnValuesThatAreNotFiniteAreReportedAsFailures)
{
    const float infinity = std::numeric_limits<float>::infinity();
    std::vector<float> infiniteRed(HvSpectrum::kNumberOfValues, 0.5f);
    infiniteRed.at(Band(620)) = infinity;
    struct Case {
        std::string name;
        HvSpectrum sample;
        std::string whiteBase;
        // Each mode's outcome: the failure, or "" for a density.
        std::vector<std::string> outcomes;
    };
    const std::string failed = "Calculation of Density failed";
    // In kModes' order: Black, Cyan, Magenta, Yellow, Max, Auto.
    const std::vector<Case> cases = {
        // The visual and cyan sums are infinite, which would read as minus infinity; the other sums
        // weigh the infinity by 0 and are not numbers. The darkest band is still there to read.
        {"infinite red", HvSpectrum(infiniteRed), "Absolute", {failed, failed, failed, failed, "", failed}},
        // No band is below the darkest band's start value: the maximum would be that start value.
        {"no number", Flat(std::numeric_limits<float>::quiet_NaN()), "Absolute",
            {failed, failed, failed, failed, failed, failed}},
        {"infinite", Flat(infinity), "Absolute", {failed, failed, failed, failed, failed, failed}},
        // Against a paper with infinite red, cyan would be infinite.
        {"paper with infinite red", Flat(0.5f), "Paper", {failed, failed, failed, failed, failed, failed}},
    };
    DensityService::SetPaperWhite(HvSpectrum(infiniteRed));
    for (const Case& c : cases) {
        for (std::size_t mode = 0; mode < kModes.size(); ++mode)
            EXPECT_EQ(FailureOf([&] {
                EXPECT_TRUE(std::isfinite(
                    DensityService::GetDensity(c.sample, Conditions(c.whiteBase, kModes[mode]))));
            }),
                c.outcomes[mode])
                << c.name << " " << kModes[mode];
    }
}

TEST(DensityServiceTest, ANewPaperWhiteReplacesTheOldOne)
{
    DensityService::SetPaperWhite(Flat(0.2f));
    DensityService::SetPaperWhite(Flat(0.5f));
    for (const std::string whiteBase : {"Paper", "Automatic"}) {
        EXPECT_EQ(DensityService::GetDensity(Flat(0.5f), Conditions(whiteBase, "Black")), 0.0f);
        EXPECT_NEAR(DensityService::GetDensity(Flat(0.05f), Conditions(whiteBase, "Max")), 1.0f, 1e-6f);
    }
}

TEST(DensityServiceTest, AFailureCarriesTheServiceLocationAtRaiseAndWrapper)
{
    try {
        DensityService::GetDensity(Flat(0.0f), Conditions("Absolute", "Cyan"));
        FAIL() << "no exception";
    } catch (const VarlumException& exception) {
        const std::list<std::string>& locations = exception.GetLocations();
        ASSERT_EQ(locations.size(), 2u);
        for (const std::string& location : locations)
            EXPECT_EQ(location.rfind("Ostrel::Varlum::DensityService::GetDensity(): ", 0), 0u) << location;
    }
}

} // namespace
} // namespace Ostrel::Varlum
