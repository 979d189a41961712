// The optics against their own calibration: a pipeline written here from the calibration block's
// fields (dark record, linearisation, band matrix, stray-light matrix, white reference over the
// temperature, references for light) must recover the scene that the test laid.
#include "tests/Simulator/Bench.h"

#include "Simulator/Bus.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Ostrel::Simulator::Testing {
namespace {

constexpr uint32_t kMinimalTicks = 20;
constexpr double kMsPerTick = 0.1;

using Bands = std::array<double, 36>;

enum class PathKind { Reflectance, Emission };

struct Pipeline {
    explicit Pipeline(const DecodedCalibrationType& xCalibration, PathKind xPath = PathKind::Reflectance,
        bool xUseStray = true, bool xUseLinearization = true)
        : cal(xCalibration)
    {
        const bool emission = xPath == PathKind::Emission;
        const auto& starts = emission ? cal.emissionStart : cal.reflectanceStart;
        const auto& coefficients = emission ? cal.emissionCoefficients : cal.reflectanceCoefficients;
        for (std::size_t j = 0; j < 36; ++j)
            for (std::size_t m = 0; m < 16; ++m)
                matrix[starts[j] + m][j] = coefficients[16 * j + m];
        for (std::size_t i = 0; i < 36; ++i)
            for (std::size_t j = 0; j < 36; ++j)
                stray[i][j] = (xUseStray ? cal.strayScale * cal.strayReduction[i + 36 * j] : 0.0)
                    + (i == j ? 1.0 : 0.0);
        if (!xUseLinearization)
            cal.linearization = {0, 0, 1, 0};
    }

    double Linearize(double x) const
    {
        double v = cal.linearization[0] * x;
        v = (v + cal.linearization[1]) * x;
        v = (v + cal.linearization[2]) * x;
        return cal.linearization[3] + v;
    }

    Bands Signal(const RecordType& xRecord, const std::array<double, 128>& xDark) const
    {
        Bands s {};
        for (std::size_t k = 0; k < 128; ++k) {
            const double l = Linearize(xRecord[6 + k] - xDark[k]);
            for (std::size_t j = 0; j < 36; ++j)
                s[j] += l * matrix[k][j];
        }
        Bands c {};
        for (std::size_t i = 0; i < 36; ++i)
            for (std::size_t j = 0; j < 36; ++j)
                c[j] += s[i] * stray[i][j];
        return c;
    }

    DecodedCalibrationType cal;
    std::array<std::array<double, 36>, 128> matrix {};
    std::array<std::array<double, 36>, 36> stray {};
};

std::array<double, 128> MeanPixels(const std::vector<RecordType>& xRecords)
{
    std::array<double, 128> mean {};
    for (const RecordType& record : xRecords)
        for (std::size_t k = 0; k < 128; ++k)
            mean[k] += record[6 + k];
    for (double& value : mean)
        value /= static_cast<double>(xRecords.size());
    return mean;
}

double DarkPixelLevel(Instrument& xInstrument)
{
    const std::vector<RecordType> records = Measure(xInstrument, false, kMinimalTicks, 16);
    double sum = 0;
    for (const RecordType& record : records)
        sum += record[2] + record[3];
    return sum / (2.0 * static_cast<double>(records.size()));
}

Bands Flat(double xValue)
{
    Bands b;
    b.fill(xValue);
    return b;
}

// Reflectance samples that stress different bands: dark, bright, a red, a wavy one.
std::vector<Bands> Samples()
{
    Bands red {};
    Bands wavy {};
    for (std::size_t j = 0; j < 36; ++j) {
        red[j] = j < 20 ? 0.04 : 0.04 + 0.8 * std::min(1.0, (static_cast<double>(j) - 20.0) / 5.0);
        wavy[j] = 0.45 + 0.35 * std::sin(static_cast<double>(j) * 0.7);
    }
    return {Flat(0.03), Flat(0.97), red, wavy};
}

/// White calibration and sample measurements as a careful driver makes them.
class ReflectanceBench {
public:
    ReflectanceBench(Instrument& xInstrument, const Pipeline& xPipeline)
        : mInstrument(xInstrument)
        , mPipeline(xPipeline)
    {
        const DecodedCalibrationType& cal = xPipeline.cal;
        mTicks = static_cast<uint32_t>(std::lround(cal.calibrationIntegrationTime / kMsPerTick));
        mInvalid = static_cast<uint32_t>(std::ceil(cal.invalidSampleTime / (mTicks * kMsPerTick)));
        const auto white = static_cast<uint32_t>(std::ceil(cal.calibrationScanTime / (mTicks * kMsPerTick)));
        mInstrument.RotateHead(HeadPosition::WhiteTile);
        Measure(mInstrument, true, 5000, 1); // preheat
        const std::array<double, 128> dark = MeanPixels(Measure(mInstrument, false, mTicks, 10));
        std::vector<RecordType> bright = Measure(mInstrument, true, mTicks, white + mInvalid);
        bright.erase(bright.begin(), bright.begin() + mInvalid);
        // Least-squares line of each band's white signal over the temperature word.
        std::vector<double> t;
        std::vector<Bands> c;
        for (const RecordType& record : bright) {
            t.push_back(record[136]);
            c.push_back(mPipeline.Signal(record, dark));
        }
        const double n = static_cast<double>(t.size());
        const double mt = std::accumulate(t.begin(), t.end(), 0.0) / n;
        for (std::size_t j = 0; j < 36; ++j) {
            double mc = 0;
            for (const Bands& b : c)
                mc += b[j];
            mc /= n;
            double sxy = 0;
            double sxx = 0;
            for (std::size_t i = 0; i < t.size(); ++i) {
                sxy += (t[i] - mt) * (c[i][j] - mc);
                sxx += (t[i] - mt) * (t[i] - mt);
            }
            mSlope[j] = sxy / sxx;
            mOffset[j] = mc - mt * mSlope[j];
        }
        mTemperatureSpread = *std::max_element(t.begin(), t.end()) - *std::min_element(t.begin(), t.end());
    }

