/*
 * Feeds synthetic spectrum scans to RecognitionBasic and checks which patches come back, in which
 * order and how exactly. Scans are either crisp runs built here by CrispScan or generated by Scan
 * from the ScanStrip helpers; the fixture passes them through Execute, and ExpectSpectra compares
 * the outcome patch by patch. Settings are written to the properties of the shared recognition
 * object and hold for later scans of the same test. Some tests also listen to the debug observers,
 * recomputing the edge levels and colour differences from the reported series. The position tests
 * at the end add a position for each record and check how that changes the patches found.
 */
#include "DeviceDriver/Vesk/src/HighLevel/RecognitionBasic.h"

#include "Varlum/VarlumService.h"
#include "tests/DeviceDriver/Vesk/HighLevel/ScanStrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {
namespace {

using namespace Testing;
using Utilities::Configuration::Properties;
using Varlum::HvMeasureConditions;
using Varlum::VarlumService;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rounding of a float average of equal values.
constexpr float kRounding = 1e-6f;
// A scan averaged over the steady records of a patch lies within the noise of the patch itself.
constexpr float kNoiseTolerance = 0.0005f + kRounding;

// GoogleTest builds a new fixture for each test, so properties and observers set in one test do
// not reach the next. Within a test they stay until set again.
class RecognitionBasicTest : public testing::Test {
protected:
    // Must stay declared before recognition, which takes its address: members are built in
    // declaration order and destroyed in reverse.
    Properties parent {nullptr, "Handler"};
    RecognitionBasic recognition {&parent};

    // Turns a false return of Execute into nullopt, so a failed scan differs from one that
    // succeeds with an empty list. The partial output is lost here; a test that needs to see it
    // after a failure has to call Execute itself.
    std::optional<std::vector<HvSpectrum>> Recognise(
        const std::vector<HvSpectrum>& xScan, const std::vector<uint16_t>& xPositions = {})
    {
        std::vector<HvSpectrum> output;
        if (!recognition.Execute(xScan, output, xPositions))
            return std::nullopt;
        return output;
    }

    // Callers name T explicitly: a plain 0 or 3 would otherwise be deduced as int and not stored
    // as uint16_t.
    template <typename T> void Set(const std::string& xKey, T xValue)
    {
        recognition.GetProperties()->SetValue<T>(xKey, xValue);
    }
};

// Crisp patches without noise: each patch of k records is a run of k - 1 pairs inside it.
std::vector<HvSpectrum> CrispScan(const std::vector<std::pair<HvSpectrum, int32_t>>& xPatches)
{
    std::vector<HvSpectrum> scan;
    for (const auto& [spectrum, records] : xPatches)
        scan.insert(scan.end(), static_cast<size_t>(records), spectrum);
    return scan;
}

// The ASSERT lines leave only this helper, not the calling test, so a loop over cases goes on
// after a failure. The size check has to come before the loop, which indexes both lists. A NaN
// difference fails too, since no comparison with NaN holds.
void ExpectSpectra(const std::optional<std::vector<HvSpectrum>>& xFound,
    const std::vector<HvSpectrum>& xExpected, float xTolerance, const std::string& xWhat)
{
    ASSERT_TRUE(xFound.has_value()) << xWhat;
    ASSERT_EQ(xFound->size(), xExpected.size()) << xWhat;
    for (size_t i = 0; i < xExpected.size(); ++i)
        EXPECT_LE(LargestBandDifference((*xFound)[i], xExpected[i]), xTolerance) << xWhat << ", patch " << i;
}

TEST_F(RecognitionBasicTest, UnevenBlurredScanGivesEachPatchOnceInScanOrder)
{
    const std::vector<HvSpectrum> chart = Chart(24);
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        ScanSettings settings;
        settings.seed = seed;
        const std::vector<HvSpectrum> scan = Scan(chart, settings);
        ExpectSpectra(Recognise(scan), chart, kNoiseTolerance, "forward, seed " + std::to_string(seed));
        // The backward scan must give the reversed chart, which shows that the result follows the
        // order of the records.
        ExpectSpectra(Recognise(Reversed(scan)), Reversed(chart), kNoiseTolerance,
            "backward, seed " + std::to_string(seed));
    }
}

