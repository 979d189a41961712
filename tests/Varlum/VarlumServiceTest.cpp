/*
 * Compares what VarlumService returns for spectra and colour vectors with direct calculator calls,
 * with results reached by a second route, or with fixed numbers and messages. The small helpers at
 * the top build conditions, a smooth test spectrum and vectors, so that a test states only the
 * setting it is about. Spectrum tests cover the choice of calculator, cached weights and failure
 * messages; vector tests cover the supported conversions, which are checked against the same
 * colour measured straight from the spectrum. The paper white is state shared by the whole
 * process, so the fixture clears it around each test. Many comparisons are exact on purpose: they
 * show that two routes run the same arithmetic, not merely similar arithmetic.
 */
#include "Varlum/VarlumService.h"
#include "Varlum/DensityService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Utilities/Tools/SmartPointer.h"
#include "Varlum/Internals/BaseCalculator.h"
#include "Varlum/Internals/HvSample.h"
#include "Varlum/Internals/VarlumCalculator.h"
#include "Varlum/VarlumException.h"
#include "tests/Varlum/AllocationCounter.h"

namespace Ostrel::Varlum {
namespace {

using Internals::VarlumCalculator;

constexpr int kBands = HvSpectrum::kNumberOfValues;

// The conditions come in by value, so the caller's object stays as it was and calls can be nested
// to set several keys, as in InSpace("CIELab", With("Colorimetric.Illumination", "Emission")).
HvMeasureConditions With(
    const std::string& xKey, const std::string& xValue, HvMeasureConditions xConditions = {})
{
    xConditions.SetMeasureCondition(xKey, xValue);
    return xConditions;
}

HvMeasureConditions InSpace(const std::string& xSpace, const HvMeasureConditions& xConditions = {})
{
    return With("ColorSpaceDescription.Type", xSpace, xConditions);
}

// A smooth curve that falls with the wavelength: about 0.69 in band 0, 0.4 in band 12 (0.1 + 0.6 /
// 2) and close to 0.1 in the last bands. The shift raises all bands equally, which gives a second,
// slightly different sample for colour differences.
HvSpectrum Bluish(float xShift = 0.0f)
{
    std::vector<float> values(kBands);
    for (int i = 0; i < kBands; ++i)
        values[i] = 0.1f + xShift + 0.6f / (1.0f + std::exp(static_cast<float>(i - 12) / 3.0f));
    return HvSpectrum(values);
}

HvColorVector Vector(float xFirst, float xSecond, float xThird, const std::string& xSpace,
    const HvMeasureConditions& xConditions = {})
{
    return HvColorVector(xFirst, xSecond, xThird, InSpace(xSpace, xConditions));
}

std::string SpaceOf(const HvColorVector& xVector)
{
    return xVector.GetMeasureConditions().GetMeasureCondition("ColorSpaceDescription.Type");
}

// Exact comparison of all four components, the fourth included. A NaN in either vector fails,
// since NaN equals nothing.
void ExpectSameComponents(const HvColorVector& xActual, const HvColorVector& xExpected)
{
    for (short c = 0; c < 4; ++c)
        EXPECT_EQ(xActual[c], xExpected[c]) << "component " << c;
}

// Passes only if the call throws a VarlumException with exactly this text. FAIL returns from the
// function, which is why this has to be a void function; an exception of another type leaves it
// and is reported by the test framework.
template <typename Call> void ExpectVarlumFailure(Call&& xCall, const std::string& xMessage)
{
    try {
        xCall();
        FAIL() << "expected VarlumException " << xMessage;
    } catch (const VarlumException& e) {
        EXPECT_EQ(e.what(), xMessage);
    }
}

// Tests that need a paper white set it themselves; the others rely on there being none. Clearing
// it before and after each test keeps the results independent of the order in which the tests run.
class VarlumServiceTest : public testing::Test {
protected:
    void SetUp() override { Internals::BaseCalculator::SetPaperWhitePointer({}); }
    void TearDown() override { Internals::BaseCalculator::SetPaperWhitePointer({}); }
};

TEST_F(VarlumServiceTest, EverySpaceOfASpectrumComesFromItsCalculator)
{
    using Form = bool (*)(const HvSpectrum&, const HvMeasureConditions&, HvColorVector&);
    // The key is the type name used in the conditions, the value the calculator function expected
    // behind it. The names do not always match: "CIELCh" belongs to the _ab form and "CIELChuv" to
    // the _uv form.
    const std::pair<std::string, Form> spaces[] = {{"CIELab", VarlumCalculator::GetVector_CIELab},
        {"CIELCh", VarlumCalculator::GetVector_CIELCh_ab}, {"CIEXYZ", VarlumCalculator::GetVector_CIEXYZ},
        {"CIExyY", VarlumCalculator::GetVector_CIExyY}, {"CIELChuv", VarlumCalculator::GetVector_CIELCh_uv},
        {"LABkv", VarlumCalculator::GetVector_LABkv}, {"LCHkv", VarlumCalculator::GetVector_LCHkv},
        {"CIELuv", VarlumCalculator::GetVector_CIELuv}, {"HunterLab", VarlumCalculator::GetVector_HunterLab},
        {"RxRyRz", VarlumCalculator::GetVector_RxRyRz}};
    const HvMeasureConditions d50 = With("Colorimetric.Illumination", "D50");
    for (const auto& [space, form] : spaces) {
        SCOPED_TRACE(space);
        const HvMeasureConditions conditions = InSpace(space, d50);
        const HvColorVector vector = VarlumService::GetVector(Bluish(), conditions);
        HvColorVector expected;
        // The calculators report failure through their return value. Without this check, a failed
        // call would leave a meaningless vector to compare with.
        ASSERT_TRUE(form(Bluish(), conditions, expected));
        ExpectSameComponents(vector, expected);
        EXPECT_EQ(vector.GetMeasureConditions(), conditions);
    }
    // These two spaces are checked against a conversion instead of a calculator function:
    // measuring in uvY must equal measuring in XYZ and converting that vector, bit for bit.
    for (const std::string space : {"CIEuvY1976", "CIEuvY1960"}) {
        const HvColorVector uvY = VarlumService::GetVector(Bluish(), InSpace(space, d50));
        const HvColorVector xyz = VarlumService::GetVector(Bluish(), InSpace("CIEXYZ", d50));
        ExpectSameComponents(uvY, VarlumService::GetVector(xyz, space));
        EXPECT_EQ(SpaceOf(uvY), space);
    }
}

TEST_F(VarlumServiceTest, ConvertingUnderCachedWeightsAllocatesNothing)
{
    // A scan converts thousands of spectra: once the weights are built, a conversion neither reads the
    // grid texts again nor copies conditions onto the heap.
    const HvSpectrum spectrum = Bluish();
    const std::vector<HvMeasureConditions> conditions = {InSpace("CIELab"), InSpace("CIEXYZ"),
        InSpace("CIELCh"), InSpace("CIELab", With("Colorimetric.Illumination", "Emission"))};
    for (const HvMeasureConditions& c : conditions) {
        // The first conversion may build and cache the weights, so it runs before the counter is
        // read. Only the repeat has to be free of allocations.
        const HvColorVector first = VarlumService::GetVector(spectrum, c);
        const auto before = Testing::AllocationsOnThisThread();
        const HvColorVector again = VarlumService::GetVector(spectrum, c);
        // Bands start at 380 nm and are 10 nm apart, so band 17 is 380 + 170 = 550 nm. In the
        // other direction 555 nm lies between bands 17 and 18 and goes to the lower one.
        const uint16_t wavelength = spectrum.GetWaveLength(17);
        const uint16_t band = spectrum.GetArrayIndex(555);
        // The counter is compared before the other expectations, so that nothing they allocate can
        // be counted.
        EXPECT_EQ(Testing::AllocationsOnThisThread(), before) << SpaceOf(first);
        ExpectSameComponents(again, first);
        EXPECT_EQ(wavelength, 550);
        EXPECT_EQ(band, 17);
    }
}

TEST_F(VarlumServiceTest, RgbOfASpectrumIsBytesUnderDefaultConditions)
{
    // The illuminant A takes part in the calculation, as the comparison with the vector measured
    // under A shows, but the result does not carry it: its conditions are the defaults plus the
    // type RGB.
    const HvColorVector rgb
        = VarlumService::GetVector(Bluish(), InSpace("RGB", With("Colorimetric.Illumination", "A")));
    const HvColorVector lab = VarlumService::GetVector(Bluish(), With("Colorimetric.Illumination", "A"));
    ExpectSameComponents(rgb, VarlumService::GetVector(lab, "RGB"));
    // Components are floats that hold whole numbers from 0 to 255, so a value equals its own
    // floor.
    for (short c = 0; c < 3; ++c) {
        EXPECT_EQ(rgb[c], std::floor(rgb[c]));
        EXPECT_GE(rgb[c], 0.0f);
        EXPECT_LE(rgb[c], 255.0f);
    }
    EXPECT_EQ(rgb[3], 0.0f);
    EXPECT_EQ(rgb.GetMeasureConditions(), InSpace("RGB"));
}

TEST_F(VarlumServiceTest, SpacesWithoutASpectralFormAreRejected)
{
    ExpectVarlumFailure([] { VarlumService::GetVector(Bluish(), InSpace("CMYK")); },
        "GetVector not supported for ColorSpace CMYK");
    ExpectVarlumFailure([] { VarlumService::GetVector(Bluish(), InSpace("Undefined")); },
        "GetVector not supported for ColorSpace Undefined");
}

TEST_F(VarlumServiceTest, CalculatorFailuresAndUnsupportedIlluminantsBecomeExceptions)
{
    // No paper white is set here, so paper-relative measurement cannot work. The four spaces cover
    // direct calculators as well as the uvY and RGB routes, and the failure must read the same
    // from each.
    const HvMeasureConditions paper = With("Colorimetric.WhiteBase", "Paper");
    for (const std::string space : {"CIELab", "CIEuvY1976", "RGB", "HunterLab"})
        ExpectVarlumFailure(
            [&] { VarlumService::GetVector(Bluish(), InSpace(space, paper)); }, "VarlumCalculator");
    // An illuminant that cannot be built has its own message, different from a failed calculation.
    // F13 is one past the last F illuminant that builds.
    for (const std::string illumination : {"Dxx, Temperature:0", "Dxx, Temperature:1000", "F13"})
        ExpectVarlumFailure(
            [&] { VarlumService::GetVector(Bluish(), With("Colorimetric.Illumination", illumination)); },
            "Unsupported Illumination type");
}

TEST_F(VarlumServiceTest, ResultsThatAreNotFiniteFailInsteadOfComingBackAsColours)
{
    // One NaN band is enough to spoil the weighted sums over the spectrum. It must surface as an
    // exception in each of these spaces, also in RGB, where turning it into a byte could hide it.
    std::vector<float> nan = Bluish().GetValues();
    nan[7] = std::nanf("");
    for (const std::string space : {"CIELab", "CIEXYZ", "RGB", "CIEuvY1976"})
        ExpectVarlumFailure(
            [&] { VarlumService::GetVector(HvSpectrum(nan), InSpace(space)); }, "VarlumCalculator");

    // A paper white with a dark band makes paper-relative values infinite there.
    std::vector<float> paperValues = Bluish().GetValues();
    paperValues[20] = 0.0f;
    // This sets the shared paper white for the rest of the test; TearDown removes it again.
    DensityService::SetPaperWhite(HvSpectrum(paperValues));
    const HvMeasureConditions paper = With("Colorimetric.WhiteBase", "Paper");
    ExpectVarlumFailure(
        [&] { VarlumService::GetVector(Bluish(), InSpace("CIELab", paper)); }, "VarlumCalculator");
    // Differences of spectra meet the same infinite values and must fail as well, instead of
    // returning an infinite or NaN distance.
    ExpectVarlumFailure(
        [&] { VarlumService::GetDeltaE(Bluish(), Bluish(0.1f), paper, 0, 0, 0); }, "VarlumCalculator");
    // The vector is already in CIELab, so the last target asks for no conversion at all. Even then
    // a component that is not finite is refused.
    for (const std::string target : {"RGB", "CIEXYZ", "CIELab"})
        ExpectVarlumFailure(
            [&] { VarlumService::GetVector(Vector(50.0f, std::nanf(""), 0.0f, "CIELab"), target); },
            "VarlumCalculator");
    // Absolute values do not use the paper and stay measurable.
    EXPECT_NO_THROW(VarlumService::GetVector(Bluish(), InSpace("CIELab")));
}

TEST_F(VarlumServiceTest, AVectorInItsOwnSpaceComesBackUnchanged)
{
    // Measuring a spectrum in CMYK is rejected, but a vector that already is CMYK may be asked for
    // CMYK. All four components come back, also the fourth, which real conversions set to zero.
    HvColorVector cmyk({10, 20, 30, 40}, InSpace("CMYK"));
    const HvColorVector same = VarlumService::GetVector(cmyk, "CMYK");
    ExpectSameComponents(same, cmyk);
    EXPECT_EQ(same.GetMeasureConditions(), cmyk.GetMeasureConditions());
}

TEST_F(VarlumServiceTest, SupportedPairsConvertAndKeepTheSourcesConditions)
{
    const HvMeasureConditions d50 = With("Colorimetric.Illumination", "D50");
    const HvColorVector xyz = VarlumService::GetVector(Bluish(), InSpace("CIEXYZ", d50));
    const HvColorVector lab = VarlumService::GetVector(Bluish(), InSpace("CIELab", d50));
    const HvColorVector xyY = VarlumService::GetVector(Bluish(), InSpace("CIExyY", d50));
    struct Case {
        HvColorVector source;
        std::string target;
        HvColorVector expected;
    };
    // Each row holds a source, a target type and the colour measured directly in that target from
    // the same spectrum. The conversion has to arrive at the same place as the measurement.
    const Case cases[] = {
        {xyz, "CIELab", lab},
        {lab, "CIEXYZ", VarlumService::GetVector(Bluish(), InSpace("CIEXYZ", d50))},
        {lab, "CIELCh", VarlumService::GetVector(Bluish(), InSpace("CIELCh", d50))},
        {xyz, "CIExyY", xyY},
        {VarlumService::GetVector(Bluish(), InSpace("LABkv", d50)), "LCHkv",
            VarlumService::GetVector(Bluish(), InSpace("LCHkv", d50))},
        {VarlumService::GetVector(Bluish(), InSpace("CIELuv", d50)), "CIELChuv",
            VarlumService::GetVector(Bluish(), InSpace("CIELChuv", d50))},
        {xyY, "CIEuvY1976", VarlumService::GetVector(Bluish(), InSpace("CIEuvY1976", d50))},
        {xyz, "CIEuvY1960", VarlumService::GetVector(Bluish(), InSpace("CIEuvY1960", d50))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SpaceOf(c.source) + " to " + c.target);
        HvColorVector source = c.source;
        // A fourth component other than zero shows that a conversion clears it instead of passing
        // it on.
        source[3] = 5.0f;
        const HvColorVector converted = VarlumService::GetVector(source, c.target);
        // The tolerance is relative for large values and absolute below 1: an expected 50 may
        // differ by 0.01, an expected 0.3 by 0.0002. A purely relative limit would be too strict
        // for components near zero.
        for (short i = 0; i < 3; ++i)
            EXPECT_NEAR(converted[i], c.expected[i], 2e-4 * std::max(1.0f, std::fabs(c.expected[i])));
        EXPECT_EQ(converted[3], 0.0f);
        // Illuminant and other settings of the source survive; only the type changes to the
        // target.
        EXPECT_EQ(converted.GetMeasureConditions(), InSpace(c.target, source.GetMeasureConditions()));
    }
}

TEST_F(VarlumServiceTest, RgbConversions)
{
    // XYZ reaches RGB by way of CIELab, so the single call and the two separate steps must agree
    // exactly.
    const HvColorVector xyz = VarlumService::GetVector(Bluish(), InSpace("CIEXYZ"));
    ExpectSameComponents(VarlumService::GetVector(xyz, "RGB"),
        VarlumService::GetVector(VarlumService::GetVector(xyz, "CIELab"), "RGB"));

    // Black of 50 alone gives 153, more than the 127.5 that halving 255 would give. The source
    // names no illuminant, yet the result states D50.
    const HvColorVector cmykRgb
        = VarlumService::GetVector(HvColorVector({0, 0, 0, 50}, InSpace("CMYK")), "RGB");
    EXPECT_FLOAT_EQ(cmykRgb[0], 153.0f);
    EXPECT_EQ(cmykRgb.GetMeasureConditions().GetMeasureCondition("Colorimetric.Illumination"), "D50");

    // RGB white is the D50 white (96.42, 100, 82.49) of the 2 degree observer; the result keeps the RGB
    // vector's own conditions, apart from the type.
    const HvMeasureConditions tenDegree = With("Colorimetric.Observer", "TenDegree");
    HvColorVector rgbWhite = Vector(255, 255, 255, "RGB", tenDegree);
    rgbWhite[3] = 9;
    const HvColorVector lab = VarlumService::GetVector(rgbWhite, "CIELab");
    // The expected value is computed for the 2 degree observer although the RGB vector names the
    // 10 degree one: the numbers do not depend on that setting, which is only carried over to the
    // result.
    const HvColorVector expected = VarlumService::GetVector(
        Vector(96.42f, 100.0f, 82.49f, "CIEXYZ", With("Colorimetric.Illumination", "D50")), "CIELab");
    ExpectSameComponents(lab, expected);
    EXPECT_NEAR(lab[0], 100.0f, 1e-4);
    EXPECT_EQ(lab.GetMeasureConditions(), InSpace("CIELab", tenDegree));
}

TEST_F(VarlumServiceTest, UnsupportedPairsNameSourceAndTarget)
{
    // Conversions are not symmetric. CIELab to CIELCh and CIEXYZ to CIExyY are supported, while
    // their reverse directions are listed here as failures.
    const std::pair<HvColorVector, std::string> cases[]
        = {{Vector(50, 10, 20, "CIELCh"), "CIELab"}, {Vector(50, 10, 20, "CIELCh"), "RGB"},
            {HvColorVector({1, 2, 3, 4}, InSpace("CMYK")), "CIELab"}, {Vector(50, 10, 20, "CIELab"), "LABkv"},
            {Vector(50, 10, 20, "CIELab"), "CIExyY"}, {Vector(1, 2, 3, "CIExyY"), "CIEXYZ"}};
    for (const auto& [vector, target] : cases) {
        // Towards RGB the conversion first tries CIELab, and names that step.
        const std::string reached = target == "RGB" ? "CIELab" : target;
        // Captured by name: clang 14, which runs clang-tidy here, cannot capture a structured binding.
        ExpectVarlumFailure(
            [&vector = vector, &target = target] { VarlumService::GetVector(vector, target); },
            "Conversion not supported from ColorSpace " + SpaceOf(vector) + " to ColorSpace " + reached);
    }
}

TEST_F(VarlumServiceTest, DifferencesOfSpectraTakeTheirFormulaAndDefaults)
{
    const HvSpectrum reference = Bluish();
    const HvSpectrum sample = Bluish(0.02f);
    const auto deltaE = [&](const std::string& xFormula, float xP1, float xP2, float xP3) {
        return VarlumService::GetDeltaE(
            reference, sample, With("ColorSpaceDescription.DeltaEFormula", xFormula), xP1, xP2, xP3);
    };
    // For CMC, three zeros stand for the default weights 2 and 1. The next line proves that the
    // parameters count at all, since otherwise this equality would say nothing.
    EXPECT_EQ(deltaE("CMC", 0, 0, 0), deltaE("CMC", 2, 1, 0));
    EXPECT_NE(deltaE("CMC", 1, 1, 0), deltaE("CMC", 2, 1, 0));
    // Negative zero compares equal to zero, so it must count as "not given" too.
    EXPECT_EQ(deltaE("94", 0, -0.0f, 0), deltaE("94", 1, 1, 1));
    EXPECT_EQ(deltaE("2000", 0, 0, 0), deltaE("2000", 1, 1, 1));
    // The plain CIELab difference has no parameters: 7, 8 and 9 change nothing.
    EXPECT_EQ(deltaE("CIELab", 7, 8, 9),
        VarlumCalculator::GetDeltaE_CIELAB(reference, sample, HvMeasureConditions()));
    // No fixed numbers for these formulas, only two properties: different spectra have a positive
    // distance, and a spectrum has a distance of exactly zero to itself.
    for (const std::string formula : {"CIELuv", "LABkv", "FMCII"}) {
        EXPECT_GT(deltaE(formula, 0, 0, 0), 0.0f) << formula;
        EXPECT_EQ(VarlumService::GetDeltaE(
                      reference, reference, With("ColorSpaceDescription.DeltaEFormula", formula), 0, 0, 0),
            0.0f)
            << formula;
    }
    ExpectVarlumFailure(
        [&] { deltaE("Undefined", 0, 0, 0); }, "GetDeltaE not supported for DeltaEFormula Undefined");
}

TEST_F(VarlumServiceTest, ADifferenceWithoutPaperWhiteFailsWithTheServicesLocation)
{
    try {
        VarlumService::GetDeltaE(Bluish(), Bluish(0.1f), With("Colorimetric.WhiteBase", "Paper"), 0, 0, 0);
        FAIL();
    } catch (const VarlumException& e) {
        EXPECT_STREQ(e.what(), "VarlumCalculator");
        // The message stays that of the calculator, while the service adds its own place to the
        // list. The search is for a part of the text, so whatever else an entry holds does not
        // matter.
        const auto& locations = e.GetLocations();
        EXPECT_TRUE(std::any_of(locations.begin(), locations.end(), [](const std::string& xLocation) {
            return xLocation.find("VarlumService::GetDeltaE") != std::string::npos;
        }));
    }
}

TEST_F(VarlumServiceTest, DifferencesOfVectorsGoThroughCIELab)
{
    const HvMeasureConditions d50 = With("Colorimetric.Illumination", "D50");
    const HvColorVector xyz = VarlumService::GetVector(Bluish(), InSpace("CIEXYZ", d50));
    const HvColorVector lab = VarlumService::GetVector(Bluish(0.02f), InSpace("CIELab", d50));
    for (const std::string formula : {"CIELab", "94", "2000", "CMC"}) {
        // Only the reference names the formula; the sample's conditions leave it unset. The two
        // vectors also differ in space, so the XYZ reference has to be brought to CIELab before
        // the difference is taken.
        const HvColorVector reference = HvColorVector(xyz[0], xyz[1], xyz[2],
            With("ColorSpaceDescription.DeltaEFormula", formula, xyz.GetMeasureConditions()));
        const float fromVectors = VarlumService::GetDeltaE(reference, lab, 0, 0, 0);
        const float fromSpectra = VarlumService::GetDeltaE(
            Bluish(), Bluish(0.02f), With("ColorSpaceDescription.DeltaEFormula", formula, d50), 0, 0, 0);
        EXPECT_NEAR(fromVectors, fromSpectra, 1e-4) << formula;
    }
    // LABkv, CIELuv and FMCII work for spectra but not for vectors. The two vectors are equal, so
    // a shortcut that returns zero for identical input would be noticed here.
    for (const std::string formula : {"LABkv", "CIELuv", "FMCII", "Undefined"}) {
        const HvColorVector same
            = Vector(50, 1, 2, "CIELab", With("ColorSpaceDescription.DeltaEFormula", formula));
        ExpectVarlumFailure([&] { VarlumService::GetDeltaE(same, same, 0, 0, 0); }, "VarlumCalculator");
    }
    // There is no way from CIELCh to CIELab, so the difference fails with the message of the
    // conversion, even though both vectors share a space.
    const HvColorVector lch = Vector(50, 10, 20, "CIELCh");
    ExpectVarlumFailure([&] { VarlumService::GetDeltaE(lch, lch, 0, 0, 0); },
        "Conversion not supported from ColorSpace CIELCh to ColorSpace CIELab");
}

} // namespace
} // namespace Ostrel::Varlum
