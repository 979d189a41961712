/*
 * Calibrates CalculatorReflectance with dark and white-tile records, then has it turn sample
 * records into reflectance and compares the result with the known input. The white calibration
 * fits one line per band over the temperature word, and each sample record is related to that line
 * at its own temperature. A calculator therefore needs its properties at construction and
 * SetWhiteReferenceSpectras before GetSpectras. The fixture builds the records by applying tile or
 * sample reflectance, lamp shape and temperature drift in turn, while further tests cover the
 * regression, refused input and the published properties.
 */
#include "DeviceDriver/Vesk/src/HighLevel/CalculatorReflectance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/DeviceDriver/Vesk/HighLevel/CalculatorTestSupport.h"
#include "tests/DeviceDriver/Vesk/HighLevel/SensorModel.h"

// Reflectance from raw records: checked against a forward model of the instrument, whose lamp
// drifts with the sensor temperature, and against least-squares lines worked out by hand.

namespace Ostrel::DeviceDriver::Vesk::HighLevel {
namespace {

using Testing::BandArray;
using Testing::ExpectVeskError;
using Testing::MakeSamples;
using Testing::SensorModel;

// The lamp's light per band at the reference temperature, in linear counts, and its drift.
constexpr double kLampPeak = 30000.0;
constexpr double kReferenceTemperature = 2000.0;
// The drift is linear in the temperature word, so the fitted line can follow it: the lamp gives
// 1.02 times its reference light at 1900 and 0.94 times at 2300.
constexpr double kLampDriftPerWord = -2.0e-4;

class Reflectance : public ::testing::Test {
protected:
    Reflectance()
    {
        // The tile rises smoothly from 0.86 to 0.93, while the sample jumps between 0.04 and 0.76.
        // Neighbouring bands of the sample differ by 0.24 or 0.6, so light credited to the wrong
        // band shows up clearly.
        for (std::size_t j = 0; j < kSpectralBandCount; ++j) {
            const double band = static_cast<double>(j);
            whiteTile.push_back(static_cast<float>(0.86 + 0.002 * band));
            sample[j] = 0.04 + 0.12 * static_cast<double>((j * 5) % 7);
        }
        // The properties have to be in place before a test builds its calculator, because the
        // constructor already reads calibration values and throws when one is missing or short.
        instrument.AddProperty<std::vector<float>>("LinearizationLowGain", model.Coefficients(), true);
        instrument.AddProperty<CalibrationMatrix>("ReflectanceMatrix", model.PixelToBandMatrix(), true);
        instrument.AddProperty<StraylightMatrix>("StrayLightMatrix", model.StrayLightCorrection(), true);
        instrument.AddProperty<std::vector<float>>("ReflectanceReference", whiteTile, true);
    }

    /// The light reflected by a surface of reflectance xReflectance at temperature word xTemperature.
    static BandArray Reflected(const BandArray& xReflectance, uint16_t xTemperature)
    {
        BandArray light {};
        for (std::size_t j = 0; j < kSpectralBandCount; ++j) {
            // The shape stays between about 0.54 and 1, so no band is without white signal and the
            // division by the white reference is well defined.
            const double shape = 0.45 + 0.55 * std::sin(3.14159 * static_cast<double>(j + 2) / 40.0);
            const double drift
                = 1.0 + kLampDriftPerWord * (static_cast<double>(xTemperature) - kReferenceTemperature);
            light[j] = xReflectance[j] * kLampPeak * shape * drift;
        }
        return light;
    }

    BandArray WhiteTile() const
    {
        BandArray reflectance {};
        for (std::size_t j = 0; j < kSpectralBandCount; ++j)
            reflectance[j] = static_cast<double>(whiteTile[j]);
        return reflectance;
    }

    // Makes one record per temperature. The word both sets the lamp drift and is stored in the
    // record, which is how the calculator can correct for it.
    RawSamples_ptr Records(const BandArray& xReflectance, const std::vector<uint16_t>& xTemperatures) const
    {
        std::vector<RawSampleDataType> records;
        records.reserve(xTemperatures.size());
        for (uint16_t temperature : xTemperatures)
            records.push_back(
                model.Record(Reflected(xReflectance, temperature), model.DarkLevels(), temperature));
        return MakeSamples(records);
    }

    RawSamples_ptr Dark(std::size_t xCount) const
    {
        std::vector<RawSampleDataType> records;
        for (std::size_t i = 0; i < xCount; ++i)
            records.push_back(SensorModel::DarkRecord(model.DarkLevels(), i, 2000));
        return MakeSamples(records);
    }