TEST_F(RecognitionBasicTest, ScansWithoutTwoStrongColourChangesFailAndLeaveTheOutputAlone)
{
    ScanSettings settings;
    // The last case has ordinary pairs at both ends, but its NaN record belongs to the two pairs
    // in the middle, and the scan is expected to fail as a whole.
    const std::vector<std::pair<std::string, std::vector<HvSpectrum>>> cases = {
        {"no spectrum", {}},
        {"one spectrum", {ChartPatch(0)}},
        {"a blank sheet", Scan({}, settings)},
        {"one colour change", {Paper(), ChartPatch(3)}},
        {"a spectrum without colour", {Paper(), ChartPatch(1), Flat(kNaN), ChartPatch(2), Paper()}},
    };
    for (const auto& [what, scan] : cases) {
        // A marker value put in beforehand: after the failure the list must still hold this one
        // spectrum, neither cleared nor extended.
        std::vector<HvSpectrum> output = {Flat(0.5f)};
        EXPECT_FALSE(recognition.Execute(scan, output, {})) << what;
        ASSERT_EQ(output.size(), 1u) << what;
        EXPECT_EQ(output[0][0], 0.5f) << what;
    }
}

TEST_F(RecognitionBasicTest, ParametersAreReadAtEachScan)
{
    const std::vector<HvSpectrum> scan = Scan(Chart(6), ScanSettings());
    // No colour difference in the scan comes near 1000, so no pair counts as a strong change and
    // the scan fails. Setting 2.0 on the same object must bring the patches back, which would not
    // happen if the limit were read once at construction.
    Set<float>("RecognitionBasicUselessLimit", 1000.0f);
    EXPECT_FALSE(Recognise(scan).has_value());
    Set<float>("RecognitionBasicUselessLimit", 2.0f);
    ExpectSpectra(Recognise(scan), Chart(6), kNoiseTolerance, "limit restored");
}

TEST_F(RecognitionBasicTest, ShortRunsBetweenMuchLongerOnesAreDropped)
{
    // A patch of n records counts as n - 1 pairs. Both neighbours must be long enough: in the
    // third row the runs are 12, 2 and 5, and although 2 is within 12 / 4, it exceeds 5 / 4, so
    // the middle patch stays.
    struct Case {
        int32_t before, middle, after; // records of the three patches
        uint16_t factor, maximum;
        bool middleKept;
    };
    const Case cases[] = {
        {13, 3, 10, 4, 3, false}, // 2 pairs <= 9 / 4 and <= 3
        {21, 5, 21, 4, 3, true}, // 4 pairs <= 20 / 4 but above the maximum
        {13, 3, 6, 4, 3, true}, // 2 pairs > 5 / 4
        {13, 3, 10, 4, 0, true}, // a maximum of 0 drops nothing
        {13, 3, 10, 0, 3, false}, // a factor of 0 asks nothing of the neighbours
        {21, 5, 21, 0, 3, true}, // ... but the maximum still holds
    };
    for (const Case& c : cases) {
        // Both values are set for each row, because the object still holds those of the row
        // before.
        Set<uint16_t>("RecognitionBasicKickOutFactor", c.factor);
        Set<uint16_t>("RecognitionBasicKickOutMaximum", c.maximum);
        const std::vector<HvSpectrum> scan = CrispScan({{Paper(), 10}, {ChartPatch(0), c.before},
            {ChartPatch(1), c.middle}, {ChartPatch(2), c.after}, {Paper(), 10}});
        std::vector<HvSpectrum> expected = {ChartPatch(0), ChartPatch(1), ChartPatch(2)};
        if (!c.middleKept)
            expected.erase(expected.begin() + 1);
        ExpectSpectra(Recognise(scan), expected, kRounding,
            "runs " + std::to_string(c.before - 1) + ", " + std::to_string(c.middle - 1) + ", "
                + std::to_string(c.after - 1) + ", factor " + std::to_string(c.factor));
    }
}

