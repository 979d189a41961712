// The measurement handlers against the simulated instrument with every physical effect switched on
// (temperature drift, lamp warm-up, stray light, non-linearity, dark current, noise): what the
// handlers return is compared with the truth laid before the sensor, never with their own output.
#include "DeviceDriver/Vesk/src/LowLevel/LowLevelInterface.h"

#include "DeviceDriver/Vesk/src/HighLevel/NonReflectanceMeasurementHandler.h"
#include "DeviceDriver/Vesk/src/HighLevel/ReflectanceMeasurementHandler.h"
#include "Simulator/Bus.h"
#include "Varlum/VarlumService.h"
#include "tests/DeviceDriver/Vesk/HighLevel/HandlerTesting.h"
#include "tests/DeviceDriver/Vesk/HighLevel/ScanStrip.h"
#include "tests/Platform/Usb/Bench/Connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {
namespace {

using Simulator::BandArray;
using Simulator::Bus;
using Simulator::HeadPosition;
using Simulator::Instrument_ptr;
using Simulator::PatchType;
using Simulator::StripType;
using Testing::ExpectVeskError;
using Utilities::Configuration::Properties;
using Varlum::HvMeasureConditions;
using Varlum::HvSpectrum;

using LineType = std::vector<std::vector<float>>;

// An absolute difference: a true band of 0.5 has to come back strictly between 0.499 and 0.501.
constexpr double kReflectanceTolerance = 0.001;
// A share of the true value, as the lights differ in level: a band of 60 may be off by less than
// 0.3.
constexpr double kLightTolerance = 0.005;
// Absolute again, and twice the tolerance of a still sample.
constexpr double kScannedPatchTolerance = 0.002;
constexpr int32_t kChartPatches = 24;

// Brings a spectrum into the simulator's band type, so that a chart patch can be laid on the strip
// and also serve as the truth to compare with.
BandArray Bands(const HvSpectrum& xSpectrum)
{
    BandArray bands {};
    for (int band = 0; band < 36; ++band)
        bands[static_cast<std::size_t>(band)] = xSpectrum[band];
    return bands;
}

// Gives the simulator's band type. Testing::Flat, which supplies the spurious patch of the scan
// test, is a different function whose result goes into a list of HvSpectrum.
BandArray Flat(double xValue)
{
    BandArray bands {};
    bands.fill(xValue);
    return bands;
}

// Returns the largest deviation of a single band, not a mean, so one bad band cannot hide among
// good ones. With xRelative the difference is divided by the truth, which therefore must not be
// zero in any band.
double WorstDifference(const HvSpectrum& xGot, const BandArray& xTruth, bool xRelative)
{
    double worst = 0.0;
    for (std::size_t band = 0; band < 36; ++band) {
        const double difference = std::abs(xGot[static_cast<int>(band)] - xTruth[band]);
        worst = std::max(worst, xRelative ? difference / xTruth[band] : difference);
    }
    return worst;
}

// A light of smooth spectral power in the instrument's units, like a display's white.
BandArray Light(double xScale)
{
    // The curve peaks at band 18 with 80 * xScale and falls towards 20 * xScale at both ends,
    // about 20.4 * xScale at band 0. No band comes near zero, which the relative comparison needs.
    BandArray light {};
    for (std::size_t band = 0; band < 36; ++band)
        light[band]
            = xScale * (20.0 + 60.0 * std::exp(-std::pow((static_cast<double>(band) - 18.0) / 8.0, 2.0)));
    return light;
}

// Turns the chart into the reference line for the correlation: one entry of L, a and b per patch,
// in chart order. The conditions fix illuminant, observer and white base, on which the numbers
// depend.
LineType LabLine(const std::vector<HvSpectrum>& xChart)
{
    HvMeasureConditions conditions;
    conditions.SetMeasureCondition("Colorimetric.Illumination", "D50");
    conditions.SetMeasureCondition("Colorimetric.Observer", "TwoDegree");
    conditions.SetMeasureCondition("Colorimetric.WhiteBase", "Absolute");
    conditions.SetMeasureCondition("ColorSpaceDescription.Type", "CIELab");
    LineType line;
    for (const HvSpectrum& patch : xChart) {
        const auto lab = Varlum::VarlumService::GetVector(patch, conditions);
        line.push_back({lab[0], lab[1], lab[2]});
    }
    return line;
}

// A chart line of 24 patches in which every two neighbours differ in hue and in lightness, as on
// the charts that are made for scanning.
std::vector<HvSpectrum> ChartLine()
{
    // The bench's patches are six shapes in four lightnesses (patch shape + 6 * lightness); two
    // shapes of neighbouring hue never meet here.
    constexpr int32_t kShapes[] = {0, 3, 1, 4, 2, 5};
    constexpr int32_t kShapeCount = 6;
    constexpr int32_t kLightnesses = 4;
    std::vector<HvSpectrum> chart;
    for (int32_t i = 0; i < kChartPatches; ++i) {
        const int32_t position = i % kShapeCount;
        // Each run of six goes through all the shapes, and the lightness of a given shape moves on
        // by one from run to run, so the 24 positions use every patch exactly once. Position 7 has
        // shape 3 and lightness (1 + 1) % 4 = 2, which is patch 3 + 6 * 2 = 15; position 8 has
        // shape 1 and lightness 3, which is patch 19.
        const int32_t lightness = (i / kShapeCount + position) % kLightnesses;
        chart.push_back(Testing::ChartPatch(kShapes[position] + kShapeCount * lightness));
    }
    return chart;
}

// Runs the real low-level interface and three handlers on one simulated instrument. The handlers
// share the interface and the device's property set, so a test selects one with Use, calibrates it
// on the tile and only then turns the head to the port it measures.
class HandlersEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tests::UseConnector();
        instrument = Bus::Instance().Plug();
        const auto& effects = instrument->GetConfig().effects;
        // The tolerances mean little if an effect is off, so this is a fatal check: googletest
        // then skips the test body but still runs TearDown, where resetting the empty pointers
        // does nothing.
        ASSERT_TRUE(effects.temperatureDrift && effects.lampWarmUp && effects.strayLight
            && effects.nonLinearity && effects.darkCurrent && effects.noise);
        lowLevel = std::make_shared<LowLevel::LowLevelInterface>(0);
        lowLevel->PrepareForMeasurement(ByteVector());
        // Hangs below the low-level set and is itself the parent of the handlers' sets, so it has
        // to exist before the first handler is made.
        device = std::make_unique<Properties>(&lowLevel->GetProperties(), "VeskDevice");
        reflectance = std::make_shared<ReflectanceMeasurementHandler>(lowLevel, device.get());
        emission = std::make_shared<NonReflectanceMeasurementHandler>(
            lowLevel, device.get(), NonReflectanceMeasurementHandler::kEmission);
        ambient = std::make_shared<NonReflectanceMeasurementHandler>(
            lowLevel, device.get(), NonReflectanceMeasurementHandler::kAmbientLight);
    }

    void TearDown() override
    {
        // Taken down in reverse order of construction. The handlers were given a raw pointer to
        // device, and device was given the address of a set that belongs to lowLevel, so each user
        // goes before what it points to. The instrument is unplugged last, when the fixture no
        // longer holds an interface to it.
        reflectance.reset();
        emission.reset();
        ambient.reset();
        device.reset();
        lowLevel.reset();
        Bus::Instance().UnplugAll();
    }

    // Selects one handler as the device does for its measurement mode.
    MeasurementHandler& Use(const std::shared_ptr<MeasurementHandler>& xHandler)
    {
        // The handlers are compared by the object they point to, so the converted temporary that a
        // caller passes still matches the fixture's member. That member also keeps the returned
        // reference valid after the temporary is gone.
        for (const std::shared_ptr<MeasurementHandler>& handler :
            std::vector<std::shared_ptr<MeasurementHandler>> {reflectance, emission, ambient})
            handler->SetActive(handler == xHandler);
        return *xHandler;
    }

    // Leaves the head on the white tile; the caller must turn it to the measuring position
    // afterwards.
    void CalibrateOnTheTile(MeasurementHandler& xHandler)
    {
        instrument->RotateHead(HeadPosition::WhiteTile);
        xHandler.Calibrate();
    }

    std::vector<HvSpectrum> Scan(const StripType& xStrip)
    {
        // Expects the reflectance handler to be active and calibrated, the head on the substrate
        // and the correlation prepared. The strip is laid anew for each scan.
        instrument->LayStrip(xStrip);
        return reflectance->DoMeasurement(true);
    }

    // The chart's strip on white paper, scanned by hand: the speed varies by 30 % around 60 mm/s and
    // the 3 mm aperture blurs every edge.
    static StripType ChartStrip(const std::vector<HvSpectrum>& xPatches)
    {
        // An empty patch list is allowed and leaves only the paper, which makes the blank sheet.
        // The direction is left to the caller.
        StripType strip;
        strip.paper = Flat(0.9);
        for (const HvSpectrum& patch : xPatches)
            strip.patches.push_back(PatchType {7.0, Bands(patch)});
        strip.speedVariation = 0.3;
        strip.apertureMm = 3.0;
        return strip;
    }

    // Selects recognition by correlation in the handler's own set and gives it the chart to look
    // for. The reference stays the full chart even when the strip laid later has a patch more or
    // less.
    void PrepareCorrelation(const std::vector<HvSpectrum>& xChart)
    {
        Properties& node = *reflectance->GetProperties();
        node.SetValue<std::string>("Recognition", "RecognitionCorrelation");
        node.SetValue<std::string>("ReferenceChartColorSpace", "ReferenceChartLab");
        node.SetValue<LineType>("ChartCorrelationReferenceLine", LabLine(xChart));
    }

    Instrument_ptr instrument;
    std::shared_ptr<LowLevel::LowLevelInterface> lowLevel;
    std::unique_ptr<Properties> device;
    std::shared_ptr<ReflectanceMeasurementHandler> reflectance;
    std::shared_ptr<NonReflectanceMeasurementHandler> emission;
    std::shared_ptr<NonReflectanceMeasurementHandler> ambient;
};

