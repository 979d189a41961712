/*
 * Exercises a correlator that aligns a scanned strip of spectra with a stored reference line and
 * returns the scanned spectra in the line's order. The fixture writes the line through the
 * correlator's property node, then runs the correlator alone or patch recognition followed by it.
 * An Outcome holds either the spectra or the number and text of the error, so one pair of helpers
 * can check both. The colour space has to be written before the line, because it is applied while
 * the line is being stored. One test compares the results on seeded random strips with those of a
 * literal form of the same alignment.
 */
#include "DeviceDriver/Vesk/src/HighLevel/RecognitionCorrelator.h"

#include "DeviceDriver/Vesk/src/HighLevel/RecognitionBasic.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Varlum/VarlumService.h"
#include "tests/DeviceDriver/Vesk/HighLevel/LiteralCorrelation.h"
#include "tests/DeviceDriver/Vesk/HighLevel/ScanStrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {
namespace {

using namespace Testing;
using Correlation::CorrelationBasicElement;
using Correlation::PatchFromSpectrum;
using Utilities::Configuration::Properties;
using LineType = RecognitionCorrelator::ReferenceLineType;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNoiseTolerance = 0.0005f + 1e-6f;

struct Failure {
    int32_t number;
    std::string message;
};
using Outcome = std::variant<std::vector<HvSpectrum>, Failure>;

// Uses the same conversion as the strips built for the literal alignment, so a line made from a
// chart agrees with that chart's own spectra unless a test adds an offset.
std::vector<float> LabOf(const HvSpectrum& xSpectrum)
{
    const CorrelationBasicElement patch = PatchFromSpectrum(xSpectrum);
    return {patch.mL, patch.mA, patch.mB};
}

LineType LabLine(const std::vector<HvSpectrum>& xChart)
{
    LineType line;
    for (const HvSpectrum& spectrum : xChart)
        line.push_back(LabOf(spectrum));
    return line;
}

HvSpectrum Scaled(const HvSpectrum& xSpectrum, float xFactor)
{
    std::vector<float> values = xSpectrum.GetValues();
    for (float& value : values)
        value *= xFactor;
    return HvSpectrum(values);
}

class RecognitionCorrelatorTest : public testing::Test {
protected:
    Properties parent {nullptr, "Handler"};
    // Built on a pointer to parent, so it has to stay declared after it: members are constructed
    // in this order and destroyed in reverse.
    RecognitionCorrelator correlator {&parent};

    Properties& Node() { return *correlator.GetProperties(); }

    void SetLine(const std::string& xSpace, const LineType& xLine)
    {
        // The space goes first because storing the line converts it from the space set at that
        // moment. An exception from either write reaches the caller, which the test of bad lines
        // relies on.
        Node().SetValue<std::string>("ReferenceChartColorSpace", xSpace);
        Node().SetValue<LineType>("ChartCorrelationReferenceLine", xLine);
    }

    Outcome Correlate(const std::vector<HvSpectrum>& xInput)
    {
        std::vector<HvSpectrum> result;
        try {
            // The correlator reports failure by throwing, so a false return is itself a test
            // failure. Exceptions other than VeskException are not turned into an Outcome and end
            // the test.
            EXPECT_TRUE(correlator.Execute(xInput, result, {}));
        } catch (const VeskException& xError) {
            return Failure {xError.GetErrorNumber(), xError.what()};
        }
        return result;
    }