TEST_F(RecognitionBasicTest, AnyFilterSizeGivesFiniteEdgeLevelsAndThePatches)
{
    // 11 useful pairs: the default window holds 2 of them; 0.01 makes a window of none, 1.0 and
    // above one wider than the region.
    const std::vector<HvSpectrum> scan
        = CrispScan({{Paper(), 8}, {ChartPatch(0), 5}, {ChartPatch(1), 6}, {Paper(), 8}});
    std::vector<float> levels;
    // The integer observer does nothing but has to be there: with one of the two missing, neither
    // is called. The lambda refers to a local of this test while recognition outlives the test
    // body, so no scan may run after the body ends, for example in a TearDown.
    recognition.SetDebugObservers(
        [&](uint32_t xId, const float* xValues, uint32_t xCount) {
            if (xId == RecognitionBasic::kSeriesEdgeLevels)
                levels.assign(xValues, xValues + xCount);
        },
        [](uint32_t, const int32_t*, uint32_t) {});
    for (const float size : {0.2f, 0.0f, 0.01f, 1.0f, 1.5f, 100.0f, -1.0f, kNaN}) {
        Set<float>("RecognitionBasicFilterSize", size);
        ExpectSpectra(Recognise(scan), {ChartPatch(0), ChartPatch(1)}, kRounding,
            "filter size " + std::to_string(size));
        for (const float level : levels)
            EXPECT_TRUE(std::isfinite(level)) << size;
    }
}

TEST_F(RecognitionBasicTest, EdgeLevelsFollowTheLocalMeanAndTheLightnessFloor)
{
    std::vector<float> lightness;
    std::vector<float> differences;
    std::vector<float> levels;
    recognition.SetDebugObservers(
        [&](uint32_t xId, const float* xValues, uint32_t xCount) {
            std::vector<float> values(xValues, xValues + xCount);
            if (xId == RecognitionBasic::kSeriesLightness)
                lightness = values;
            else if (xId == RecognitionBasic::kSeriesDifferences)
                differences = values;
            else if (xId == RecognitionBasic::kSeriesEdgeLevels)
                levels = values;
        },
        [](uint32_t, const int32_t*, uint32_t) {});

    // Ten useful pairs (a window of two: the pair before each centre and the centre), and a long
    // scan with a wide window.
    const std::vector<std::vector<HvSpectrum>> scans
        = {CrispScan({{Paper(), 5}, {ChartPatch(0), 4}, {ChartPatch(7), 5}, {Paper(), 5}}),
            Scan(Chart(24), ScanSettings())};
    for (const std::vector<HvSpectrum>& scan : scans) {
        // This check also protects the two searches below, which have no bound of their own and
        // rely on a strong change being present.
        ASSERT_TRUE(Recognise(scan).has_value());
        ASSERT_EQ(levels.size(), scan.size() - 1);
        size_t first = 0;
        // Written as a negation so that a NaN difference is passed over like a weak one.
        while (!(differences[first] > 2.0f))
            ++first;
        size_t last = differences.size() - 1;
        while (!(differences[last] > 2.0f))
            --last;
        // In the short scan the strong pairs run from 4 to 13, so the window is 10 * 0.2 = 2 pairs
        // and half is 1. The cast cuts off any fraction.
        const auto window = static_cast<size_t>(static_cast<float>(last - first + 1) * 0.2f);
        const size_t half = window / 2;

        std::vector<float> expected(levels.size());
        // Centres stop half a window from each end, so the window stays inside the region. In the
        // short scan k runs from 5 to 12: the first mean takes pairs 4 and 5, the last 11 and 12.
        // With an even window the last strong pair, here 13, enters no mean.
        for (size_t k = first + half; k <= last - half; ++k) {
            float sum = 0.0f;
            for (size_t j = k - half; j < k - half + window; ++j)
                sum += differences[j];
            expected[k] = 0.6f * (sum / static_cast<float>(window));
        }
        // Pairs without a full window take the nearest computed level: in the short scan pairs 0
        // to 4 copy level 5, and pairs 13 to 17 copy level 12.
        for (size_t i = 0; i < levels.size(); ++i) {
            if (i < first + half)
                expected[i] = expected[first + half];
            if (i > last - half)
                expected[i] = expected[last - half];
        }
        // The floor needs a pass of its own. Applied in the loop above, it could raise the level
        // at last - half before the pairs behind it copy that level.
        for (size_t i = 0; i < levels.size(); ++i) {
            // The darker the pair, the higher the floor: 0.2 at lightness 100, 1.1 at 50 and 2.0
            // at 0. It applies from the first strong pair up to, but not including, the last one.
            const float floor = 0.2f + (100.0f - lightness[i]) / 100.0f * 1.8f;
            if (i >= first && i < last && floor > expected[i])
                expected[i] = floor;
            // Exact equality of floats, so the sum, the division and the factor 0.6 above must
            // keep their order of evaluation; a regrouped formula may differ in the last bit.
            ASSERT_EQ(levels[i], expected[i]) << "pair " << i << " of " << levels.size();
        }
    }
}

