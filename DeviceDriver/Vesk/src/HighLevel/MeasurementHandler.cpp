/*
 * Converts integration times between milliseconds and sensor ticks, tracks how long a calibration
 * stays valid, and checks raw samples and the sensor position around a reading. The settings live
 * in one property node, which GetProperties shares with callers, while the calibrated flag is a
 * plain member beside it. The tick duration, minimal tick count, saturation limit and sensor
 * position are read from the node but not added by the constructor, so they must be in place
 * before the conversions and checks that read them. The checks report failure by throwing
 * VeskException, and the sample checks hand their samples back so that calls can be chained.
 */
#include "DeviceDriver/Vesk/src/HighLevel/MeasurementHandler.h"

#include "DeviceDriver/Vesk/src/HighLevel/MeasurementHandlerError.h"
#include "DeviceDriver/Vesk/src/HighLevel/MeasurementHandlerKeys.h"
#include "DeviceDriver/Vesk/src/LowLevel/MessageText.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/LexicalConversion.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Utilities/Exceptions/Location.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

using LowLevel::MessageText;
using Utilities::Configuration::LexicalToString;
using Varlum::HvSpectrum;
namespace Keys = MeasurementHandlerKeys;
namespace Error = MeasurementHandlerError;

namespace {

const char* const kNodeName = "MeasurementHandler";

// Doubles as a lower bound: GetTimeSinceLastCalibration takes a stored time at or below it as no
// calibration.
constexpr int32_t kNotCalibratedTime = 0;
// Negative, so it differs from a true 0 seconds since calibration, and CheckCalibrated's test for
// <= 0 catches it as expired.
constexpr int32_t kNoTime = -1;
// Four hours.
constexpr int32_t kDefaultCalibrationLifeTime = 14400;
constexpr double kDefaultIntegrationTime = 0.0;

constexpr double kMicrosecondsPerMillisecond = 1000.0;
constexpr double kTickSlack = 1e-12;

int32_t Now()
{
    return static_cast<int32_t>(std::time(nullptr));
}

} // namespace