TEST_F(HandlersEndToEnd, KnownReflectanceComesBackWithinAThousandthInEveryBand)
{
    CalibrateOnTheTile(Use(reflectance));
    instrument->RotateHead(HeadPosition::Substrate);
    std::vector<BandArray> samples {Flat(0.05), Flat(0.5), Flat(0.95)};
    for (int32_t patch : {0, 3, 4, 11, 17, 22})
        samples.push_back(Bands(Testing::ChartPatch(patch)));
    double worst = 0.0;
    for (const BandArray& sample : samples) {
        // All samples are measured on the one calibration made at the start.
        instrument->LaySample(sample);
        const std::vector<HvSpectrum> spectra = reflectance->DoMeasurement(false);
        ASSERT_EQ(spectra.size(), 1u);
        worst = std::max(worst, WorstDifference(spectra[0], sample, false));
    }
    // Much later and cooler, the white line over the temperature still holds.
    instrument->AdvanceTime(60000);
    // Index 4 is the second chart patch after the three flat samples, patch 3. Nothing is
    // calibrated again after the wait.
    instrument->LaySample(samples[4]);
    worst = std::max(worst, WorstDifference(reflectance->DoMeasurement(false)[0], samples[4], false));
    std::cout << "worst reflectance error: " << worst << "\n";
    EXPECT_LT(worst, kReflectanceTolerance);
}

