#include "DeviceDriver/Vesk/src/HighLevel/NonReflectanceMeasurementHandler.h"

#include "DeviceDriver/Vesk/src/HighLevel/MeasurementHandlerError.h"
#include "DeviceDriver/Vesk/src/HighLevel/MeasurementHandlerKeys.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Utilities/Exceptions/Location.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

using Varlum::HvSpectrum;
namespace Keys = MeasurementHandlerKeys;
namespace Error = MeasurementHandlerError;

namespace {

const char* const kEmissionNodeName = "EmissionMeasurementHandler";
const char* const kAmbientNodeName = "AmbientMeasurementHandler";
const char* const kUnknownNodeName = "UnknownNonReflectanceMeasurementHandler";

constexpr double kDefaultCalibrationIntegrationTime1 = 250.0;
constexpr double kDefaultCalibrationIntegrationTime2 = 500.0;
constexpr double kDefaultSampleStartIntegrationTime = 500.0;
constexpr double kDefaultMaxIntegrationTime = 1000.0;
constexpr double kDefaultBrightMeasureTime = 1000.0;
constexpr uint16_t kDefaultBrightSamples = 1;
constexpr uint16_t kDefaultDarkPixelSamples = 16;
// 31 days: ambient light is calibrated on the dark signal alone, which drifts slowly.
constexpr int32_t kAmbientCalibrationLifeTime = 2678400;

// A linearised trial peak below this is too weak to scale from: the longest time is taken.
constexpr double kWeakestUsablePeak = 50.0;
constexpr double kNotMeasuredYet = 0.0;

const char* NodeName(int32_t xKind)
{
    switch (xKind) {
    case NonReflectanceMeasurementHandler::kEmission:
        return kEmissionNodeName;
    case NonReflectanceMeasurementHandler::kAmbientLight:
        return kAmbientNodeName;
    default:
        return kUnknownNodeName;
    }
}

} // namespace

NonReflectanceMeasurementHandler::NonReflectanceMeasurementHandler(
    std::shared_ptr<LowLevel::LowLevelInterface> xLowLevel, Properties* xParent, int32_t xKind)
    : MeasurementHandler(xParent)
    , mLowLevel(std::move(xLowLevel))
    , mKind(xKind)
{
    Properties& node = *GetProperties();
    node.SetName(NodeName(xKind));
    node.AddProperty<double>(Keys::CalibrationIntegrationTime1, kDefaultCalibrationIntegrationTime1, false);
    node.AddProperty<double>(Keys::CalibrationIntegrationTime2, kDefaultCalibrationIntegrationTime2, false);
    node.AddProperty<double>(Keys::SampleStartIntegrationTime, kDefaultSampleStartIntegrationTime, false);
    node.AddProperty<double>(Keys::MaxIntegrationTime, kDefaultMaxIntegrationTime, false);
    node.AddProperty<double>(Keys::NonReflBrightMeasureTime, kDefaultBrightMeasureTime, false);
    node.AddProperty<uint16_t>(Keys::NonReflMeasNumOfBrightSamples, kDefaultBrightSamples, false);
    node.AddProperty<uint16_t>(Keys::NumberOfDarkPixelSamples, kDefaultDarkPixelSamples, false);
    node.AddProperty<std::string>(Keys::CalibrateAmbientOnRobot, Keys::No, false);
    if (xKind == kAmbientLight)
        node.AddProperty<int32_t>(Keys::CalibrationLifeTime, kAmbientCalibrationLifeTime, true);
    mCalculator = std::make_shared<CalculatorNonReflectance>(xParent);
}

void NonReflectanceMeasurementHandler::SetActive(bool xActive)
{
    Properties::SetEnabled(GetProperties().get(), xActive);
    mCalculator->SetActive(xActive);
}

RawSamples_ptr NonReflectanceMeasurementHandler::MeasureSamples(uint32_t xTicks, uint32_t xCount)
{
    SetMeasureSettings(false, false, kLampOffDuty, xTicks, xCount);
    return CheckNumberOfSamples(mLowLevel->Measure(), xCount);
}

