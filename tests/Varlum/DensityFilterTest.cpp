/*
 * Checks the spectral weights that DensityFilter supplies for each density standard.
 * SetDensityStandard loads four filters, one visual and three colour, and GetFilter hands them out
 * by channel number. The tests look at a filter's sum, at the range of its non-zero weights and at
 * single bands, partly against the CIE tables. Since one object holds one standard at a time,
 * filters are read after the standard is set, and comparing two standards takes two objects.
 */
#include "Varlum/Internals/DensityFilter.h"

#include "Varlum/Internals/CieTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel::Varlum::Internals {
namespace {

constexpr std::uint16_t kVisual = 0;
// Named after the light the filter passes. Channel 1 sees red and so yields the cyan density, 2
// the magenta and 3 the yellow.
constexpr std::uint16_t kRed = 1;
constexpr std::uint16_t kGreen = 2;
constexpr std::uint16_t kBlue = 3;

std::uint16_t Band(int xWavelength)
{
    return static_cast<std::uint16_t>((xWavelength - 380) / 10);
}

// The shortest and longest wavelength of a filter's non-zero weights.
std::pair<int, int> Extent(const Filter& xFilter)
{
    // -1 means that no weight was found, so an all-zero filter gives {-1, -1}. For DIN red the
    // first non-zero band is 21 and the last 27, which gives 590 and 650. Zeros between the two
    // ends go unnoticed.
    int first = -1;
    int last = -1;
    for (std::uint16_t band = 0; band < HvSpectrum::kNumberOfValues; ++band) {
        if (xFilter.GetValue(band) != 0.0f) {
            if (first < 0)
                first = 380 + 10 * band;
            last = 380 + 10 * band;
        }
    }
    return {first, last};
}

// Both wavelengths belong to the range, so a filter with a single band has the same value twice.
struct ChannelCase {
    HvDensityStdTYPE standard;
    std::uint16_t channel;
    int firstWavelength;
    int lastWavelength;
};

TEST(DensityFilterTest, ColourChannelsOfEveryBuiltInStandardSumToOneOverTheirPublishedBands)
{
    const std::vector<ChannelCase> cases = {
        {HvDensityStdTYPE::DIN, kRed, 590, 650},
        {HvDensityStdTYPE::DIN, kGreen, 500, 560},
        {HvDensityStdTYPE::DIN, kBlue, 400, 460},
        {HvDensityStdTYPE::DINNB, kRed, 620, 620},
        {HvDensityStdTYPE::DINNB, kGreen, 530, 530},
        {HvDensityStdTYPE::DINNB, kBlue, 430, 430},
        {HvDensityStdTYPE::ANSIA, kRed, 580, 730},
        {HvDensityStdTYPE::ANSIA, kGreen, 480, 610},
        {HvDensityStdTYPE::ANSIA, kBlue, 400, 510},
        {HvDensityStdTYPE::ANSIE, kRed, 540, 730},
        {HvDensityStdTYPE::ANSIE, kGreen, 460, 630},
        {HvDensityStdTYPE::ANSIE, kBlue, 380, 540},
        {HvDensityStdTYPE::ANSII, kRed, 600, 650},
        {HvDensityStdTYPE::ANSII, kGreen, 510, 560},
        {HvDensityStdTYPE::ANSII, kBlue, 400, 460},
        {HvDensityStdTYPE::ANSIT, kRed, 540, 730},
        {HvDensityStdTYPE::ANSIT, kGreen, 460, 630},
        {HvDensityStdTYPE::ANSIT, kBlue, 380, 570},
        {HvDensityStdTYPE::SPI, kRed, 590, 660},
        {HvDensityStdTYPE::SPI, kGreen, 500, 570},
        {HvDensityStdTYPE::SPI, kBlue, 390, 470},
    };
    // One object goes through all the standards, so weights left over from the previous one would
    // show up as a wrong sum or extent.
    DensityFilter filters;
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE("standard " + std::to_string(static_cast<int>(c.standard)) + " channel "
            + std::to_string(c.channel));
        filters.SetDensityStandard(c.standard);
        const Filter& filter = filters.GetFilter(c.channel);
        EXPECT_TRUE(filter.IsValid());
        EXPECT_NEAR(filter.GetSum(), 1.0f, 1.1e-6f);
        EXPECT_EQ(Extent(filter), std::make_pair(c.firstWavelength, c.lastWavelength));
        // Every built-in standard reads the same visual channel.
        EXPECT_EQ(filters.GetFilter(kVisual).GetSum(), 99.9998932f);
        EXPECT_EQ(Extent(filters.GetFilter(kVisual)), std::make_pair(400, 730));
    }
}

// The wavelength must lie on the table's own grid. One between two entries would silently read the
// lower one, and nothing here checks the range.
float At(const CieTables::TableType& xTable, int xWavelength)
{
    return xTable.values[(xWavelength - xTable.start) / xTable.step];
}