    // A scan through patch recognition and then the correlator, as a correlated scan runs.
    Outcome RecogniseAndCorrelate(const std::vector<HvSpectrum>& xScan)
    {
        RecognitionBasic recognition(&parent);
        std::vector<HvSpectrum> patches;
        // Recognition reports failure through its return value here, so the fixture supplies the
        // number and text that ExpectFailure compares.
        if (!recognition.Execute(xScan, patches, {}))
            return Failure {0x2102, "recognition failed"};
        return Correlate(patches);
    }
};

void ExpectChart(const Outcome& xOutcome, const std::vector<HvSpectrum>& xChart, const std::string& xWhat)
{
    // The streamed part is evaluated only when the assertion fails, and then the variant does hold
    // a Failure, so std::get cannot throw. A failed ASSERT returns from this helper only; the
    // calling test goes on.
    ASSERT_TRUE(std::holds_alternative<std::vector<HvSpectrum>>(xOutcome))
        << xWhat << ": " << std::get<Failure>(xOutcome).message;
    const auto& spectra = std::get<std::vector<HvSpectrum>>(xOutcome);
    // Must stop here on a mismatch, since the loop indexes both vectors by the chart's size.
    ASSERT_EQ(spectra.size(), xChart.size()) << xWhat;
    for (size_t i = 0; i < xChart.size(); ++i)
        EXPECT_LE(LargestBandDifference(spectra[i], xChart[i]), kNoiseTolerance) << xWhat << ", patch " << i;
}

void ExpectFailure(const Outcome& xOutcome, int32_t xNumber, const std::string& xMessage)
{
    // Stops before the std::get calls below, which would throw on a successful outcome.
    ASSERT_TRUE(std::holds_alternative<Failure>(xOutcome)) << xMessage;
    EXPECT_EQ(std::get<Failure>(xOutcome).number, xNumber) << xMessage;
    EXPECT_EQ(std::get<Failure>(xOutcome).message, xMessage);
}

// The chart's nominal values are never exactly what the instrument reads.
LineType NominalLine(const std::vector<HvSpectrum>& xChart)
{
    LineType line = LabLine(xChart);
    // The fixed seed gives the same offsets on each call. Each coordinate moves by at most 1, so a
    // patch ends up at most sqrt(3), about 1.73, from its measured colour.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> offset(-1.0f, 1.0f);
    for (std::vector<float>& patch : line)
        for (float& value : patch)
            value += offset(random);
    return line;
}

TEST_F(RecognitionCorrelatorTest, ScanInEitherDirectionComesBackInChartOrder)
{
    const std::vector<HvSpectrum> chart = Chart(24);
    SetLine("ReferenceChartLab", NominalLine(chart));
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        ScanSettings settings;
        settings.seed = seed;
        const std::vector<HvSpectrum> scan = Scan(chart, settings);
        ExpectChart(RecogniseAndCorrelate(scan), chart, "forward, seed " + std::to_string(seed));
        // The expected order is the same as for the forward scan, so the correlator has to find
        // the direction itself and turn the strip round.
        ExpectChart(RecogniseAndCorrelate(Reversed(scan)), chart, "backward, seed " + std::to_string(seed));
    }
}

TEST_F(RecognitionCorrelatorTest, ASpuriousPatchInTheScanIsLeftOut)
{
    const std::vector<HvSpectrum> chart = Chart(24);
    SetLine("ReferenceChartLab", NominalLine(chart));
    std::vector<HvSpectrum> scanned = chart;
    // Lands between chart patches 10 and 11, giving 25 scanned patches against 24 references. The
    // comparison is still with the unchanged chart, so exactly this patch has to go.
    scanned.insert(scanned.begin() + 11, Flat(0.6f));
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        ScanSettings settings;
        settings.seed = seed;
        const std::vector<HvSpectrum> scan = Scan(scanned, settings);
        ExpectChart(RecogniseAndCorrelate(scan), chart, "forward, seed " + std::to_string(seed));
        ExpectChart(RecogniseAndCorrelate(Reversed(scan)), chart, "backward, seed " + std::to_string(seed));
    }
}

TEST_F(RecognitionCorrelatorTest, AMissingPatchAndABlankSheetFail)
{
    const std::vector<HvSpectrum> chart = Chart(24);
    SetLine("ReferenceChartLab", NominalLine(chart));
    std::vector<HvSpectrum> scanned = chart;
    scanned.erase(scanned.begin() + 7);
    // An extra patch can be dropped but a missing one cannot be made up. The message names the
    // reference count first, then the scanned count.
    ExpectFailure(RecogniseAndCorrelate(Scan(scanned, ScanSettings())), 0x2125,
        "Correlation failed (could not correlate 24 with 23 patches)");
    // With no patches on the sheet the run ends in recognition, so the correlator is not reached
    // and its own error numbers do not appear.
    ExpectFailure(RecogniseAndCorrelate(Scan({}, ScanSettings())), 0x2102, "recognition failed");
}