    Bands MeasureSample(uint32_t xRecords = 5)
    {
        mInstrument.RotateHead(HeadPosition::Substrate);
        const std::array<double, 128> dark = MeanPixels(Measure(mInstrument, false, mTicks, 5));
        std::vector<RecordType> bright = Measure(mInstrument, true, mTicks, xRecords + mInvalid);
        bright.erase(bright.begin(), bright.begin() + mInvalid);
        Bands mean {};
        for (const RecordType& record : bright) {
            const Bands c = mPipeline.Signal(record, dark);
            for (std::size_t j = 0; j < 36; ++j) {
                const double white = record[136] * mSlope[j] + mOffset[j];
                mean[j] += c[j] / white * mPipeline.cal.reflectanceReference[j] / xRecords;
            }
        }
        return mean;
    }

    /// An uncounted scan at the substrate: one reflectance per record after the invalid ones.
    std::vector<Bands> MeasureScan()
    {
        mInstrument.RotateHead(HeadPosition::Substrate);
        const std::array<double, 128> dark = MeanPixels(Measure(mInstrument, false, mTicks, 5));
        std::vector<RecordType> bright = Scan(mInstrument, mTicks);
        bright.erase(bright.begin(), bright.begin() + std::min<std::ptrdiff_t>(mInvalid, std::ssize(bright)));
        std::vector<Bands> spectra;
        for (const RecordType& record : bright) {
            const Bands c = mPipeline.Signal(record, dark);
            Bands r {};
            for (std::size_t j = 0; j < 36; ++j)
                r[j] = c[j] / (record[136] * mSlope[j] + mOffset[j]) * mPipeline.cal.reflectanceReference[j];
            spectra.push_back(r);
        }
        return spectra;
    }

    double TemperatureSpread() const { return mTemperatureSpread; }

private:
    Instrument& mInstrument;
    const Pipeline& mPipeline;
    uint32_t mTicks = 0;
    uint32_t mInvalid = 0;
    Bands mSlope {};
    Bands mOffset {};
    double mTemperatureSpread = 0;
};

double WorstError(const Bands& xGot, const Bands& xWanted, bool xRelative = false)
{
    double worst = 0;
    for (std::size_t j = 0; j < 36; ++j) {
        const double error = std::abs(xGot[j] - xWanted[j]) / (xRelative ? xWanted[j] : 1.0);
        worst = std::max(worst, error);
    }
    return worst;
}

struct EffectsCase {
    const char* name;
    EffectsType effects;
};

EffectsType AllBut(bool EffectsType::*xOff)
{
    EffectsType effects;
    if (xOff)
        effects.*xOff = false;
    return effects;
}

class OpticsRoundTrip : public ::testing::TestWithParam<EffectsCase> {
protected:
    void SetUp() override
    {
        InstrumentConfigType config;
        config.effects = GetParam().effects;
        instrument = std::make_shared<Instrument>(config);
        bus.Plug(instrument);
        calibration = DecodeCalibration(instrument->GetFlashImage());
    }