// The expected weight is 100 * Y * A / sum, worked out in double. The sum starts at 380 nm, but
// the comparison at 400 nm, because the visual channel has no weight at 380 and 390 nm although
// their small products count towards the sum.
TEST(DensityFilterTest, TheVisualChannelIsTheCieLuminosityUnderIlluminantAScaledToOneHundred)
{
    double sum = 0.0;
    for (int wavelength = 380; wavelength <= 730; wavelength += 10)
        sum += At(CieTables::kObserver2DegreeY, wavelength) * At(CieTables::kIlluminantA, wavelength);
    DensityFilter filters;
    filters.SetDensityStandard(HvDensityStdTYPE::SPI);
    for (int wavelength = 400; wavelength <= 730; wavelength += 10) {
        const double expected = 100.0 * At(CieTables::kObserver2DegreeY, wavelength)
            * At(CieTables::kIlluminantA, wavelength) / sum;
        EXPECT_NEAR(filters.GetFilter(kVisual).GetValue(Band(wavelength)), expected, 1e-3)
            << wavelength << " nm";
    }
}

// These comparisons are exact, so a figure that is rescaled, rounded or moved to a neighbouring
// band makes them fail.
TEST(DensityFilterTest, PublishedFiguresLandInTheirBands)
{
    DensityFilter filters;
    filters.SetDensityStandard(HvDensityStdTYPE::DIN);
    EXPECT_EQ(filters.GetFilter(kRed).GetValue(Band(620)), 0.27027026f);
    EXPECT_EQ(filters.GetFilter(kRed).GetSum(), 1.0f);
    EXPECT_EQ(filters.GetFilter(kVisual).GetValue(Band(570)), 9.457845f);

    filters.SetDensityStandard(HvDensityStdTYPE::DINNB);
    EXPECT_EQ(filters.GetFilter(kGreen).GetValue(Band(530)), 1.0f);
    EXPECT_EQ(filters.GetFilter(kGreen).GetSum(), 1.0f);

    filters.SetDensityStandard(HvDensityStdTYPE::ANSIA);
    // This is the float just below 1: the sum is returned as it accumulates and not tidied to 1.
    // Adding the weights in another order or precision could change it.
    EXPECT_EQ(filters.GetFilter(kRed).GetSum(), 0.99999994f);
}

// Red at 600 nm equals green at 510 nm, and so on up to 650 and 560 nm, which covers the whole
// non-zero range of both filters.
TEST(DensityFilterTest, StatusIReadsRedAndGreenThroughOneShapeNinetyNanometresApart)
{
    DensityFilter filters;
    filters.SetDensityStandard(HvDensityStdTYPE::ANSII);
    for (int wavelength = 600; wavelength <= 650; wavelength += 10)
        EXPECT_EQ(filters.GetFilter(kRed).GetValue(Band(wavelength)),
            filters.GetFilter(kGreen).GetValue(Band(wavelength - 90)));
}

TEST(DensityFilterTest, StatusTSharesOnlyTheRedChannelOfStatusE)
{
    DensityFilter statusE;
    statusE.SetDensityStandard(HvDensityStdTYPE::ANSIE);
    DensityFilter statusT;
    statusT.SetDensityStandard(HvDensityStdTYPE::ANSIT);
    // Green and blue need to differ in just one band. They cannot be expected to differ in all of
    // them, since at 730 nm, for example, both standards have zero weight there.
    bool greenDiffers = false;
    bool blueDiffers = false;
    for (std::uint16_t band = 0; band < HvSpectrum::kNumberOfValues; ++band) {
        EXPECT_EQ(statusE.GetFilter(kRed).GetValue(band), statusT.GetFilter(kRed).GetValue(band));
        greenDiffers |= statusE.GetFilter(kGreen).GetValue(band) != statusT.GetFilter(kGreen).GetValue(band);
        blueDiffers |= statusE.GetFilter(kBlue).GetValue(band) != statusT.GetFilter(kBlue).GetValue(band);
    }
    EXPECT_TRUE(greenDiffers);
    EXPECT_TRUE(blueDiffers);
}

TEST(DensityFilterTest, StandardsWithoutBuiltInWeightsLoadFourZeroFilters)
{
    for (const HvDensityStdTYPE standard : {HvDensityStdTYPE::User, HvDensityStdTYPE::Undefined}) {
        DensityFilter filters;
        // DIN is loaded first so that the zeros prove its weights were replaced. A fresh object
        // would show zero sums even if the second call did nothing.
        filters.SetDensityStandard(HvDensityStdTYPE::DIN);
        filters.SetDensityStandard(standard);
        EXPECT_EQ(filters.GetDensityStandard(), standard);
        for (std::uint16_t channel = 0; channel < kDensityChannelCount; ++channel) {
            EXPECT_EQ(filters.GetFilter(channel).GetSum(), 0.0f);
            EXPECT_EQ(Extent(filters.GetFilter(channel)), std::make_pair(-1, -1));
        }
    }
}

// The sum reads 0 just as it does for a standard without weights, so a sum alone does not tell
// that nothing has been loaded.
TEST(DensityFilterTest, AFreshFilterHoldsNoStandardAndInvalidFilters)
{
    const DensityFilter filters;
    EXPECT_EQ(filters.GetDensityStandard(), HvDensityStdTYPE::Undefined);
    EXPECT_FALSE(filters.GetFilter(kVisual).IsValid());
    EXPECT_EQ(filters.GetFilter(kVisual).GetSum(), 0.0f);
}

} // namespace
} // namespace Ostrel::Varlum::Internals