double NonReflectanceMeasurementHandler::GetDarkPixelLevel()
{
    const Properties& node = *GetProperties();
    const uint32_t shortest = node.GetValue<uint32_t>(Keys::MinimalIntegrationTickCount);
    const uint32_t count = node.GetValue<uint16_t>(Keys::NumberOfDarkPixelSamples);
    // The level of no records would be 0 / 0, and every spectrum not a number.
    if (count == 0)
        throw VeskException(Error::InvalidSetting, "NumberOfDarkPixelSamples must be > 0", Here());
    const RawSamples_ptr records = MeasureSamples(shortest, count);
    double sum = 0.0;
    for (const RawSampleDataType& record : *records) {
        sum += record.GetWord(RawSampleDataType::kFirstDarkPixelWord);
        sum += record.GetWord(RawSampleDataType::kFirstDarkPixelWord + 1);
    }
    return sum * 0.5 / count;
}

double NonReflectanceMeasurementHandler::AdjustIntegrationTime()
{
    const Properties& node = *GetProperties();
    const uint32_t shortestTicks = node.GetValue<uint32_t>(Keys::MinimalIntegrationTickCount);
    const double shortest = TicksToTime(shortestTicks);
    const double longest = node.GetValue<double>(Keys::MaxIntegrationTime);
    // A longest time below the shortest integration would end every choice below it. The choice
    // goes to the nearest tick, the trial record up, as every record is sent.
    (void)IntegrationTicks(Keys::MaxIntegrationTime, longest, TickRounding::Nearest);
    const uint16_t optimal = node.GetValue<uint16_t>(Keys::OptimalSensorValue);
    const uint16_t saturation = node.GetValue<uint16_t>(Keys::SaturationLimit);
    uint32_t trialTicks = IntegrationTicks(Keys::SampleStartIntegrationTime,
        node.GetValue<double>(Keys::SampleStartIntegrationTime), TickRounding::Up);

    RawSamples_ptr trial = MeasureSamples(trialTicks, kOneRecord);
    const double dark = GetDarkPixelLevel();
    uint16_t peak = HighestPixel(trial->front());
    // Here a pixel at the limit counts as saturated.
    if (peak >= saturation) {
        trialTicks = shortestTicks;
        trial = MeasureSamples(trialTicks, kOneRecord);
        peak = HighestPixel(trial->front());
        if (peak >= saturation)
            throw VeskException(
                Error::Saturated, "Too much light during measurement. Sensor is saturated.", Here());
    }

    double highest = -std::numeric_limits<double>::infinity();
    for (std::size_t pixel = 0; pixel < kSensorPixelCount; ++pixel)
        highest
            = std::max(highest, trial->front().GetWord(RawSampleDataType::kFirstPixelWord + pixel) - dark);
    const double linearised = mCalculator->Linearize(highest);

    // The trial is scaled by the time it integrated, its whole ticks.
    double chosen = longest;
    if (linearised >= kWeakestUsablePeak || std::isnan(linearised))
        chosen = mCalculator->Linearize(optimal - dark) * TicksToTime(trialTicks) / linearised;
    const double atLeastShortest = chosen > shortest ? chosen : shortest;
    const double result = longest > atLeastShortest ? atLeastShortest : longest;
    // Bounds of 0 or below leave no time to measure with, and a count of records derived from it
    // would be endless.
    if (!(result > 0.0))
        throw VeskException(
            Error::IntegrationTimeTooShort, "Integration time less than minimal integration time", Here());
    return result;
}

void NonReflectanceMeasurementHandler::CheckDarkModelHoldsAt(uint32_t xTicks) const
{
    // One record taken as dark holds the dark current of its own integration only: subtracted from
    // records of another time it leaves a wrong light, which no check would show.
    if (mSingleDarkTicks != kDarkModelAtAnyTime && xTicks != mSingleDarkTicks)
        throw VeskException(Error::NotCalibrated, kNotCalibratedMessage, Here());
}