// The range is settled before the cast, because converting a double that does not fit into
// uint32_t is undefined behaviour. So 2.1 gives 3, -0.5 gives 0 and 1e12 gives 4294967295.
uint32_t CeilToCount(double xValue)
{
    const double count = std::ceil(xValue);
    // Written so that a value that is not a number also gives 0.
    if (!(count > 0.0))
        return 0;
    if (count >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(count);
}

// Returns a double so that a caller can still see a count too large for 32 bits. With ticks of 100
// microseconds, 1.23 ms is 12.3 ticks: Up gives 13, Nearest gives 12. An infinite time gets no
// slack, since infinity minus infinity is not a number and would end as 0; it stays infinite.
double WholeTicks(double xTime, double xTickDuration, TickRounding xRounding)
{
    const double quotient = xTime * kMicrosecondsPerMillisecond / xTickDuration;
    // A time written as a whole number of ticks (in decimal, or as ticks times the tick length)
    // comes here a few units in the last place off that number, to either side: the upward
    // rounding would add a whole tick for that. The slack lies far above such errors (some 1e-16
    // of the quotient) and far below one tick in the longest count a request carries (1 / 2^32).
    const double slack = std::isfinite(quotient) ? kTickSlack * std::abs(quotient) : 0.0;
    // Taking off a half before the ceiling rounds to the nearest tick, with exact halves going
    // down: 12.5 becomes 12.0 and stays 12, while 12.6 becomes 12.1 and gives 13.
    const double lowered = xRounding == TickRounding::Nearest ? quotient - 0.5 : quotient;
    const double ticks = std::ceil(lowered - slack);
    // Written so that a time that is not a number also gives 0.
    return ticks > 0.0 ? ticks : 0.0;
}

// Clips a count too large for 32 bits, whereas MeasurementHandler::IntegrationTicks refuses it.
uint32_t TimeToTicks(double xTime, double xTickDuration)
{
    return CeilToCount(WholeTicks(xTime, xTickDuration, TickRounding::Up));
}

double TicksToTime(uint32_t xTicks, double xTickDuration)
{
    return static_cast<double>(xTicks) * xTickDuration / kMicrosecondsPerMillisecond;
}

// Gives the time the instrument can really keep: with ticks of 100 microseconds, 1.23 ms becomes
// 12 ticks and comes back as 1.2 ms.
double RoundToTicks(double xTime, double xTickDuration)
{
    return TicksToTime(CeilToCount(WholeTicks(xTime, xTickDuration, TickRounding::Nearest)), xTickDuration);
}

MeasurementHandler::MeasurementHandler(Properties* xParent)
    : mProperties(std::make_shared<Properties>(xParent, kNodeName))
{
    mProperties->AddProperty<std::string>(Keys::IgnoreSensorPosition, Keys::No, false);
    mProperties->AddProperty<int32_t>(Keys::CalibrationTime, kNotCalibratedTime, true);
    mProperties->AddProperty<int32_t>(Keys::CalibrationLifeTime, kDefaultCalibrationLifeTime, true);
    mProperties->AddProperty<double>(Keys::IntegrationTime, kDefaultIntegrationTime, false);
    mProperties->AddProperty<std::string>(Keys::AutoIntegrationTime, Keys::Yes, false);
    // The two dynamic properties call back into this handler, so a holder of the shared node must
    // not read them after the handler is gone.
    mProperties->AddDynamicProperty<int32_t>(
        Keys::TimeSinceLastCalibration, [this] { return GetTimeSinceLastCalibration(); }, {}, false);
    mProperties->AddDynamicProperty<int32_t>(
        Keys::TimeUntilCalibrationExpire, [this] { return GetTimeUntilCalibrationExpire(); }, {}, false);
    mProperties->AddProperty<int32_t>(Keys::MeasureCount, 0, true);
}

MeasurementHandler::~MeasurementHandler() = default;

std::shared_ptr<MeasurementHandler::Properties> MeasurementHandler::GetProperties() const
{
    return mProperties;
}

// Flag and time change together. Clearing sets the time back to 0, which makes both time
// properties answer -1 under the default life time, but leaves the measurement count as it was.
void MeasurementHandler::SetCalibrated(bool xCalibrated)
{
    mCalibrated = xCalibrated;
    if (xCalibrated) {
        mProperties->AddProperty<int32_t>(Keys::CalibrationTime, Now(), true);
        mProperties->AddProperty<int32_t>(Keys::MeasureCount, 0, true);
    } else {
        mProperties->AddProperty<int32_t>(Keys::CalibrationTime, kNotCalibratedTime, true);
    }
}

// High gain is switched off whatever the arguments. The ticks are stored as given; their limits
// are checked in IntegrationTicks.
void MeasurementHandler::SetMeasureSettings(
    bool xLampOn, bool xScan, uint16_t xLedDuty, uint32_t xTicks, uint32_t xCount)
{
    mProperties->SetValue<bool>(Keys::MeasurementIsLampOn, xLampOn);
    mProperties->SetValue<bool>(Keys::MeasurementIsScanMode, xScan);
    mProperties->SetValue<bool>(Keys::MeasurementIsHighGain, false);
    mProperties->SetValue<uint16_t>(Keys::MeasurementLedHoldTemperatureDuty, xLedDuty);
    mProperties->SetValue<uint32_t>(Keys::MeasurementIntegrationTicks, xTicks);
    mProperties->SetValue<uint32_t>(Keys::MeasurementMeasureCount, xCount);
}

// The flag is tested first: without a calibration the remaining time is normally -1 as well, and
// the caller would be told of an expiry instead. A stored calibration time alone is not enough to
// pass.
void MeasurementHandler::CheckCalibrated() const
{
    if (!mCalibrated)
        throw VeskException(Error::NotCalibrated, kNotCalibratedMessage, Here());
    if (GetTimeUntilCalibrationExpire() <= 0)
        throw VeskException(Error::CalibrationExpired, "Calibration expired", Here());
}

void MeasurementHandler::CheckIntegrationTicks(uint32_t xTicks) const
{
    // The instrument names its shortest integration itself; what it does with fewer ticks is not
    // known, and no reading needs them. No ticks are refused even against a minimum of 0.
    if (xTicks == 0 || xTicks < mProperties->GetValue<uint32_t>(Keys::MinimalIntegrationTickCount))
        throw VeskException(
            Error::IntegrationTimeTooShort, "Integration time less than minimal integration time", Here());
}

// The limit is tested on the unclipped double, before the cast. A negative time, or one that is
// not a number, arrives as 0 ticks and is refused as too short.
uint32_t MeasurementHandler::IntegrationTicks(const char* xKey, double xTime, TickRounding xRounding) const
{
    const double tickDuration = mProperties->GetValue<double>(Keys::TickDuration);
    const double ticks = WholeTicks(xTime, tickDuration, xRounding);
    // Clipped to the request's field, the instrument would integrate for days, and a reading would be
    // divided by a time it was not measured for.
    if (ticks > kMaximalTicks)
        throw VeskException(Error::InvalidSetting,
            MessageText("%1% must be at most %2% ms", xKey,
                LexicalToString(HighLevel::TicksToTime(kMaximalTicks, tickDuration))),
            Here());
    const auto count = static_cast<uint32_t>(ticks);
    CheckIntegrationTicks(count);
    return count;
}

int32_t MeasurementHandler::GetTimeSinceLastCalibration() const
{
    const int32_t calibrationTime = mProperties->GetValue<int32_t>(Keys::CalibrationTime);
    if (calibrationTime <= kNotCalibratedTime)
        return kNoTime;
    return Now() - calibrationTime;
}

// With a life time of 14400 s and a calibration 10000 s ago, 4400 is returned; at 14400 s nothing
// is left and the answer is -1. More time left than the life time means that the calibration lies
// in the future, as after the clock was set back, and counts as expired too. The 64-bit sum cannot
// overflow.
int32_t MeasurementHandler::GetTimeUntilCalibrationExpire() const
{
    const int64_t lifeTime = mProperties->GetValue<int32_t>(Keys::CalibrationLifeTime);
    const int64_t left = lifeTime + mProperties->GetValue<int32_t>(Keys::CalibrationTime) - Now();
    if (left < 1 || left > lifeTime)
        return kNoTime;
    return static_cast<int32_t>(left);
}

uint16_t MeasurementHandler::HighestPixel(const RawSampleDataType& xRecord)
{
    uint16_t highest = 0;
    for (std::size_t pixel = 0; pixel < kSensorPixelCount; ++pixel)
        highest = std::max(highest, xRecord.GetWord(RawSampleDataType::kFirstPixelWord + pixel));
    return highest;
}

void MeasurementHandler::CheckSensorPosition(SensorPositionType xExpected) const
{
    // Ignoring the position skips the whole check, including the one for an unknown expected
    // position.
    if (mProperties->GetValue<std::string>(Keys::IgnoreSensorPosition) == Keys::Yes)
        return;
    // The null test must come before the comparison below, as comparing a std::string with a null
    // pointer is undefined.
    const char* const expected = SensorPositionName(xExpected);
    if (expected == nullptr)
        throw VeskException(Error::UnknownSensorPosition,
            MessageText("Unknown sensor position (%1%).", static_cast<int32_t>(xExpected)), Here());
    if (mProperties->GetValue<std::string>(Keys::SensorPosition) != expected)
        throw VeskException(Error::WrongSensorPosition,
            std::string("Sensor has wrong position. Must be \"") + expected + "\"", Here());
}

// A pixel exactly at the limit passes: with a limit of 60000, 60001 throws. Null samples pass
// through here; CheckNumberOfSamples is the one that refuses them.
RawSamples_ptr MeasurementHandler::CheckIfSaturated(RawSamples_ptr xSamples) const
{
    const auto limit = mProperties->GetValue<uint16_t>(Keys::SaturationLimit);
    if (!xSamples)
        return xSamples;
    for (const RawSampleDataType& record : *xSamples) {
        for (std::size_t pixel = 0; pixel < kSensorPixelCount; ++pixel) {
            if (record.GetWord(RawSampleDataType::kFirstPixelWord + pixel) > limit)
                throw VeskException(Error::Saturated, "Sensor of device is saturated", Here());
        }
    }
    return xSamples;
}

RawSamples_ptr MeasurementHandler::CheckNumberOfSamples(RawSamples_ptr xSamples, uint32_t xCount)
{
    if (!xSamples)
        throw VeskException(
            Error::WrongNumberOfSamples, "Null pointer in MeasurementHandler::CheckNumberOfSamples", Here());
    if (xSamples->size() != xCount)
        throw VeskException(Error::WrongNumberOfSamples,
            MessageText("Wrong number of samples: (actual number %1% != %2%)", xSamples->size(), xCount),
            Here());
    return xSamples;
}

// Averages band by band and returns a list of one spectrum. The input must hold at least one
// spectrum, since the mean of none would be 0 / 0.
std::vector<HvSpectrum> MeasurementHandler::AverageSpectra(const std::vector<HvSpectrum>& xSpectra)
{
    std::vector<float> means(HvSpectrum::kNumberOfValues, 0.0f);
    for (std::size_t band = 0; band < means.size(); ++band) {
        float sum = 0.0f;
        for (const HvSpectrum& spectrum : xSpectra)
            sum += spectrum[static_cast<int>(band)];
        means[band] = sum / static_cast<float>(xSpectra.size());
    }
    return {HvSpectrum(means)};
}

// Counts the measurements since the last successful calibration, as SetCalibrated(true) starts
// again from 0.
void MeasurementHandler::CountMeasurement()
{
    const int32_t count = mProperties->GetValue<int32_t>(Keys::MeasureCount);
    mProperties->AddProperty<int32_t>(Keys::MeasureCount, count + 1, true);
}

// In milliseconds: a tick duration of 100 microseconds gives 0.1.
double MeasurementHandler::TickLength() const
{
    return mProperties->GetValue<double>(Keys::TickDuration) / kMicrosecondsPerMillisecond;
}

double MeasurementHandler::RoundIntegrationTime(double xTime) const
{
    return RoundToTicks(xTime, mProperties->GetValue<double>(Keys::TickDuration));
}

double MeasurementHandler::TicksToTime(uint32_t xTicks) const
{
    return HighLevel::TicksToTime(xTicks, mProperties->GetValue<double>(Keys::TickDuration));
}

uint32_t MeasurementHandler::TimeToTicks(double xTime) const
{
    return HighLevel::TimeToTicks(xTime, mProperties->GetValue<double>(Keys::TickDuration));
}

// Only converts: a count too large is clipped and one below the instrument's minimum is returned
// as it is. For 1.23 ms at 100 microseconds a tick this gives 12, where TimeToTicks gives 13.
uint32_t MeasurementHandler::NearestTicks(double xTime) const
{
    return CeilToCount(
        WholeTicks(xTime, mProperties->GetValue<double>(Keys::TickDuration), TickRounding::Nearest));
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