    // Compares each spectrum with the sample whatever its temperature, since reflectance must not
    // depend on it. The number of spectra is not checked, so an empty list passes.
    void ExpectSample(const std::vector<Varlum::HvSpectrum>& xSpectra, double xTolerance) const
    {
        for (std::size_t i = 0; i < xSpectra.size(); ++i) {
            const std::vector<float> values = xSpectra[i].GetValues();
            for (std::size_t j = 0; j < kSpectralBandCount; ++j)
                EXPECT_NEAR(values[j], sample[j], xTolerance) << "record " << i << " band " << j;
        }
    }

    SensorModel model;
    std::vector<float> whiteTile;
    BandArray sample {};
    Calculator::Properties instrument {nullptr, "LowLevelInterface"};
};

TEST_F(Reflectance, KnownReflectanceComesBackWithinAThousandthInEveryBand)
{
    CalculatorReflectance calculator(&instrument);
    calculator.SetWhiteReferenceSpectras(Dark(4), Records(WhiteTile(), {1900, 1950, 2000, 2100, 2200, 2300}));
    // Other temperatures than any white record, and another number of dark records.
    const auto spectra = calculator.GetSpectras(Dark(3), Records(sample, {1925, 2150, 2290}));
    ASSERT_EQ(spectra.size(), 3u);
    ExpectSample(spectra, 0.001);
}

TEST_F(Reflectance, SingleWhiteRecordGivesAWhiteReferenceFlatOverTemperature)
{
    // One point has no spread in temperature, so the usual slope formula would be 0 / 0. The
    // calculator has to fall back to a slope of zero, which the finite values and the exact match
    // at a distant temperature confirm.
    CalculatorReflectance calculator(&instrument);
    calculator.SetWhiteReferenceSpectras(Dark(2), Records(WhiteTile(), {2100}));
    const SpectrumVector atCalibration = calculator.GetWhiteReferenceAt(2100);
    const SpectrumVector elsewhere = calculator.GetWhiteReferenceAt(40000);
    for (std::size_t j = 0; j < kSpectralBandCount; ++j) {
        EXPECT_TRUE(std::isfinite(atCalibration(j)));
        EXPECT_EQ(elsewhere(j), atCalibration(j));
    }
    // The sample is taken at the calibration temperature because a flat reference corrects no
    // drift. At 1900 the lamp would be brighter by 1.02 / 0.98, and the result about 4 percent too
    // high.
    ExpectSample(calculator.GetSpectras(Dark(2), Records(sample, {2100})), 0.001);
}

TEST_F(Reflectance, InputsAreCheckedDarkBeforeBrightAndNullBeforeEmpty)
{
    CalculatorReflectance calculator(&instrument);
    const RawSamples_ptr none;
    const RawSamples_ptr empty = MakeSamples({});
    const RawSamples_ptr some = Dark(1);
    struct Case {
        RawSamples_ptr dark;
        RawSamples_ptr bright;
        int32_t number;
        const char* message;
    };
    // In the first two rows both inputs are bad and the dark one is reported.
    const Case cases[] = {
        {none, none, 0x2001, "No dark samples: null pointer"},
        {empty, empty, 0x2001, "No dark samples: empty vector"},
        {some, none, 0x2002, "No bright samples: null pointer"},
        {some, empty, 0x2002, "No bright samples: empty vector"},
    };
    for (const Case& c : cases) {
        ExpectVeskError([&] { calculator.SetWhiteReferenceSpectras(c.dark, c.bright); }, c.number, c.message);
        // The calculator is still uncalibrated here, as the calls above were refused, so
        // GetSpectras has to check its inputs before it asks for a white reference.
        ExpectVeskError([&] { calculator.GetSpectras(c.dark, c.bright); }, c.number, c.message);
    }
    // The location names the operation that was called.
    for (const char* operation : {"SetWhiteReferenceSpectras", "GetSpectras"}) {
        // The exception is caught by hand because its location is needed as well. Valid dark and
        // null bright records take both operations to the same kind of error, so the location has
        // to tell them apart.
        try {
            if (std::string(operation) == "GetSpectras")
                calculator.GetSpectras(some, none);
            else
                calculator.SetWhiteReferenceSpectras(some, none);
            ADD_FAILURE() << operation;
        } catch (const VeskException& exception) {
            // Only the start of the location is compared; the text after the last colon is left
            // open, so edits that move the throwing statement do not break the test.
            const std::string location = exception.GetLocations().front();
            EXPECT_EQ(
                location.rfind(std::string("Ostrel::DeviceDriver::Vesk::HighLevel::CalculatorReflectance::")
                        + operation + "(): /src/HighLevel/CalculatorReflectance.cpp:",
                    0),
                0u)
                << location;
        }
    }
}

TEST_F(Reflectance, SpectraBeforeAnyWhiteCalibrationAreRefused)
{
    CalculatorReflectance calculator(&instrument);
    // Both inputs are valid, so the missing calibration is the one thing left to refuse.
    ExpectVeskError([&] { calculator.GetSpectras(Dark(1), Records(sample, {2000})); }, 0x2005,
        "No white reference: not calibrated");
}

TEST_F(Reflectance, WhiteRecordsAllAtOneTemperatureAreRefusedAndChangeNothing)
{
    instrument.AddProperty<std::string>("GetRawValuesAsProperties", "yes", false);
    CalculatorReflectance calculator(&instrument);
    calculator.SetWhiteReferenceSpectras(Dark(2), Records(WhiteTile(), {1900, 2300}));
    const SpectrumVector before = calculator.GetWhiteReferenceAt(2000);
    auto node = calculator.GetProperties();
    // Keeps the pointer published by the good calibration. The refused call brings a new dark set,
    // so finding the old pointer afterwards shows that nothing was published before the check.
    const RawSamples_ptr publishedDark = node->GetValue<RawSamples_ptr>("DarkRawSamples");

    ExpectVeskError(
        [&] {
            // The records show the sample instead of the tile, so a calibration that took them
            // over would visibly change the reference. Three equal temperatures are refused
            // although a single record is accepted; the refusal belongs to this method, as
            // LinearRegression itself returns a flat line for equal x.
            calculator.SetWhiteReferenceSpectras(Dark(2), Records(sample, {2000, 2000, 2000}));
        },
        0x2005, "Same temperature in all bright samples");
    const SpectrumVector after = calculator.GetWhiteReferenceAt(2000);
    for (std::size_t j = 0; j < kSpectralBandCount; ++j)
        EXPECT_EQ(after(j), before(j));
    EXPECT_EQ(node->GetValue<RawSamples_ptr>("DarkRawSamples"), publishedDark);
}

TEST_F(Reflectance, RegressionIsTheLeastSquaresLine)
{
    const CalculatorReflectance calculator(&instrument);
    struct Case {
        std::vector<unsigned short> x;
        std::vector<double> y;
        double slope;
        double offset;
    };
    // In the second row the means are 2 and 5/3, the products of the deviations sum to 1 and the
    // squares of x to 2. That gives a slope of 0.5 and an offset of 5/3 - 0.5 * 2 = 2/3.
    const Case cases[] = {
        {{100, 200}, {1.0, 2.0}, 0.01, 0.0},
        {{1, 2, 3}, {1.0, 2.0, 2.0}, 0.5, 2.0 / 3.0},
        // The squares of temperature words need 32 bits; wrapped at 16 the line would be lost.
        {{65535, 65534}, {1.0, 0.0}, 1.0, -65534.0},
        // No spread in x: a flat line through the mean.
        {{700}, {4.0}, 0.0, 4.0},
        {{700, 700}, {4.0, 6.0}, 0.0, 5.0},
    };
    for (const Case& c : cases) {
        const auto [slope, offset] = calculator.LinearRegression(c.x, c.y);
        EXPECT_NEAR(slope, c.slope, 1e-12) << c.x.front();
        // The offset has the wider tolerance because it reaches 65534 in size, where neighbouring
        // doubles are already about 7e-12 apart.
        EXPECT_NEAR(offset, c.offset, 1e-9) << c.x.front();
    }
    ExpectVeskError(
        [&] {
            calculator.LinearRegression({1, 2, 3}, {1.0, 2.0});
        },
        0x2003, "Number of arguments must be equal");
    // Equal but empty lists have no mean to put a line through and fail with the same number as
    // unequal lengths.
    ExpectVeskError([&] { calculator.LinearRegression({}, {}); }, 0x2003);
}

TEST_F(Reflectance, RawValuesArePublishedOnlyForExactlyYes)
{
    for (const char* value : {"", "Yes", "yes ", "no"}) {
        // The first pass leaves the property out altogether, so absence is tested along with the
        // near misses. Each value gets a fresh calculator that runs both operations, as either
        // could publish.
        if (*value != '\0')
            instrument.AddProperty<std::string>("GetRawValuesAsProperties", value, false);
        CalculatorReflectance calculator(&instrument);
        calculator.SetWhiteReferenceSpectras(Dark(1), Records(WhiteTile(), {1900, 2300}));
        calculator.GetSpectras(Dark(1), Records(sample, {2000}));
        for (const char* key :
            {"WhiteCalibrationSlopes", "WhiteCalibrationOffsets", "DarkRawSamples", "BrightRawSamples"})
            EXPECT_FALSE(calculator.GetProperties()->HasProperty(key)) << key << " for '" << value << "'";
    }

    instrument.AddProperty<std::string>("GetRawValuesAsProperties", "yes", false);
    CalculatorReflectance calculator(&instrument);
    const RawSamples_ptr dark = Dark(2);
    const RawSamples_ptr white = Records(WhiteTile(), {1900, 2300});
    calculator.SetWhiteReferenceSpectras(dark, white);
    auto node = calculator.GetProperties();
    const auto slopes = node->GetValue<SpectrumVector>("WhiteCalibrationSlopes");
    const auto offsets = node->GetValue<SpectrumVector>("WhiteCalibrationOffsets");
    // The published slopes and offsets are checked through the line itself: at temperature 0 it
    // equals the offset, at 1 the slope plus the offset.
    const SpectrumVector atZero = calculator.GetWhiteReferenceAt(0);
    const SpectrumVector atOne = calculator.GetWhiteReferenceAt(1);
    for (std::size_t j = 0; j < kSpectralBandCount; ++j) {
        EXPECT_EQ(offsets(j), atZero(j));
        EXPECT_EQ(slopes(j) + offsets(j), atOne(j));
    }
    EXPECT_EQ(node->GetValue<RawSamples_ptr>("DarkRawSamples"), dark);
    EXPECT_EQ(node->GetValue<RawSamples_ptr>("BrightRawSamples"), white);

    const RawSamples_ptr sampleDark = Dark(1);
    const RawSamples_ptr bright = Records(sample, {2000});
    // GetSpectras publishes under the same two keys as the white calibration, so the entries now
    // hold the sample's records and the white ones are replaced.
    calculator.GetSpectras(sampleDark, bright);
    EXPECT_EQ(node->GetValue<RawSamples_ptr>("DarkRawSamples"), sampleDark);
    EXPECT_EQ(node->GetValue<RawSamples_ptr>("BrightRawSamples"), bright);
}

TEST_F(Reflectance, MissingOrShortCalibrationValuesFailTheConstruction)
{
    instrument.AddProperty<std::vector<float>>("ReflectanceReference", std::vector<float>(35, 0.9f), true);
    // The throw comes from the constructor, so the calculator never comes into being and cannot be
    // used half calibrated.
    ExpectVeskError([&] { CalculatorReflectance calculator(&instrument); }, 0x2003,
        "Calibration value \"ReflectanceReference\" holds 35 values, 36 needed");
    // This set holds the linearization alone. A value that is absent fails with 0x10002, unlike
    // one that is present but too short.
    Calculator::Properties bare(nullptr, "LowLevelInterface");
    bare.AddProperty<std::vector<float>>("LinearizationLowGain", model.Coefficients(), true);
    ExpectVeskError([&] { CalculatorReflectance calculator(&bare); }, 0x10002);
}

TEST_F(Reflectance, BandWithoutWhiteSignalIsNotRefusedAndComesOutNotANumber)
{
    // A band that neither a pixel nor stray light feeds has no white signal; its reflectance is 0 / 0.
    constexpr std::size_t kDeadBand = 5;
    CalibrationMatrix matrix = model.PixelToBandMatrix();
    for (std::size_t k = 0; k < kSensorPixelCount; ++k)
        matrix(k, kDeadBand) = 0.0;
    // Clearing the pixel column alone would not do: the stray light correction could still bring
    // signal from other bands into this one. Its column for the band has to be zero as well.
    StraylightMatrix straylight = model.StrayLightCorrection();
    for (std::size_t i = 0; i < kSpectralBandCount; ++i)
        straylight(i, kDeadBand) = 0.0;
    instrument.AddProperty<CalibrationMatrix>("ReflectanceMatrix", matrix, true);
    instrument.AddProperty<StraylightMatrix>("StrayLightMatrix", straylight, true);
    CalculatorReflectance calculator(&instrument);
    calculator.SetWhiteReferenceSpectras(Dark(2), Records(WhiteTile(), {1900, 2300}));
    const std::vector<float> values
        = calculator.GetSpectras(Dark(2), Records(sample, {2000})).front().GetValues();
    EXPECT_TRUE(std::isnan(values[kDeadBand]));
    // The neighbouring band stays finite, so the division is done band by band after the stray
    // light step and the NaN does not spread to it.
    EXPECT_TRUE(std::isfinite(values[kDeadBand + 1]));
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