TEST_F(RecognitionBasicTest, DebugSeriesComeInOrderOnlyWithBothObservers)
{
    const std::vector<HvSpectrum> scan = Scan(Chart(5), ScanSettings());
    // Both observers append to this one list, which records how float and integer series
    // interleave.
    std::vector<uint32_t> order;
    std::vector<float> differences;
    std::vector<int32_t> centres;
    auto floats = [&](uint32_t xId, const float* xValues, uint32_t xCount) {
        order.push_back(xId);
        if (xId == RecognitionBasic::kSeriesDifferences)
            differences.assign(xValues, xValues + xCount);
    };
    auto integers = [&](uint32_t xId, const int32_t* xValues, uint32_t xCount) {
        order.push_back(xId);
        if (xId == RecognitionBasic::kSeriesPatchCentres)
            centres.assign(xValues, xValues + xCount);
    };

    // With one observer null the scan must still succeed, but report nothing, not even to the
    // observer that is set.
    recognition.SetDebugObservers(floats, nullptr);
    ASSERT_TRUE(Recognise(scan).has_value());
    EXPECT_TRUE(order.empty());

    recognition.SetDebugObservers(floats, integers);
    ASSERT_TRUE(Recognise(scan).has_value());
    // The ids are listed in the order of the calls, which is not numeric: 8 comes before 5, and 10
    // before 9.
    EXPECT_EQ(order, (std::vector<uint32_t> {0, 1, 2, 3, 4, 8, 5, 6, 7, 10, 9}));
    EXPECT_EQ(centres.size(), 5u);

    // The differences are the CIEDE2000 of neighbouring records under D50, 2 degrees, absolute.
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition("Colorimetric.Illumination", "D50");
    conditions.SetMeasureCondition("Colorimetric.WhiteBase", "Absolute");
    conditions.SetMeasureCondition("ColorSpaceDescription.DeltaEFormula", "2000");
    // A scan of n records has n - 1 neighbouring pairs; difference i belongs to records i and i +
    // 1.
    ASSERT_EQ(differences.size(), scan.size() - 1);
    for (size_t i = 0; i + 1 < scan.size(); ++i)
        ASSERT_EQ(
            differences[i], VarlumService::GetDeltaE(scan[i], scan[i + 1], conditions, 1.0f, 1.0f, 1.0f))
            << i;
}

// Positions of crisp records, 10 units apart.
std::vector<uint16_t> EvenPositions(size_t xCount)
{
    std::vector<uint16_t> positions;
    // The products fit uint16_t up to 6554 records. The layout below has 172, ending at position
    // 1710.
    for (size_t i = 0; i < xCount; ++i)
        positions.push_back(static_cast<uint16_t>(10 * i));
    return positions;
}