TEST_F(RecognitionCorrelatorTest, EqualScoresInBothDirectionsChooseTheBackwardResult)
{
    // Two spectra of one colour that differ in the last band only: the result shows which
    // direction was taken.
    const HvSpectrum first = ChartPatch(2);
    std::vector<float> values = first.GetValues();
    values.back() += 1e-4f;
    const HvSpectrum twin(values);
    // Precondition of the test: if the change in the last band altered the colour, the two
    // directions would no longer score the same.
    ASSERT_EQ(LabOf(first), LabOf(twin));
    const HvSpectrum middle = ChartPatch(3);
    // The line reads the same from both ends, so the scan {first, middle, twin} fits equally well
    // either way. Only the position of twin in the result tells the directions apart: last if
    // forward, first if backward.
    SetLine("ReferenceChartLab", LabLine({first, middle, first}));

    const Outcome outcome = Correlate({first, middle, twin});
    ASSERT_TRUE(std::holds_alternative<std::vector<HvSpectrum>>(outcome));
    EXPECT_EQ(std::get<std::vector<HvSpectrum>>(outcome), (std::vector<HvSpectrum> {twin, middle, first}));
}

TEST_F(RecognitionCorrelatorTest, ABlankReferencePatchTakesAnyScannedPatch)
{
    const std::vector<HvSpectrum> chart = Chart(5);
    LineType line = LabLine(chart);
    // A lightness of -1000, far outside the real range, marks the reference patch as blank. The
    // entry still takes up a place in the line, so a scanned patch is needed for it.
    line[2] = {-1000.0f, 0.0f, 0.0f};
    SetLine("ReferenceChartLab", line);
    std::vector<HvSpectrum> scanned = chart;
    // Replaces the patch at the blank position by a dark flat one. It has to come back unchanged
    // in its place, neither dropped as spurious nor counted as a mismatch.
    scanned[2] = Flat(0.05f);
    const Outcome outcome = Correlate(scanned);
    ASSERT_TRUE(std::holds_alternative<std::vector<HvSpectrum>>(outcome));
    EXPECT_EQ(std::get<std::vector<HvSpectrum>>(outcome), scanned);
}

TEST_F(RecognitionCorrelatorTest, AnAlignmentAppliesAtMostTwentyEdits)
{
    const std::vector<HvSpectrum> chart = Chart(5);
    SetLine("ReferenceChartLab", LabLine(chart));
    // Removing one spurious patch is one edit. With 20 extras, 25 patches shrink to 5 in exactly
    // 20 edits; with 21 extras, 26 patches would need one more than is applied.
    for (const int32_t extra : {20, 21}) {
        std::vector<HvSpectrum> scanned = chart;
        // Spurious patches unlike their neighbours, which no merge takes away.
        for (int32_t i = 0; i < extra; ++i)
            scanned.push_back(Flat(i % 2 == 0 ? 0.05f + 0.02f * static_cast<float>(i) : 0.95f));
        // The even extras run from 0.05 to at most 0.45 and the odd ones are 0.95, so neighbours
        // among them differ by at least 0.5.
        const Outcome outcome = Correlate(scanned);
        if (extra == 20) {
            ASSERT_TRUE(std::holds_alternative<std::vector<HvSpectrum>>(outcome));
            EXPECT_EQ(std::get<std::vector<HvSpectrum>>(outcome), chart);
        } else {
            ExpectFailure(outcome, 0x2125, "Correlation failed (could not correlate 5 with 26 patches)");
        }
    }
}

// Random strips: a reference drawn from few colours (so that scores tie), with blanks and nominal
// offsets; a scan of it with patches missing, cut in two, or spurious, in either direction.
struct SeededCase {
    // In scanning order, reversed in about half the cases. It can hold fewer than three patches,
    // and the test skips those cases.
    std::vector<HvSpectrum> scan;
    LineType line;
};

