#include "Varlum/Internals/HvSample.h"

#include "Varlum/MeasureConditionVocabulary.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Ostrel::Varlum;
using Internals::HvSample;

TEST(HvSampleTest, EmptySampleLeavesTheOutputAlone)
{
    const HvSample sample;
    HvSpectrum output(std::vector<float>(36, 7.0F));
    EXPECT_FALSE(sample.GetSpectrum(HvMeasureConditions(), output));
    EXPECT_EQ(output.GetValues(), std::vector<float>(36, 7.0F));
}

TEST(HvSampleTest, TheFirstSpectrumAnswersUnderAnyConditions)
{
    HvSample sample;
    const HvSpectrum first(std::vector<float>(36, 1.0F));
    sample.SetSpectrum(first);
    sample.SetSpectrum(HvSpectrum(std::vector<float>(36, 2.0F)));
    HvMeasureConditions other;
    other.SetMeasureCondition(Vocabulary::ObserverKey, "TenDegree");
    for (const auto& conditions : {HvMeasureConditions(), other}) {
        HvSpectrum output;
        EXPECT_TRUE(sample.GetSpectrum(conditions, output));
        EXPECT_EQ(output, first);
    }
}