void NonReflectanceMeasurementHandler::Calibrate()
{
    SetCalibrated(false);
    mSingleDarkTicks = kDarkModelAtAnyTime;
    Properties& node = *GetProperties();
    if (node.GetValue<std::string>(Keys::CalibrateAmbientOnRobot) != Keys::Yes) {
        CheckSensorPosition(SensorPositionType::WhiteTile);
        // Both times are checked before the first record. The calculator gets the times of the
        // ticks integrated, so that two times of the same ticks are equal there too.
        const uint32_t ticks1 = IntegrationTicks(Keys::CalibrationIntegrationTime1,
            node.GetValue<double>(Keys::CalibrationIntegrationTime1), TickRounding::Nearest);
        const uint32_t ticks2 = IntegrationTicks(Keys::CalibrationIntegrationTime2,
            node.GetValue<double>(Keys::CalibrationIntegrationTime2), TickRounding::Nearest);
        const RawSamples_ptr records1 = CheckIfSaturated(MeasureSamples(ticks1, kOneRecord));
        const RawSamples_ptr records2 = CheckIfSaturated(MeasureSamples(ticks2, kOneRecord));
        const double level = GetDarkPixelLevel();
        mCalculator->SetDarkSamples(records1, TicksToTime(ticks1), records2, TicksToTime(ticks2), level);
    } else {
        const double stored = node.GetValue<double>(Keys::IntegrationTime);
        if (stored == kNotMeasuredYet) {
            // The first of two calls: the time found here is calibrated at by the next one.
            node.SetValue<double>(Keys::IntegrationTime, RoundIntegrationTime(AdjustIntegrationTime()));
            return;
        }
        const uint32_t ticks = IntegrationTicks(Keys::IntegrationTime, stored, TickRounding::Nearest);
        const RawSamples_ptr records = CheckIfSaturated(MeasureSamples(ticks, kOneRecord));
        const double level = GetDarkPixelLevel();
        const double time = TicksToTime(ticks);
        mCalculator->SetDarkSamples(records, time, records, time, level);
        mSingleDarkTicks = ticks;
    }
    SetCalibrated(true);
}

std::vector<HvSpectrum> NonReflectanceMeasurementHandler::DoMeasurement(bool xScan)
{
    if (xScan)
        throw VeskException(Error::ScanNotSupported,
            "Scanning mode is not supported for emission and ambient light measurements", Here());
    CheckCalibrated();
    Properties& node = *GetProperties();
    const std::string position = node.GetValue<std::string>(Keys::SensorPosition);
    const char* const projector = SensorPositionName(SensorPositionType::Projector);
    const char* const substrate = SensorPositionName(SensorPositionType::Substrate);
    if (mKind == kEmission) {
        if (node.GetValue<std::string>(Keys::IgnoreSensorPosition) == Keys::No && position != projector
            && position != substrate)
            throw VeskException(Error::WrongSensorPosition,
                std::string("Sensor has wrong position. Must be \"") + projector + "\" or \"" + substrate
                    + "\"",
                Here());
    } else {
        CheckSensorPosition(SensorPositionType::Ambient);
    }

    // The records are taken at these ticks and divided by their time, and no other.
    uint32_t ticks = 0;
    uint32_t count = 0;
    if (node.GetValue<std::string>(Keys::AutoIntegrationTime) == Keys::Yes
        && node.GetValue<std::string>(Keys::CalibrateAmbientOnRobot) == Keys::No) {
        const double shortest = TicksToTime(node.GetValue<uint32_t>(Keys::MinimalIntegrationTickCount));
        const double total = node.GetValue<double>(Keys::NonReflBrightMeasureTime);
        // A total of 0 would leave no records to divide it into.
        if (!(total > 0.0))
            throw VeskException(Error::InvalidSetting, "NonReflBrightMeasureTime must be > 0", Here());
        const double adjusted = AdjustIntegrationTime();
        count = CeilToCount(total / adjusted);
        double time = total / count;
        if (shortest > time)
            time = shortest;
        ticks = NearestTicks(time);
        CheckDarkModelHoldsAt(ticks);
        node.SetValue<double>(Keys::IntegrationTime, TicksToTime(ticks));
    } else {
        ticks = IntegrationTicks(
            Keys::IntegrationTime, node.GetValue<double>(Keys::IntegrationTime), TickRounding::Nearest);
        CheckDarkModelHoldsAt(ticks);
        count = node.GetValue<uint16_t>(Keys::NonReflMeasNumOfBrightSamples);
    }

    const double level = GetDarkPixelLevel();
    const RawSamples_ptr records = MeasureSamples(ticks, count);
    mCalculator->SetBrightSamples(records, TicksToTime(ticks), level);
    CountMeasurement();

    const char* reference = Keys::AmbientReference;
    if (mKind == kEmission)
        reference = position == substrate ? Keys::EmissionReference : Keys::WindowReference;
    return AverageSpectra(mCalculator->GetSpectras(reference));
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