SeededCase MakeSeededCase(uint32_t xSeed)
{
    std::mt19937 random(xSeed);
    // All draws share one generator, so adding, removing or reordering a draw changes everything
    // that follows it in the case, and with it the mix of successes and failures the test counts.
    auto draw = [&](uint32_t xBound) { return static_cast<uint32_t>(random() % xBound); };
    std::uniform_real_distribution<float> offset(-2.0f, 2.0f);
    const std::vector<HvSpectrum> palette = Chart(8);
    SeededCase result;
    // Gives 3 to 28 reference patches from a palette of 8 colours, so repeats are common and from
    // 9 patches on unavoidable.
    const uint32_t count = 3 + draw(26);
    for (uint32_t j = 0; j < count; ++j) {
        const HvSpectrum& patch = palette[draw(static_cast<uint32_t>(palette.size()))];
        std::vector<float> lab = LabOf(patch);
        // Of ten values, 0 and 1 make the patch blank, 2 to 4 shift each coordinate by up to 2,
        // and 5 to 9 keep the exact colour.
        const uint32_t kind = draw(10);
        if (kind < 2)
            lab[0] = -1000.0f;
        else if (kind < 5)
            for (float& value : lab)
                value += offset(random);
        result.line.push_back(lab);

        // Of sixteen values, 0 leaves the patch out of the scan, 1 puts a random palette patch
        // before it, 2 scans it 5 % brighter, and 3 adds a copy 1 % brighter after it, like a
        // patch cut in two. The rest scan it as it is.
        const uint32_t scanKind = draw(16);
        if (scanKind == 0)
            continue;
        if (scanKind == 1)
            result.scan.push_back(palette[draw(static_cast<uint32_t>(palette.size()))]);
        result.scan.push_back(scanKind == 2 ? Scaled(patch, 1.05f) : patch);
        if (scanKind == 3)
            result.scan.push_back(Scaled(patch, 1.01f));
    }
    if (draw(2) == 0)
        result.scan = Reversed(result.scan);
    return result;
}

TEST_F(RecognitionCorrelatorTest, FastAlignmentGivesWhatThePlainFormGives)
{
    int successes = 0;
    int failures = 0;
    // A weight of 0 makes edits that leave the cost as it is; a threshold of 0 merges nothing.
    const double weights[] = {160.0, 0.0, 25.0};
    const double thresholds[] = {4.0, 10.0, 0.0};
    for (uint32_t seed = 1; seed <= 90; ++seed) {
        const SeededCase c = MakeSeededCase(seed);
        // The correlator refuses fewer than three patches before it aligns anything, so there
        // would be no alignment to compare.
        if (c.scan.size() < 3)
            continue;
        // The two indices together depend on seed modulo 9, so the 90 seeds visit each of the nine
        // weight and threshold pairs ten times. Seed 5, for example, takes weight 25 (5 % 3 = 2)
        // and threshold 10 (5 / 3 = 1).
        const double weight = weights[seed % 3];
        const double threshold = thresholds[(seed / 3) % 3];
        Node().SetValue<double>("ChartCorrelationWeight", weight);
        Node().SetValue<double>("ChartCorrelationDEThreshold", threshold);
        SetLine("ReferenceChartLab", c.line);
        Correlation::Strip strip;
        for (const HvSpectrum& spectrum : c.scan)
            strip.push_back(PatchFromSpectrum(spectrum));
        Correlation::Strip reference;
        for (const std::vector<float>& lab : c.line)
            reference.emplace_back(lab[0], lab[1], lab[2]);

        const LiteralOutcome expected = LiteralCorrelateForwardBackward(strip, reference, weight, threshold);
        const Outcome outcome = Correlate(c.scan);
        if (std::holds_alternative<std::string>(expected)) {
            ++failures;
            SCOPED_TRACE("seed " + std::to_string(seed));
            // The literal form returns its failure as the complete message, so the patch counts in
            // the text are compared too.
            ExpectFailure(outcome, 0x2125, std::get<std::string>(expected));
            continue;
        }
        ++successes;
        ASSERT_TRUE(std::holds_alternative<std::vector<HvSpectrum>>(outcome)) << "seed " << seed;
        std::vector<HvSpectrum> spectra;
        for (const CorrelationBasicElement& patch : std::get<Correlation::Strip>(expected))
            spectra.push_back(patch.mSpectrum);
        // Exact equality: the correlator has to pick the very same scanned spectra, even where
        // several choices score alike.
        EXPECT_EQ(std::get<std::vector<HvSpectrum>>(outcome), spectra) << "seed " << seed;
    }
    // Both kinds of outcome are compared.
    EXPECT_GE(successes, 10);
    EXPECT_GE(failures, 10);
}

