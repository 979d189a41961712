// The paper white is process-wide; each test sets what it needs. The first test relies on running
// in a process of its own, as CTest runs every test.
#include "Varlum/Internals/BaseCalculator.h"

#include "Utilities/Exceptions/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Ostrel::Varlum;
using Internals::BaseCalculator;
using Internals::HvSample;
using Ostrel::Utilities::Exceptions::NullPointerException;
using Ostrel::Utilities::Tools::SmartPointer;

namespace {

// Makes a new sample for each call. The paper white it sets stays in place after the test, until
// another call replaces it.
void SetPaperWhite(const std::vector<float>& xValues)
{
    SmartPointer<HvSample> sample(new HvSample());
    sample->SetSpectrum(HvSpectrum(xValues));
    BaseCalculator::SetPaperWhitePointer(sample);
}

} // namespace

TEST(BaseCalculatorTest, WithoutPaperWhiteNothingIsRelative)
{
    // A run of the whole binary may have set a paper white in an earlier test.
    if (GTEST_FLAG_GET(filter) == "*")
        GTEST_SKIP() << "needs a process in which no paper white was set";
    EXPECT_FALSE(BaseCalculator::IsPaperWhiteValid(HvMeasureConditions()));
    HvSpectrum spectrum(std::vector<float>(36, 0.25F));
    EXPECT_FALSE(BaseCalculator::GetSpecBasedToPapWhite(spectrum));
    // When the call returns false, the spectrum must keep its values.
    EXPECT_EQ(spectrum.GetValues(), std::vector<float>(36, 0.25F));
    EXPECT_THROW(BaseCalculator::GetPaperWhite(), NullPointerException);
}

TEST(BaseCalculatorTest, APaperWhiteOfZerosIsNotValid)
{
    SetPaperWhite(std::vector<float>(36, 0.0F));
    EXPECT_FALSE(BaseCalculator::IsPaperWhiteValid(HvMeasureConditions()));
    std::vector<float> oneBand(36, 0.0F);
    // One band above zero is enough: 0.01 in band 12, with the other 35 at zero, makes the paper
    // white valid.
    oneBand[12] = 0.01F;
    SetPaperWhite(oneBand);
    EXPECT_TRUE(BaseCalculator::IsPaperWhiteValid(HvMeasureConditions()));
}

TEST(BaseCalculatorTest, ANewPaperWhiteReplacesTheOld)
{
    SetPaperWhite(std::vector<float>(36, 1.0F));
    SetPaperWhite(std::vector<float>(36, 2.0F));
    HvSpectrum white;
    ASSERT_TRUE(BaseCalculator::GetPaperWhite().GetSpectrum(HvMeasureConditions(), white));
    // Only the second set of values may remain; a mean of the two would give 1.5 and a sum 3.
    EXPECT_EQ(white.GetValues(), std::vector<float>(36, 2.0F));
}

TEST(BaseCalculatorTest, SpectraAreDividedByThePaperBandByBand)
{
    SetPaperWhite(std::vector<float>(36, 0.5F));
    HvSpectrum spectrum(std::vector<float>(36, 0.25F));
    ASSERT_TRUE(BaseCalculator::GetSpecBasedToPapWhite(spectrum));
    // 0.25 / 0.5 is 0.5. These values are exact in binary floating point, so the comparison needs
    // no tolerance.
    EXPECT_EQ(spectrum.GetValues(), std::vector<float>(36, 0.5F));

    std::vector<float> paper(36, 0.8F);
    // A band where paper and spectrum are both zero gives 0 / 0, which is NaN, yet the call still
    // succeeds. In the other bands 0.8F is divided by itself, which gives exactly 1.
    paper[0] = 0.0F;
    SetPaperWhite(paper);
    HvSpectrum self(paper);
    ASSERT_TRUE(BaseCalculator::GetSpecBasedToPapWhite(self));
    // NaN compares unequal even to itself, so band 0 needs isnan and stays out of the loop below.
    EXPECT_TRUE(std::isnan(self[0]));
    for (int band = 1; band < 36; ++band)
        EXPECT_EQ(self[band], 1.0F);
}
