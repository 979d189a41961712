/*
 * Checks the 36 weights per axis that turn band values into X, Y and Z against a slow calculation
 * in double precision. That reference widens the illuminant table and the bands to nodes from 360
 * to 780 nm, interpolates both to 1 nm and sums them with the observer. It reads the same filter
 * tables as the weights do, so it tests interpolation and scaling but not the tables; the tests
 * with published white points and weights cover part of those. The remaining tests deal with the
 * Lagrange coefficients, illuminants that cannot be built and the instrument grids that are
 * accepted.
 */
#include "Varlum/Internals/Weightfactors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Varlum/HvMeasureConditions.h"
#include "Varlum/Internals/StandardFilter.h"
#include "Varlum/Internals/VarlumFilter.h"
#include "Varlum/VarlumException.h"

namespace Ostrel::Varlum::Internals {
namespace {

// The bands run from 380 to 380 + 35 * 10 = 730 nm, but the sums run over 360 to 780 nm. Both ends
// count, which makes 421 samples; the wavelengths without a band take the value of the nearest
// one.
constexpr int kBands = 36;
constexpr int kFirstBand = 380;
constexpr int kBandStep = 10;
constexpr int kFrom = 360;
constexpr int kTo = 780;
constexpr int kSamples = kTo - kFrom + 1;

HvMeasureConditions Under(const std::string& xIllumination, const std::string& xObserver = "TwoDegree")
{
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition("Colorimetric.Illumination", xIllumination);
    conditions.SetMeasureCondition("Colorimetric.Observer", xObserver);
    return conditions;
}

// An independent reference in double precision: the node values of a grid of step h from 360 nm,
// interpolated to 1 nm by Lagrange polynomials through three nodes in the first and last interval and
// through four elsewhere.
std::vector<double> InterpolateToOneNanometre(const std::vector<double>& xNodes, int xStep)
{
    // The number of intervals. The step must divide 420 so that the last node falls on 780 nm: a
    // step of 10 gives 43 nodes and 42 intervals.
    const int m = static_cast<int>(xNodes.size()) - 1;
    std::vector<double> result(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const int interval = i / xStep;
        // The last sample lies on the last node and starts no further interval. Going on from here
        // would read nodes past the end.
        if (interval == m) {
            result[i] = xNodes[m];
            continue;
        }
        // In the middle, one node before the interval and two from its right end on are used.
        // Sample 25 at step 10 lies in interval 2 and takes nodes 1 to 4.
        int first = interval - 1;
        int points = 4;
        // In the outer intervals a fourth node would lie outside the table, so the three nodes at
        // that end are used: 0 to 2, or m - 2 to m.
        if (interval == 0 || interval == m - 1) {
            first = interval == 0 ? 0 : m - 2;
            points = 3;
        }
        double sum = 0.0;
        for (int r = 0; r < points; ++r) {
            // The basis is 1 at its own node and 0 at the others. For sample 25 the factors of
            // node 2 are 1.5 * 0.5 * 0.75 = 0.5625, those of node 1 multiply to -0.0625, and the
            // four together give 1.
            double basis = 1.0;
            for (int s = 0; s < points; ++s)
                if (s != r)
                    basis *= (i - (first + s) * xStep) / static_cast<double>((r - s) * xStep);
            sum += basis * xNodes[first + r];
        }
        result[i] = sum;
    }
    return result;
}

// A table continued with its end values outside its own range, at the nodes 360 + k * step.
std::vector<double> Nodes(const StandardFilter& xTable)
{
    const int h = xTable.GetStep();
    std::vector<double> nodes;
    for (int wavelength = kFrom; wavelength <= kTo; wavelength += h) {
        // For a table that starts at 380 nm, 360 and 370 nm both read its first value. The table's
        // start must lie on the same grid of steps, or the division would pick a node beside the
        // wanted wavelength.
        const int clamped = std::clamp(wavelength, int(xTable.GetStart()), int(xTable.GetEnd()));
        nodes.push_back(xTable.GetValues()[(clamped - xTable.GetStart()) / h]);
    }
    return nodes;
}

// Unlike the illuminant, the observer is not continued past its table: samples beyond the end stay
// zero. The index is a plain difference of wavelengths, so the table must have a step of 1 nm and
// start no later than 360 nm.
std::vector<double> ObserverAtOneNanometre(const StandardFilter& xTable)
{
    std::vector<double> samples(kSamples, 0.0);
    for (int wavelength = kFrom; wavelength <= std::min<int>(kTo, xTable.GetEnd()); ++wavelength)
        samples[wavelength - kFrom] = xTable.GetValues()[wavelength - xTable.GetStart()];
    return samples;
}

// A Dxx table is calculated from the temperature in the conditions; the other illuminants are
// looked up by type.
StandardFilter IlluminantTable(const HvMeasureConditions& xConditions)
{
    StandardFilter table;
    if (xConditions.GetIllumination().GetType() == HvIlluminationTYPE::Dxx)
        table.SetDxxIllumination(xConditions);
    else
        table = VarlumFilter::GetIlluFilter(xConditions.GetIllumination());
    return table;
}

// X, Y, Z of band values by summing at 1 nm over the interpolated spectrum and illuminant.
std::vector<double> ReferenceTristimulus(
    const HvMeasureConditions& xConditions, const std::vector<double>& xBands)
{
    const bool emission = xConditions.GetIllumination().GetType() == HvIlluminationTYPE::Emission;
    // Emission has no illuminant, since the sample itself is the light. Ones leave the products
    // below unchanged.
    std::vector<double> illuminant(kSamples, 1.0);
    if (!emission) {
        const StandardFilter table = IlluminantTable(xConditions);
        illuminant = InterpolateToOneNanometre(Nodes(table), table.GetStep());
    }
    // The division gives -2 at 360 nm and 40 at 780 nm; the clamp turns these into band 0 and band
    // 35.
    std::vector<double> bandNodes;
    for (int wavelength = kFrom; wavelength <= kTo; wavelength += kBandStep)
        bandNodes.push_back(xBands[std::clamp((wavelength - kFirstBand) / kBandStep, 0, kBands - 1)]);
    const std::vector<double> spectrum = InterpolateToOneNanometre(bandNodes, kBandStep);

    std::vector<std::vector<double>> observer;
    for (uint16_t c = 0; c < 3; ++c)
        observer.push_back(
            ObserverAtOneNanometre(VarlumFilter::GetObserverFilter(xConditions.GetObserver(), c)));
    // Axis 1 is Y. Dividing 100 by this sum gives a sample that reflects everything a Y of exactly
    // 100.
    double normalisation = 0.0;
    for (int i = 0; i < kSamples; ++i)
        normalisation += illuminant[i] * observer[1][i];
    // Emission gets a fixed factor instead, so its Y follows the strength of the light and is not
    // tied to 100.
    const double k = emission ? static_cast<double>(0.683f) : 100.0 / normalisation;
    std::vector<double> xyz(3, 0.0);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < kSamples; ++i)
            xyz[c] += k * illuminant[i] * observer[c][i] * spectrum[i];
    return xyz;
}

double Apply(const float* xWeights, const std::vector<double>& xBands)
{
    double sum = 0.0;
    for (int j = 0; j < kBands; ++j)
        sum += xWeights[j] * xBands[j];
    return sum;
}

// 24 illuminations, which with two observers makes 48 sets of weights for the tests that loop over
// both.
std::vector<std::string> EveryIllumination()
{
    std::vector<std::string> names = {"A", "B", "C", "D50", "D55", "D65", "D75", "Emission",
        "Dxx, Temperature:4000", "Dxx, Temperature:6996", "Dxx, Temperature:6997", "Dxx, Temperature:25000"};
    for (int n = 1; n <= 12; ++n)
        names.push_back("F" + std::to_string(n));
    return names;
}

TEST(WeightfactorsTest, WeightsEqualAOneNanometreSumOverTheInterpolatedSpectrum)
{
    // A fixed seed, so that a failure can be repeated with the same spectra.
    std::mt19937 random(20261229);
    std::uniform_real_distribution<double> reflectance(0.0, 1.0);
    // The first spectrum is 1 in all bands, so its result is the plain sum of the weights. The
    // random ones jump from band to band, which reveals errors in single weights that cancel out
    // in the sum.
    std::vector<std::vector<double>> spectra = {std::vector<double>(kBands, 1.0)};
    for (int s = 0; s < 4; ++s) {
        std::vector<double> bands(kBands);
        for (double& value : bands)
            value = reflectance(random);
        spectra.push_back(bands);
    }
    for (const std::string observer : {"TwoDegree", "TenDegree"})
        for (const std::string& illumination : EveryIllumination()) {
            SCOPED_TRACE(testing::Message() << illumination << " " << observer);
            const HvMeasureConditions conditions = Under(illumination, observer);
            const Weightfactors weights(conditions);
            for (const std::vector<double>& bands : spectra) {
                const std::vector<double> reference = ReferenceTristimulus(conditions, bands);
                for (uint16_t axis = 0; axis < 3; ++axis)
                    EXPECT_NEAR(Apply(weights[axis], bands), reference[axis], 0.001) << "axis " << axis;
            }
        }
}

TEST(WeightfactorsTest, WhitePointsAreThoseOfThePublishedTables)
{
    struct Case {
        std::string illumination;
        double x;
        double z;
    };
    // The CIE white points of the 2 degree observer over 360 to 780 nm.
    const Case cases[] = {{"D65", 95.047, 108.883}, {"D50", 96.422, 82.522}, {"A", 109.850, 35.585}};
    // The Y of the white is exactly 100, while the sum of the rounded y weights only comes close
    // to it. Index 3 is allowed for the white point and gives zero, though there is no third axis
    // of weights beyond Z.
    for (const Case& c : cases) {
        const Weightfactors weights(Under(c.illumination));
        EXPECT_NEAR(weights.GetWhitePoint(0), c.x, 0.001) << c.illumination;
        EXPECT_EQ(weights.GetWhitePoint(1), 100.0f) << c.illumination;
        EXPECT_NEAR(weights.GetWhitePoint(2), c.z, 0.001) << c.illumination;
        EXPECT_EQ(weights.GetWhitePoint(3), 0.0f);
        EXPECT_NEAR(std::accumulate(weights[1], weights[1] + kBands, 0.0), 100.0, 1e-4) << c.illumination;
    }
}

TEST(WeightfactorsTest, D65WeightsHaveTheirPublishedShapeUnclamped)
{
    const Weightfactors weights(Under("D65"));
    EXPECT_NEAR(weights[1][0], 0.0002, 0.0001);
    const float* peak = std::max_element(weights[1], weights[1] + kBands);
    // The peak belongs to 550 nm: (550 - 380) / 10 = 17.
    EXPECT_EQ(peak - weights[1], (550 - kFirstBand) / kBandStep);
    EXPECT_NEAR(*peak, 9.75, 0.01);
    // The outer nodes of a four-point interpolation have negative shares, so a band just past the
    // end of the z curve gets a small negative weight. Clamping it to zero would break the
    // agreement with the 1 nm sum.
    EXPECT_LT(weights[2][(660 - kFirstBand) / kBandStep], 0.0f);
    for (int wavelength = 670; wavelength <= 730; wavelength += kBandStep)
        EXPECT_EQ(weights[2][(wavelength - kFirstBand) / kBandStep], 0.0f) << wavelength;
}

TEST(WeightfactorsTest, EmissionWhiteIsTheEqualEnergyLightAtAYOfOneHundred)
{
    struct Case {
        std::string observer;
        double ySum;
        double x;
        double z;
    };
    // CIE 15 colour-matching functions summed at 1 nm over 360 to 780 nm: the y weights sum to
    // 0.683 * sum(ybar), and the white is 100 * sum(xbar) / sum(ybar), 100, 100 * sum(zbar) / sum(ybar).
    const Case cases[] = {
        {"TwoDegree", 72.98314, 100.00767, 100.03325},
        {"TenDegree", 79.67993, 99.98830, 100.01054},
    };
    // The weights and the white have different scales here. A spectrum of ones gives a Y of about
    // 72.98 for the 2 degree observer, while the white is multiplied by 100 / 72.98 to reach 100.
    for (const Case& c : cases) {
        const Weightfactors weights(Under("Emission", c.observer));
        EXPECT_NEAR(std::accumulate(weights[1], weights[1] + kBands, 0.0), c.ySum, 0.001) << c.observer;
        EXPECT_NEAR(weights.GetWhitePoint(0), c.x, 0.001) << c.observer;
        EXPECT_EQ(weights.GetWhitePoint(1), 100.0f) << c.observer;
        EXPECT_NEAR(weights.GetWhitePoint(2), c.z, 0.001) << c.observer;
    }
}

TEST(WeightfactorsTest, ReflectanceWhitesAreThePlainSumsOfTheirWeights)
{
    // Their y weights sum to 100 already: X and Z are the single-precision sums in band order, not
    // brought to a Y of 100 as the emission white is.
    for (const std::string observer : {"TwoDegree", "TenDegree"})
        for (const std::string& illumination : EveryIllumination()) {
            if (illumination == "Emission")
                continue;
            const Weightfactors weights(Under(illumination, observer));
            // The sums must be floats added in band order. Double precision or another order would
            // round differently, and the exact comparison below would fail.
            float x = 0.0f;
            float z = 0.0f;
            for (int j = 0; j < kBands; ++j) {
                x += weights[0][j];
                z += weights[2][j];
            }
            EXPECT_EQ(weights.GetWhitePoint(0), x) << illumination << " " << observer;
            EXPECT_EQ(weights.GetWhitePoint(2), z) << illumination << " " << observer;
        }
}

TEST(WeightfactorsTest, AxesAboveTwoAreInvalid)
{
    const Weightfactors weights(Under("D65"));
    try {
        weights[3];
        FAIL();
    } catch (const VarlumException& e) {
        EXPECT_STREQ(e.what(), "Invalid Axis");
    }
}

TEST(WeightfactorsTest, UnsupportedIlluminationsFailTheBuild)
{
    // F0 and F13 lie directly outside F1 to F12. The constructor itself throws, so no object with
    // unusable weights comes into being.
    for (const std::string illumination : {"Dxx, Temperature:0", "Dxx, Temperature:65535", "F0", "F13"}) {
        try {
            Weightfactors weights(Under(illumination));
            FAIL() << illumination;
        } catch (const VarlumException& e) {
            EXPECT_STREQ(e.what(), "Unsupported Illumination type") << illumination;
        }
    }
}

TEST(WeightfactorsTest, LagrangeCoefficientsReproduceTheNodesAndSumToOne)
{
    for (uint16_t step : {1, 5, 10}) {
        // The second argument is the distance from the first node to the interval: 0 for the first
        // interval, one step for an inner one and for the last. The coefficients are indexed by
        // node, then by offset in nanometres.
        const auto first = Weightfactors::GetLagrange2Coeff(step, 0);
        const auto inner = Weightfactors::GetLagrange3Coeff(step, step);
        const auto last = Weightfactors::GetLagrange2Coeff(step, step);
        // At offset 0 the position is a node, whose own coefficient must be exactly 1: node 0 in
        // the first interval, node 1 in the other two.
        EXPECT_EQ(first[0][0], 1.0f);
        EXPECT_EQ(inner[1][0], 1.0f);
        EXPECT_EQ(last[1][0], 1.0f);
        // Coefficients that add up to 1 keep a constant spectrum constant. At step 1 there is only
        // offset 0 to check.
        for (int u = 0; u < step; ++u) {
            EXPECT_NEAR(first[0][u] + first[1][u] + first[2][u], 1.0, 1e-6);
            EXPECT_NEAR(inner[0][u] + inner[1][u] + inner[2][u] + inner[3][u], 1.0, 1e-6);
            EXPECT_NEAR(last[0][u] + last[1][u] + last[2][u], 1.0, 1e-6);
        }
    }
}

TEST(WeightfactorsTest, InstrumentGridsMustFitTheWorkingGrid)
{
    struct Case {
        uint16_t count;
        uint16_t start;
        uint16_t end;
        std::string message;
    };
    const std::string conflict
        = "Measure conditions: measure data bandwith conflicts with internal calculation bandwith.";
    // A step of 10 is not enough: 385 to 735 nm with 36 bands has it, but counting in tens from
    // 360 never reaches 385.
    const Case cases[] = {
        {3, 380, 730, "Measure conditions: Too few measure data"},
        {36, 380, 380, "Measure conditions: Check bandwidth of measure data"},
        {36, 700, 360, "Measure conditions: Check bandwidth of measure data"},
        {36, 780, 800, "Measure conditions: Check bandwidth of measure data"},
        {36, 380, 660, "Measure conditions: measure data bandwith conflicts Step size is not a integer."},
        {36, 380, 390, "Measure conditions: measure data bandwith conflicts Step size is not a integer."},
        {36, 385, 735, conflict},
        {36, 380, 735, conflict},
        {5, 360, 780, conflict},
    };
    for (const Case& c : cases) {
        try {
            Weightfactors::CheckInstrumentGrid(c.count, c.start, c.end);
            FAIL() << c.count << " bands " << c.start << " to " << c.end;
        } catch (const VarlumException& e) {
            EXPECT_EQ(e.what(), c.message) << c.count << " bands " << c.start << " to " << c.end;
        }
    }
    // The return value is the step, the range divided by the number of gaps: (730 - 380) / 35 =
    // 10.
    EXPECT_EQ(Weightfactors::CheckInstrumentGrid(36, 380, 730), 10);
    // A grid may reach beyond 360 to 780 nm on both sides as long as it fits the nodes: (790 -
    // 340) / 45 = 10.
    EXPECT_EQ(Weightfactors::CheckInstrumentGrid(46, 340, 790), 10);
}

} // namespace
} // namespace Ostrel::Varlum::Internals