TEST_F(RecognitionCorrelatorTest, PatchCountIsRecordedAndLimitedBeforeTheReferenceIsLookedAt)
{
    // The value before the first run, distinct from any real count.
    EXPECT_EQ(Node().GetValue<int32_t>("RecognitionNrRecognized"), -1);
    const std::vector<HvSpectrum> chart = Chart(5);
    // No line has been set yet, still the error is about the count: the count is checked first. It
    // is also recorded although the run fails.
    ExpectFailure(Correlate({chart[0], chart[1]}), 0x2124, "Too few patches for correlation");
    EXPECT_EQ(Node().GetValue<int32_t>("RecognitionNrRecognized"), 2);
    // Three patches are the fewest that pass the count check, so the missing line is now what
    // fails.
    ExpectFailure(Correlate({chart[0], chart[1], chart[2]}), 0x2121, "No reference data set");
    EXPECT_EQ(Node().GetValue<int32_t>("RecognitionNrRecognized"), 3);

    Node().SetValue<uint16_t>("ChartCorrelationMaxPatches", 4);
    ExpectFailure(Correlate(chart), 0x2124, "Too many patches for correlation");
    EXPECT_EQ(Node().GetValue<int32_t>("RecognitionNrRecognized"), 5);
    SetLine("ReferenceChartLab", LabLine({chart[0], chart[1], chart[2], chart[3]}));
    // The limit is inclusive: four patches pass with a maximum of four.
    EXPECT_TRUE(
        std::holds_alternative<std::vector<HvSpectrum>>(Correlate({chart[0], chart[1], chart[2], chart[3]})));

    try {
        // The count can be read but not written from outside, not even as text.
        Node().SetValue("RecognitionNrRecognized", "7");
        FAIL() << "the count was written";
    } catch (const VeskException& xError) {
        EXPECT_EQ(xError.GetErrorNumber(), 0x10001);
    }
}

TEST_F(RecognitionCorrelatorTest, AFailedCorrelationLeavesTheResultAlone)
{
    const std::vector<HvSpectrum> chart = Chart(6);
    SetLine("ReferenceChartLab", LabLine(chart));
    std::vector<HvSpectrum> result = {Flat(0.5f)};
    // Calls Execute directly, because Correlate keeps its result vector to itself. Three patches
    // cannot fill six references, so the run throws, and the caller's vector must still hold its
    // old content.
    EXPECT_THROW(correlator.Execute({chart[0], chart[1], chart[2]}, result, {}), VeskException);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0][0], 0.5f);
}

TEST_F(RecognitionCorrelatorTest, BadLinesAreRefusedAndKeepTheLineBefore)
{
    const LineType good = {{50.0f, 10.0f, -10.0f}, {60.0f, 0.0f, 0.0f}};
    SetLine("ReferenceChartLab", good);
    struct Case {
        std::string space;
        LineType line;
        int32_t number;
        std::string message;
    };
    // Patch numbers in the messages count from 0. The four-value Lab line is refused for its
    // infinity, not its size: setting a Lab line checks the values, including a surplus one, but
    // leaves the size to the correlation.
    const Case cases[] = {
        {"Lab", {{50.0f, 0.0f, 0.0f}}, 0x2123, "Invalid colorspace 'Lab'"},
        {"ReferenceChartRGB", {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f}}, 0x2121,
            "Invalid reference data size for patch 1"},
        {"ReferenceChartCMYK", {{1.0f, 2.0f, 3.0f}}, 0x2121, "Invalid reference data size for patch 0"},
        {"ReferenceChartLab", {{50.0f, 0.0f, 0.0f}, {kNaN, 0.0f, 0.0f}}, 0x2121,
            "Invalid reference data value for patch 1"},
        {"ReferenceChartLab", {{50.0f, 0.0f, 0.0f, kInfinity}}, 0x2121,
            "Invalid reference data value for patch 0"},
        {"ReferenceChartRGB", {{kInfinity, 0.0f, 0.0f}}, 0x2121, "Invalid reference data value for patch 0"},
        {"ReferenceChartCMYK", {{0.0f, 0.0f, 0.0f, kNaN}}, 0x2121,
            "Invalid reference data value for patch 0"},
    };
    for (const Case& c : cases) {
        try {
            SetLine(c.space, c.line);
            // Records the failure without leaving the test, so the check of the stored line and
            // the remaining cases still run.
            ADD_FAILURE() << c.message << " was accepted";
        } catch (const VeskException& xError) {
            EXPECT_EQ(xError.GetErrorNumber(), c.number) << c.message;
            EXPECT_EQ(std::string(xError.what()), c.message);
        }
        // Each refused line must leave the earlier one whole, with no patches of the new line
        // taken over before the bad one was found.
        EXPECT_EQ(Node().GetValue<LineType>("ChartCorrelationReferenceLine"), good) << c.message;
    }
}