class RecognitionBasicPositionTest : public RecognitionBasicTest {
protected:
    // Twelve patches of 10 records; patch 5 is twice as long (two equal patches side by side), and
    // between patches 8 and 9 lies a blip of 2 records.
    std::vector<std::pair<HvSpectrum, int32_t>> layout;
    // The twelve patches once each, without the paper and the blip. Each test adds to a copy what
    // it expects on top.
    std::vector<HvSpectrum> patches;

    void SetUp() override
    {
        // The parts end up as paper at 0, patches 0 to 8 at 1 to 9, the blip at 10, patches 9 to
        // 11 at 11 to 13 and paper at 14. The jumping positions further down depend on this
        // numbering.
        layout.push_back({Paper(), 20});
        for (int32_t p = 0; p < 12; ++p) {
            layout.push_back({ChartPatch(p), p == 5 ? 20 : 10});
            patches.push_back(ChartPatch(p));
            if (p == 8)
                layout.push_back({ChartPatch(20), 2});
        }
        layout.push_back({Paper(), 20});
        // The blip is left to the patch-size step.
        Set<uint16_t>("RecognitionBasicKickOutMaximum", 0);
        // With this value the blip, 2 records against the usual 10, is dropped once even positions
        // are given.
        Set<float>("RecognitionBasicMinimalPatchSize", 0.3f);
    }
};

TEST_F(RecognitionBasicPositionTest, WithoutPositionsEveryRunIsAPatch)
{
    const std::vector<HvSpectrum> scan = CrispScan(layout);
    std::vector<HvSpectrum> expected = patches;
    // Index 9 lies right behind patches 0 to 8, where the blip was scanned. The double patch 5
    // stays a single entry, as its equal records form one run.
    expected.insert(expected.begin() + 9, ChartPatch(20));
    ExpectSpectra(Recognise(scan), expected, kRounding, "no positions");
    // Positions one short of the scan cannot be matched to records; they must act as if none were
    // given, with neither a split nor paper in the result.
    ExpectSpectra(
        Recognise(scan, EvenPositions(scan.size() - 1)), expected, kRounding, "positions of another length");
}

TEST_F(RecognitionBasicPositionTest, PositionsSplitDoublePatchesDropBlipsAndKeepThePaper)
{
    const std::vector<HvSpectrum> scan = CrispScan(layout);
    std::vector<HvSpectrum> expected = patches;
    // Patch 5 covers 200 units where its neighbours cover 100, so it is expected twice. This
    // insertion must precede that of the paper, which moves the indices up by one.
    expected.insert(expected.begin() + 5, ChartPatch(5));
    expected.insert(expected.begin(), Paper());
    expected.push_back(Paper());
    ExpectSpectra(Recognise(scan, EvenPositions(scan.size())), expected, kRounding, "even positions");
}

TEST_F(RecognitionBasicPositionTest, PositionsWithoutAUsualSpacingChangeNoPatchButStillGiveThePaper)
{
    const std::vector<HvSpectrum> scan = CrispScan(layout);
    // Every second patch start jumps far ahead: no offset finds a spacing that holds, and the one
    // taken then lies before the first position.
    std::vector<uint16_t> jumping;
    uint16_t position = 0;
    for (size_t part = 0; part < layout.size(); ++part) {
        // The odd parts are 1, 3 and so on to 13, seven jumps in all, so the position ends at
        // 63000 and still fits uint16_t; an eighth jump would wrap round. Records of one part
        // share a position, and each even part repeats that of the part before it.
        if (part % 2 == 1)
            position = static_cast<uint16_t>(position + 9000);
        jumping.insert(jumping.end(), static_cast<size_t>(layout[part].second), position);
    }
    std::vector<HvSpectrum> expected = patches;
    // The blip stays and patch 5 is not doubled, as without positions; only the paper at both ends
    // shows that the positions were used.
    expected.insert(expected.begin() + 9, ChartPatch(20));
    expected.insert(expected.begin(), Paper());
    expected.push_back(Paper());
    ExpectSpectra(
        Recognise(scan, std::vector<uint16_t>(scan.size(), 7)), expected, kRounding, "equal positions");
    ExpectSpectra(Recognise(scan, jumping), expected, kRounding, "jumping positions");
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