TEST_F(HandlersEndToEnd, KnownLightComesBackWithinHalfAPercentAtEachPortThroughItsReference)
{
    const struct {
        const char* port;
        HeadPosition position;
        std::shared_ptr<NonReflectanceMeasurementHandler> handler;
        double scale;
    } ports[] = {
        {"substrate", HeadPosition::Substrate, emission, 1.0},
        {"projector", HeadPosition::Projector, emission, 3.0},
        {"ambient", HeadPosition::Ambient, ambient, 0.5},
    };
    for (const auto& port : ports) {
        MeasurementHandler& handler = Use(port.handler);
        // Repeated for each port, also for the projector, which uses the same emission handler as
        // the substrate; between those two only the head position and the light differ.
        CalibrateOnTheTile(handler);
        instrument->RotateHead(port.position);
        const BandArray light = Light(port.scale);
        instrument->LayLight(port.position, light);
        const std::vector<HvSpectrum> spectra = handler.DoMeasurement(false);
        ASSERT_EQ(spectra.size(), 1u);
        const double worst = WorstDifference(spectra[0], light, true);
        std::cout << "worst relative light error at the " << port.port << ": " << worst << "\n";
        EXPECT_LT(worst, kLightTolerance) << port.port;
    }
}

TEST_F(HandlersEndToEnd, ScanInEitherDirectionComesBackInChartOrder)
{
    const std::vector<HvSpectrum> chart = ChartLine();
    CalibrateOnTheTile(Use(reflectance));
    instrument->RotateHead(HeadPosition::Substrate);
    PrepareCorrelation(chart);

    std::vector<HvSpectrum> withSpurious = chart;
    // Sits between chart patches 8 and 9, so the strip has 25 patches while 24 are expected back.
    withSpurious.insert(withSpurious.begin() + 9, Testing::Flat(0.15f));
    const struct {
        const char* what;
        std::vector<HvSpectrum> patches;
        bool backward;
    } cases[] = {
        {"forward", chart, false},
        {"backward", chart, true},
        {"with a spurious patch", withSpurious, false},
    };
    for (const auto& c : cases) {
        StripType strip = ChartStrip(c.patches);
        strip.backward = c.backward;
        const std::vector<HvSpectrum> patches = Scan(strip);
        // Fatal, because the loop below indexes the result by chart position.
        ASSERT_EQ(patches.size(), chart.size()) << c.what;
        double worst = 0.0;
        // Compared with the chart and not with what was laid: the backward scan must come back
        // turned round, and the spurious patch must be gone without shifting those after it.
        for (std::size_t i = 0; i < chart.size(); ++i)
            worst = std::max(worst, WorstDifference(patches[i], Bands(chart[i]), false));
        std::cout << "worst band difference of a scanned patch (" << c.what << "): " << worst << "\n";
        // Each patch is the mean of its steadiest records, away from the blurred edges, and lies far
        // closer to its own chart patch than to any neighbour.
        EXPECT_LT(worst, kScannedPatchTolerance) << c.what;
    }
}

TEST_F(HandlersEndToEnd, StripWithAPatchMissingAndABlankSheetFail)
{
    const std::vector<HvSpectrum> chart = ChartLine();
    CalibrateOnTheTile(Use(reflectance));
    instrument->RotateHead(HeadPosition::Substrate);
    PrepareCorrelation(chart);

    std::vector<HvSpectrum> missing = chart;
    // Leaves 23 patches for a reference of 24. An extra patch can be dropped, but a missing one
    // has no measurement to return, so the scan must fail.
    missing.erase(missing.begin() + 12);
    ExpectVeskError([&] { Scan(ChartStrip(missing)); }, 0x2125);

    // Paper alone fails with a different number from the missing patch. The count of 2 checked
    // below also shows that the calibration is not counted as a measurement.
    ExpectVeskError([&] { Scan(ChartStrip({})); }, 0x2102, "Strip recognition failed");
    // Both scans were measured and counted, however their recognition ended.
    EXPECT_EQ(reflectance->GetProperties()->GetValue<int32_t>("MeasureCount"), 2);
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