TEST_F(RecognitionCorrelatorTest, LabPatchesOfAnotherSizeAreRefusedWhenUsed)
{
    const std::vector<HvSpectrum> chart = Chart(3);
    LineType line = LabLine(chart);
    line[0].push_back(1.0f);
    SetLine("ReferenceChartLab", line);
    // Stored with all four values, since a Lab line is kept as given.
    EXPECT_EQ(Node().GetValue<LineType>("ChartCorrelationReferenceLine"), line);
    ExpectFailure(Correlate(chart), 0x2121, "Invalid reference data size for patch 0");

    // An empty line is accepted and then counts as no line at all, which makes it the way to clear
    // a reference.
    SetLine("ReferenceChartLab", {});
    ExpectFailure(Correlate(chart), 0x2121, "No reference data set");
}

TEST_F(RecognitionCorrelatorTest, RgbAndCmykLinesAreStoredInCielab)
{
    SetLine("ReferenceChartRGB",
        {{255.0f, 255.0f, 255.0f}, {0.0f, 0.0f, 0.0f}, {200.0f, 40.0f, 90.0f, 7.0f}, {51.0f, 51.0f, 51.0f}});
    const LineType rgb = Node().GetValue<LineType>("ChartCorrelationReferenceLine");
    // Guards the indexing below; rgb[3] is also used later as the grey that the black ink has to
    // match.
    ASSERT_EQ(rgb.size(), 4u);
    // White is the D50 white, within the rounding of the conversion's matrix.
    EXPECT_NEAR(rgb[0][0], 100.0f, 0.05f);
    EXPECT_NEAR(rgb[0][1], 0.0f, 0.05f);
    EXPECT_NEAR(rgb[0][2], 0.0f, 0.05f);
    EXPECT_EQ(rgb[1], (std::vector<float> {0.0f, 0.0f, 0.0f}));
    // A saturated red-purple: light, red and somewhat blue; the fourth value plays no part.
    EXPECT_GT(rgb[2][0], 30.0f);
    EXPECT_GT(rgb[2][1], 40.0f);
    EXPECT_EQ(rgb[2].size(), 3u);

    // The colour space applies when a line is set, not to the line stored.
    Node().SetValue<std::string>("ReferenceChartColorSpace", "ReferenceChartLab");
    EXPECT_EQ(Node().GetValue<LineType>("ChartCorrelationReferenceLine"), rgb);

    // No ink is RGB white; full black ink alone covers 80 % of the light, RGB 51.
    SetLine("ReferenceChartCMYK", {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 100.0f}});
    const LineType cmyk = Node().GetValue<LineType>("ChartCorrelationReferenceLine");
    ASSERT_EQ(cmyk.size(), 2u);
    // Exact, because no ink leads to the same RGB 255 input as the white patch. The black one goes
    // through 255 * (1 - 0.8) = 51, where rounding may differ, so it gets a tolerance.
    EXPECT_EQ(cmyk[0], rgb[0]);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(cmyk[1][i], rgb[3][i], 1e-3f) << i;

    try {
        // The line can be read only as its own type; asking for a string is an error, not a
        // conversion.
        correlator.GetProperties()->GetValue<std::string>("ChartCorrelationReferenceLine");
        FAIL() << "the line has a text form";
    } catch (const VeskException& xError) {
        EXPECT_EQ(xError.GetErrorNumber(), 0x10004);
    }
}

TEST(RecognitionCorrelatorLifetimeTest, ASetKeptBeyondItsCorrelatorNoLongerReachesIt)
{
    Properties parent(nullptr, "Handler");
    std::shared_ptr<Properties> node;
    {
        RecognitionCorrelator correlator(&parent);
        // Shares ownership of the node, so the node outlives the correlator destroyed at the end
        // of this block.
        node = correlator.GetProperties();
    }
    try {
        // The value belongs to the destroyed correlator, so the read has to end in an error
        // instead of touching the dead object.
        node->GetValue<LineType>("ChartCorrelationReferenceLine");
        FAIL() << "the line was read";
    } catch (const VeskException& xError) {
        EXPECT_EQ(xError.GetErrorNumber(), 0x10005);
    }
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
