/*
 * Checks how a colour vector stores its four components together with the measure conditions that
 * describe them. Arithmetic and assignment work on the plain numbers, while the conditions travel
 * alongside and are not used to convert anything. The derived HvXYZ and HvLab are read through the
 * same base interface.
 */
#include "Varlum/HvColorVector.h"

#include "Varlum/Internals/HvLab.h"
#include "Varlum/Internals/HvXYZ.h"
#include "Varlum/MeasureConditionVocabulary.h"
#include "Varlum/VarlumException.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Ostrel::Varlum;
namespace V = Vocabulary;

namespace {

std::vector<float> Components(const HvColorVector& xVector)
{
    return {xVector[0], xVector[1], xVector[2], xVector[3]};
}

} // namespace

TEST(HvColorVectorTest, ConstructorsFillUnusedComponentsWithZero)
{
    const HvMeasureConditions conditions;
    EXPECT_EQ(Components(HvColorVector()), std::vector<float>({0, 0, 0, 0}));
    EXPECT_EQ(Components(HvColorVector(1, 2, 3, conditions)), std::vector<float>({1, 2, 3, 0}));
    // A list may be shorter than four, and the missing places become 0.
    EXPECT_EQ(Components(HvColorVector({4, 5, 6}, conditions)), std::vector<float>({4, 5, 6, 0}));
    EXPECT_EQ(Components(HvColorVector({10, 20, 30, 40}, conditions)), std::vector<float>({10, 20, 30, 40}));
    EXPECT_EQ(Components(Ostrel::Varlum::Internals::HvXYZ()), std::vector<float>({0, 0, 0, 0}));
}

TEST(HvColorVectorTest, MoreThanFourComponentsAreRefused)
{
    EXPECT_THROW(HvColorVector({1, 2, 3, 4, 5}, HvMeasureConditions()), VarlumException);
}

// In the second case 1 + 4 + 4 + 16 is 25, so the norm is 5. Leaving out the fourth component
// would give 3.
TEST(HvColorVectorTest, NormIsTheEuclideanNormOfAllFourComponents)
{
    const HvMeasureConditions conditions;
    EXPECT_EQ(HvColorVector({3, 4, 0, 0}, conditions).GetNorm(), 5.0F);
    EXPECT_EQ(HvColorVector({1, 2, 2, 4}, conditions).GetNorm(), 5.0F);
}

TEST(HvColorVectorTest, SubtractionTakesComponentsAndKeepsConditions)
{
    HvMeasureConditions cmyk;
    cmyk.SetMeasureCondition(V::ColorSpaceKey, "CMYK");
    HvColorVector a({10, 20, 30, 40}, cmyk);
    // The right-hand side has default conditions, not CMYK. They are neither compared nor taken
    // over.
    a -= HvColorVector({1, 2, 3, 4}, HvMeasureConditions());
    EXPECT_EQ(Components(a), std::vector<float>({9, 18, 27, 36}));
    EXPECT_EQ(a.GetMeasureConditions(), cmyk);
}

// The first argument contributes the physical filter and the second everything else.
TEST(HvColorVectorTest, EvaluationConditionsKeepTheFilterOfTheSpectrum)
{
    HvMeasureConditions spectrum;
    spectrum.SetMeasureCondition(V::PhysicalFilterKey, "Polarizer");
    HvMeasureConditions evaluation;
    evaluation.SetMeasureCondition(V::IlluminationKey, "D50");
    evaluation.SetMeasureCondition(V::ColorSpaceKey, "CIELCh");
    HvColorVector vector;
    vector.SetMeasureConditions(spectrum, evaluation);
    HvMeasureConditions expected(evaluation);
    expected.SetMeasureCondition(V::PhysicalFilterKey, "Polarizer");
    EXPECT_EQ(vector.GetMeasureConditions(), expected);

    // Either argument may be the vector's own conditions.
    HvColorVector own;
    own.SetMeasureConditions(spectrum);
    // The filter must be read before the conditions are overwritten, or Polarizer would be lost
    // here.
    own.SetMeasureConditions(own.GetMeasureConditions(), evaluation);
    EXPECT_EQ(own.GetMeasureConditions(), expected);
    // Now the second argument is the vector's own. D50 survives, and the filter becomes that of
    // the default conditions.
    own.SetMeasureConditions(HvMeasureConditions(), own.GetMeasureConditions());
    EXPECT_EQ(own.GetMeasureConditions().GetPhysicalFilter(), HvPhysicalFilterTYPE::No);
    EXPECT_EQ(own.GetMeasureConditions().GetIllumination().GetType(), HvIlluminationTYPE::D50);
}

TEST(HvColorVectorTest, FourthComponentIsReachable)
{
    HvColorVector vector({0, 0, 0, 75}, HvMeasureConditions());
    EXPECT_EQ(vector[3], 75.0F);
    // Writes through the non-const operator; the read below goes through the const one.
    vector[3] = 12.0F;
    const HvColorVector& constant = vector;
    EXPECT_EQ(constant[3], 12.0F);
}

// An HvLab can thus hold LCh numbers: 50, 20, 120 stay as they are and the colour space still says
// CIELCh. Code that needs true Lab values has to look at the conditions, not at the type.
TEST(HvColorVectorTest, LabAssignmentCopiesWithoutConverting)
{
    HvMeasureConditions lch;
    lch.SetMeasureCondition(V::ColorSpaceKey, "CIELCh");
    const HvColorVector source(50, 20, 120, lch);
    Ostrel::Varlum::Internals::HvLab lab;
    // Kept apart from the declaration so that the assignment operator runs and not a constructor.
    lab = source;
    EXPECT_EQ(Components(lab), Components(source));
    EXPECT_EQ(lab.GetMeasureConditions().GetMeasureCondition(V::ColorSpaceKey), "CIELCh");
    const Ostrel::Varlum::Internals::HvLab copy(lab);
    EXPECT_EQ(Components(copy), Components(source));
}