    Bus bus;
    Instrument_ptr instrument;
    DecodedCalibrationType calibration;
};

TEST_P(OpticsRoundTrip, KnownReflectanceComesBackThroughTheCalibration)
{
    const Pipeline pipeline(calibration);
    ReflectanceBench bench(*instrument, pipeline);
    EXPECT_GT(bench.TemperatureSpread(), 5.0) << "the white records must span several temperature words";
    for (const Bands& sample : Samples()) {
        instrument->LaySample(sample);
        EXPECT_LT(WorstError(bench.MeasureSample(), sample), 0.001);
    }
    // Much later and much cooler, the white line over the temperature still holds.
    instrument->AdvanceTime(60000);
    instrument->LaySample(Samples()[3]);
    EXPECT_LT(WorstError(bench.MeasureSample(), Samples()[3]), 0.001);
}

Bands TestLight()
{
    Bands light {};
    for (std::size_t j = 0; j < 36; ++j)
        light[j] = 20.0 + 60.0 * std::exp(-std::pow((static_cast<double>(j) - 18.0) / 8.0, 2.0));
    return light;
}

/// Dark calibration on the white tile at two integration times, then three records of the light
/// at the port, corrected for the drift of the dark pixels.
Bands MeasureLight(Instrument& xInstrument, const DecodedCalibrationType& xCalibration, HeadPosition xPort,
    const Bands& xReference)
{
    const Pipeline pipeline(xCalibration, PathKind::Emission);
    xInstrument.RotateHead(HeadPosition::WhiteTile);
    const uint32_t t1 = 2500;
    const uint32_t t2 = 5000;
    const std::array<double, 128> m1 = MeanPixels(Measure(xInstrument, false, t1, 1));
    const std::array<double, 128> m2 = MeanPixels(Measure(xInstrument, false, t2, 1));
    const double level = DarkPixelLevel(xInstrument);
    xInstrument.RotateHead(xPort);
    const double drift = DarkPixelLevel(xInstrument) - level;
    const uint32_t ticks = xPort == HeadPosition::Ambient ? 3000 : 1000;
    const double ms = ticks * kMsPerTick;
    Bands mean {};
    for (const RecordType& record : Measure(xInstrument, false, ticks, 3)) {
        std::array<double, 128> dark {};
        for (std::size_t k = 0; k < 128; ++k) {
            const double slope = (m2[k] - m1[k]) / ((t2 - t1) * kMsPerTick);
            dark[k] = m2[k] - t2 * kMsPerTick * slope + ms * slope + drift;
        }
        const Bands p = pipeline.Signal(record, dark);
        for (std::size_t j = 0; j < 36; ++j)
            mean[j] += 1000.0 * (p[j] * xReference[j] / ms) / 3.0;
    }
    return mean;
}

TEST_P(OpticsRoundTrip, KnownLightComesBackAtEachPortThroughItsReference)
{
    const Bands light = TestLight();
    const struct {
        HeadPosition position;
        const Bands& reference;
    } ports[] = {{HeadPosition::Substrate, calibration.emissionReference},
        {HeadPosition::Projector, calibration.windowReference},
        {HeadPosition::Ambient, calibration.ambientReference}};
    for (const auto& port : ports) {
        instrument->LayLight(port.position, light);
        EXPECT_LT(
            WorstError(MeasureLight(*instrument, calibration, port.position, port.reference), light, true),
            0.005)
            << "head position " << static_cast<int>(port.position);
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, OpticsRoundTrip,
    ::testing::Values(EffectsCase {"AllOn", AllBut(nullptr)},
        EffectsCase {"NoTemperatureDrift", AllBut(&EffectsType::temperatureDrift)},
        EffectsCase {"NoLampWarmUp", AllBut(&EffectsType::lampWarmUp)},
        EffectsCase {"NoStrayLight", AllBut(&EffectsType::strayLight)},
        EffectsCase {"NoNonLinearity", AllBut(&EffectsType::nonLinearity)},
        EffectsCase {"NoDarkCurrent", AllBut(&EffectsType::darkCurrent)},
        EffectsCase {"NoNoise", AllBut(&EffectsType::noise)}),
    [](const auto& xInfo) { return std::string(xInfo.param.name); });

// The effects are real: a pipeline that leaves out the stray-light correction or the
// linearisation misses the truth by more than the tolerance.
TEST(OpticsEffects, StrayLightAndNonLinearityMatterToTheResult)
{
    Bus bus;
    Instrument_ptr instrument = bus.Plug();
    const DecodedCalibrationType calibration = DecodeCalibration(instrument->GetFlashImage());
    const Bands sample = Samples()[2];
    for (const auto& [useStray, useLinearization] : {std::pair {false, true}, std::pair {true, false}}) {
        const Pipeline pipeline(calibration, PathKind::Reflectance, useStray, useLinearization);
        ReflectanceBench bench(*instrument, pipeline);
        instrument->LaySample(sample);
        EXPECT_GT(WorstError(bench.MeasureSample(), sample), 0.003);
    }
}

TEST(OpticsLayouts, EveryLayoutDescribesItsOwnOptics)
{
    for (uint16_t layout = 3; layout <= 6; ++layout) {
        InstrumentConfigType config;
        config.layoutVersion = layout;
        Bus bus;
        Instrument_ptr instrument = bus.Plug(config);
        const DecodedCalibrationType calibration = DecodeCalibration(instrument->GetFlashImage());
        const Pipeline pipeline(calibration);
        ReflectanceBench bench(*instrument, pipeline);
        instrument->LaySample(Samples()[3]);
        EXPECT_LT(WorstError(bench.MeasureSample(), Samples()[3]), 0.001) << "layout " << layout;
        instrument->LayLight(HeadPosition::Projector, TestLight());
        const Bands seen
            = MeasureLight(*instrument, calibration, HeadPosition::Projector, calibration.windowReference);
        EXPECT_LT(WorstError(seen, TestLight(), true), 0.005) << "layout " << layout;
    }
}

// The distinct levels that a scan dwells on for a few records, in the order met.
std::vector<double> Plateaus(const std::vector<Bands>& xScan, const std::vector<double>& xLevels)
{
    std::vector<double> found;
    std::size_t run = 0;
    double runLevel = -1;
    for (const Bands& spectrum : xScan) {
        const double mean = std::accumulate(spectrum.begin(), spectrum.end(), 0.0) / 36.0;
        double level = -1;
        for (double candidate : xLevels)
            if (std::abs(mean - candidate) < 0.003)
                level = candidate;
        run = level == runLevel ? run + 1 : 1;
        runLevel = level;
        if (level >= 0 && run == 3 && (found.empty() || found.back() != level))
            found.push_back(level);
    }
    return found;
}

TEST(OpticsStrip, ScanShowsEveryPatchInChartOrderEitherWayWithBlurredEdges)
{
    Bus bus;
    Instrument_ptr instrument = bus.Plug();
    const Pipeline pipeline(DecodeCalibration(instrument->GetFlashImage()));
    ReflectanceBench bench(*instrument, pipeline);
    const std::vector<double> greys {0.1, 0.7, 0.3, 0.5, 0.2, 0.6};
    StripType strip;
    strip.paper = Flat(0.9);
    for (double grey : greys)
        strip.patches.push_back(PatchType {7.0, Flat(grey)});
    std::vector<double> levels = greys;
    levels.push_back(0.9);
    for (const bool backward : {false, true}) {
        strip.backward = backward;
        instrument->LayStrip(strip);
        const std::vector<Bands> scan = bench.MeasureScan();
        std::vector<double> expected {0.9};
        if (backward)
            expected.insert(expected.end(), greys.rbegin(), greys.rend());
        else
            expected.insert(expected.end(), greys.begin(), greys.end());
        expected.push_back(0.9);
        EXPECT_EQ(Plateaus(scan, levels), expected) << (backward ? "backward" : "forward");
        // The aperture blurs the edge from the paper to the first patch over several records.
        const std::size_t blurred = std::count_if(scan.begin(), scan.end(), [&](const Bands& xSpectrum) {
            const double first = backward ? greys.back() : greys.front();
            return xSpectrum[10] < 0.85 && xSpectrum[10] > first + 0.05;
        });
        EXPECT_GE(blurred, 3U);
    }
}

TEST(OpticsEffects, SameSeedGivesSameRecordsAndAnotherSeedOthers)
{
    auto records = [](uint64_t xSeed) {
        InstrumentConfigType config;
        config.noiseSeed = xSeed;
        Bus bus;
        Instrument_ptr instrument = bus.Plug(config);
        return Measure(*instrument, true, 80, 4);
    };
    EXPECT_EQ(records(7), records(7));
    EXPECT_NE(records(7), records(8));
}

} // namespace
} // namespace Ostrel::Simulator::Testing
