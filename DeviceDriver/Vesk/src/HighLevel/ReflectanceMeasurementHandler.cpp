/*
 * Runs reflectance calibration and measurement on the instrument and turns raw records into
 * spectra. Calibrate works on the white tile: it settles the integration time, keeps it in
 * mIntegrationTicks and gives the calculator its dark and bright reference. DoMeasurement works on
 * the substrate with those same ticks and that calculator, so a successful calibration has to come
 * first. Bright records are trimmed at the start and checked before they reach the calculator. The
 * spectra of a scan may then pass through strip recognition and, after it, the correlator.
 */
#include "DeviceDriver/Vesk/src/HighLevel/ReflectanceMeasurementHandler.h"

#include "DeviceDriver/Vesk/src/HighLevel/MeasurementHandlerError.h"
#include "DeviceDriver/Vesk/src/HighLevel/MeasurementHandlerKeys.h"
#include "DeviceDriver/Vesk/src/HighLevel/RecognitionError.h"
#include "DeviceDriver/Vesk/src/LowLevel/MessageText.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Utilities/Exceptions/Location.h"
#include "Utilities/Tools/Sleep.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

using LowLevel::MessageText;
using Varlum::HvSpectrum;
namespace Keys = MeasurementHandlerKeys;
namespace Error = MeasurementHandlerError;

namespace {

const char* const kNodeName = "ReflectanceMeasurementHandler";

const char* const kRecognitionDisabled = "RecognitionDisabled";
const char* const kRecognitionBasic = "RecognitionBasic";
const char* const kRecognitionCorrelation = "RecognitionCorrelation";

constexpr uint16_t kDefaultDarkRefSamples = 10;
constexpr uint16_t kDefaultDarkSamples = 5;
constexpr uint16_t kDefaultBrightSamples = 5;
// Zero has two uses: as the setting it means that scans are not counted, and as a requested count
// it goes with a scan whose length is not known beforehand.
constexpr uint32_t kUncountedScan = 0;

// The integration-time search: at most this many passes after the first two peaks.
constexpr uint16_t kMaximalPasses = 7;

// The count of one request for xValid records after xInvalid ones, refused when it does not fit the
// request's 32 bits: a sum that wrapped would ask for a few records and then find too few left.
uint32_t RequestCount(uint32_t xValid, uint32_t xInvalid)
{
    // Widening the first operand makes the whole sum 64 bits wide: 4294967295 + 1 becomes
    // 4294967296 and is refused, where 32 bits would give 0.
    const uint64_t count = uint64_t {xValid} + xInvalid;
    if (count > std::numeric_limits<uint32_t>::max())
        throw VeskException(Error::InvalidSetting,
            MessageText("Too many samples requested: %1% and %2% invalid ones", xValid, xInvalid), Here());
    return static_cast<uint32_t>(count);
}

} // namespace

ReflectanceMeasurementHandler::ReflectanceMeasurementHandler(
    std::shared_ptr<LowLevel::LowLevelInterface> xLowLevel, Properties* xParent)
    : MeasurementHandler(xParent)
    , mLowLevel(std::move(xLowLevel))
{
    Properties& node = *GetProperties();
    node.SetName(kNodeName);
    node.AddProperty<uint16_t>(Keys::NumberOfDarkRefSamples, kDefaultDarkRefSamples, false);
    node.AddProperty<uint16_t>(Keys::NumberOfDarkSamples, kDefaultDarkSamples, false);
    node.AddProperty<uint16_t>(Keys::NumberOfBrightSamples, kDefaultBrightSamples, false);
    node.AddDynamicProperty<std::string>(
        Keys::Recognition, [this] { return GetPatchRecognition(); },
        [this](const std::string& xName) { SetPatchRecognition(xName); }, true);
    node.AddProperty<uint32_t>(Keys::MeasurementCountedScanCount, kUncountedScan, false);
    // The calculator hangs under the parent's property set, while the recognitions created later
    // hang under this handler's own.
    mCalculator = std::make_shared<CalculatorReflectance>(xParent);
}

ReflectanceMeasurementHandler::~ReflectanceMeasurementHandler() = default;

// Reaches only the recognitions that exist at the time of the call.
void ReflectanceMeasurementHandler::SetActive(bool xActive)
{
    Properties::SetEnabled(GetProperties().get(), xActive);
    if (mStripRecognition)
        Properties::SetEnabled(mStripRecognition->GetProperties().get(), xActive);
    if (mCorrelator)
        Properties::SetEnabled(mCorrelator->GetProperties().get(), xActive);
}

std::string ReflectanceMeasurementHandler::GetPatchRecognition() const
{
    return mStripRecognition ? mStripRecognition->GetName() : kRecognitionDisabled;
}

// Correlation works on the patches that basic recognition finds, so choosing it keeps both
// objects, and choosing basic keeps only the first. An unknown name throws before anything is
// changed.
void ReflectanceMeasurementHandler::SetPatchRecognition(const std::string& xName)
{
    const bool basic = xName == kRecognitionBasic;
    const bool correlation = xName == kRecognitionCorrelation;
    if (!basic && !correlation && xName != kRecognitionDisabled)
        throw VeskException(Error::InvalidSetting, "unknown recognition algorithm", Here());

    if (!basic && !correlation) {
        mCorrelator.reset();
        mStripRecognition.reset();
        return;
    }
    // A basic recognition already in place is kept, so switching between basic and correlation
    // does not lose the settings in its property set.
    if (GetPatchRecognition() != kRecognitionBasic)
        mStripRecognition = std::make_shared<RecognitionBasic>(GetProperties().get());
    if (basic)
        mCorrelator.reset();
    else if (!mCorrelator)
        mCorrelator = std::make_shared<RecognitionCorrelator>(GetProperties().get());
}

// Every measurement of this class passes through here. The settings have to be sent first, as the
// low-level call takes no arguments.
RawSamples_ptr ReflectanceMeasurementHandler::Measure(
    bool xLampOn, bool xScan, uint32_t xTicks, uint32_t xCount)
{
    const uint16_t duty
        = xLampOn ? GetProperties()->GetValue<uint16_t>(Keys::LedHoldTemperatureDuty) : kLampOffDuty;
    SetMeasureSettings(xLampOn, xScan, duty, xTicks, xCount);
    return mLowLevel->Measure();
}

// The lamp is warmed by taking one record as long as the preheat time; its data is dropped.
void ReflectanceMeasurementHandler::PreheatLed()
{
    Measure(true, false, TimeToTicks(GetProperties()->GetValue<double>(Keys::LedPreheatTime)), kOneRecord);
}

void ReflectanceMeasurementHandler::WaitForLed()
{
    // Read as a signed value so that a negative setting becomes no wait; cast directly, -1 would
    // turn into 4294967295.
    const int32_t wait = GetProperties()->GetValue<int32_t>(Keys::LedWaitTime);
    Ostrel::Utilities::Tools::Sleep(static_cast<uint32_t>(std::max(wait, 0)));
}

RawSamples_ptr ReflectanceMeasurementHandler::MeasureDark(uint32_t xCount)
{
    return CheckNumberOfSamples(CheckIfSaturated(Measure(false, false, mIntegrationTicks, xCount)), xCount);
}

// Skips the saturation check that the dark and bright measurements make, because the search has to
// see saturated peaks in order to move away from them. The count check comes before front(), which
// needs a record.
uint16_t ReflectanceMeasurementHandler::MeasurePeak(double xTime)
{
    const RawSamples_ptr records
        = CheckNumberOfSamples(Measure(true, false, TimeToTicks(xTime), kOneRecord), kOneRecord);
    return HighestPixel(records->front());
}

// For 5 valid records after 3 invalid ones it requests 8, drops the first 3 and checks that 5 are
// left. Saturation is tested after the trimming, so a saturated record among the dropped ones does
// no harm. An uncounted scan has no expected number to check.
RawSamples_ptr ReflectanceMeasurementHandler::MeasureBright(uint32_t xCount, uint32_t xInvalid, bool xScan)
{
    const uint32_t requested = xScan ? kUncountedScan : RequestCount(xCount, xInvalid);
    const RawSamples_ptr records = CheckIfSaturated(
        RemoveInvalidSamples(Measure(true, xScan, mIntegrationTicks, requested), xInvalid));
    return xScan ? records : CheckNumberOfSamples(records, xCount);
}

// With nothing to remove, or no records at all, the same pointer comes back; otherwise the result
// is a new vector and the given one stays unchanged. Removing as many records as there are, or
// more, gives an empty vector instead of an iterator past the end.
RawSamples_ptr ReflectanceMeasurementHandler::RemoveInvalidSamples(RawSamples_ptr xSamples, uint32_t xCount)
{
    if (xCount == 0 || !xSamples)
        return xSamples;
    if (xCount >= xSamples->size())
        return std::make_shared<std::vector<RawSampleDataType>>();
    return std::make_shared<std::vector<RawSampleDataType>>(
        xSamples->begin() + static_cast<std::ptrdiff_t>(xCount), xSamples->end());
}

// Rounds up: if a record lasted 10 units, a time of 25 would give 2.5 and so 3 records.
uint32_t ReflectanceMeasurementHandler::GetSampleCount(double xTime) const
{
    // Records of mIntegrationTicks each that together last at least xTime; calibration never leaves
    // the ticks at 0 while the handler counts as calibrated.
    return CeilToCount((xTime / mIntegrationTicks) / TickLength());
}

// Searches for a time whose peak lies between the minimal and maximal sensor values. Each pass
// draws a line through the peak at the minimal time and the peak at the current time, and tries
// the time where that line meets the optimum. The member and the property are written only on
// success.
void ReflectanceMeasurementHandler::AdjustIntegrationTime()
{
    const Properties& node = *GetProperties();
    const int32_t minimal = node.GetValue<uint16_t>(Keys::MinimalSensorValue);
    const int32_t optimal = node.GetValue<uint16_t>(Keys::OptimalSensorValue);
    const int32_t maximal = node.GetValue<uint16_t>(Keys::MaximalSensorValue);
    const int32_t saturation = node.GetValue<uint16_t>(Keys::SaturationLimit);
    // The search scales times by the optimum; an optimum of 0 would ask for an endless integration.
    if (optimal <= 0)
        throw VeskException(Error::InvalidSetting, "OptimalSensorValue must be above 0", Here());
    const auto nearest = [this](double xTime) { return RoundIntegrationTime(xTime); };
    // Both ends are excluded: a peak equal to the minimal or maximal value is outside the window.
    const auto inWindow = [&](int32_t xPeak) { return minimal < xPeak && xPeak < maximal; };

    const double minimalTime = TicksToTime(node.GetValue<uint32_t>(Keys::MinimalIntegrationTickCount));
    const int32_t minimalPeak = MeasurePeak(minimalTime);
    // Every time tried is a whole number of ticks (TicksToTime), which MeasurePeak sends unchanged.
    const auto oneTickLonger
        = [this](double xTime) { return TicksToTime(std::min(TimeToTicks(xTime), kMaximalTicks - 1) + 1); };
    // A time whose peak gives no slope to interpolate on is lengthened, aiming past the optimum.
    const auto lengthened = [&](double xTime) {
        // With an optimum of 40000 and a maximum of 50000 the factor is 1.125. For short times
        // rounding could swallow that, so one tick more is the least step, up to the tick limit.
        return std::max(oneTickLonger(xTime), nearest(xTime * 0.5 * (optimal + maximal) / optimal));
    };

    double time = nearest(node.GetValue<double>(Keys::CalibrationIntegrationTime));
    int32_t peak = MeasurePeak(time);
    for (uint16_t pass = 0; pass < kMaximalPasses; ++pass) {
        // Written as a negation so that a time that is not a number is refused too.
        if (!(time >= minimalTime)) {
            throw VeskException(Error::IntegrationTimeTooShort,
                "Integration time less than minimal integration time", Here());
        } else if (time == minimalTime || peak == minimalPeak) {
            // Equal peaks: interpolating would divide by zero and ask the instrument for an endless
            // integration.
            time = lengthened(time);
        } else {
            // With peak 2000 at time 1, peak 10000 at time 5 and an optimum of 8000 this gives 4 *
            // 6000 / 8000 + 1 = 4.
            double interpolated = nearest((time - minimalTime) * static_cast<double>(optimal - minimalPeak)
                    / static_cast<double>(peak - minimalPeak)
                + minimalTime);
            // Measuring the same time again would bring nothing new, so the try moves on by one
            // tick.
            if (interpolated == time)
                interpolated = oneTickLonger(time);
            const int32_t interpolatedPeak = MeasurePeak(interpolated);
            // Only a try no longer than the current time can be accepted at once. If its peak
            // misses the window, the search goes on halfway between the two: 4 and 5 give 4.5.
            if (interpolated >= minimalTime && interpolated <= time) {
                if (inWindow(interpolatedPeak)) {
                    time = interpolated;
                    peak = interpolatedPeak;
                    // Leaves before the measurement at the end of the pass; time and peak already
                    // belong together.
                    break;
                }
                time = nearest((interpolated + time) * 0.5);
            } else if (interpolated < minimalTime) {
                time = nearest(time * (optimal + maximal) * 0.5 / optimal);
            } else if (interpolatedPeak >= saturation) {
                // The longer try saturated, so the next time lies between it and the current one.
                // Without saturation the branch below goes beyond the try instead.
                time = nearest((interpolated + time) * 0.5);
            } else {
                time = nearest(interpolated * (optimal + maximal) * 0.5 / optimal);
            }
        }
        // Keeps the peak in step with the time just chosen, for the next pass and for the final
        // window test.
        peak = MeasurePeak(time);
    }
    if (!inWindow(peak))
        throw VeskException(
            Error::TooManyIterations, "Too many iterations while finding integration time", Here());
    mIntegrationTicks = TimeToTicks(time);
    // Written back from the ticks, so the property shows the time really used after rounding.
    GetProperties()->SetValue<double>(Keys::IntegrationTime, TicksToTime(mIntegrationTicks));
}

void ReflectanceMeasurementHandler::Calibrate()
{
    // Cleared first, so that a failure in any later step leaves the handler uncalibrated and not
    // with new ticks beside an old white reference.
    SetCalibrated(false);
    CheckSensorPosition(SensorPositionType::WhiteTile);
    Properties& node = *GetProperties();
    const bool automatic = node.GetValue<std::string>(Keys::AutoIntegrationTime) == Keys::Yes;
    // A fixed time is refused before the lamp is heated for it.
    uint32_t fixedTicks = 0;
    if (!automatic)
        fixedTicks = IntegrationTicks(
            Keys::IntegrationTime, node.GetValue<double>(Keys::IntegrationTime), TickRounding::Up);
    PreheatLed();
    if (automatic)
        AdjustIntegrationTime();
    else
        mIntegrationTicks = fixedTicks;
    // Records of no ticks (a time of 0, negative or not a number) would make every record count endless.
    if (mIntegrationTicks == 0)
        throw VeskException(
            Error::IntegrationTimeTooShort, "Integration time less than minimal integration time", Here());
    WaitForLed();
    const RawSamples_ptr dark = MeasureDark(node.GetValue<uint32_t>(Keys::NumberOfDarkRefSamples));
    // Both counts are derived from mIntegrationTicks and so can be worked out only after it has
    // been set and found not to be 0.
    const uint32_t invalid = GetSampleCount(node.GetValue<double>(Keys::InvalidSampleTime));
    const uint32_t count = GetSampleCount(node.GetValue<double>(Keys::CalibrationScanTime));
    const RawSamples_ptr bright = MeasureBright(count, invalid, false);
    mCalculator->SetWhiteReferenceSpectras(dark, bright);
    SetCalibrated(true);
}

// A single measurement takes the number of bright samples. A scan takes the counted-scan setting,
// or runs uncounted when that is 0.
std::vector<HvSpectrum> ReflectanceMeasurementHandler::DoMeasurement(bool xScan)
{
    CheckCalibrated();
    CheckSensorPosition(SensorPositionType::Substrate);
    Properties& node = *GetProperties();
    const uint32_t countedScan = node.GetValue<uint32_t>(Keys::MeasurementCountedScanCount);
    uint32_t count = node.GetValue<uint32_t>(Keys::NumberOfBrightSamples);
    bool uncounted = false;
    if (xScan) {
        if (countedScan != 0)
            count = countedScan;
        else
            uncounted = true;
    }
    // The dark records are taken anew for each measurement, with the same integration ticks as the
    // bright ones.
    const RawSamples_ptr dark = MeasureDark(node.GetValue<uint32_t>(Keys::NumberOfDarkSamples));
    const uint32_t invalid = GetSampleCount(node.GetValue<double>(Keys::InvalidSampleTime));
    // The flag is set only for an uncounted scan. A counted one is requested like a single
    // measurement, and its number of records is checked.
    const RawSamples_ptr bright = MeasureBright(count, invalid, uncounted);
    std::vector<HvSpectrum> spectra = mCalculator->GetSpectras(dark, bright);
    // Counted before recognition starts, so a scan whose patches cannot be recognized is included.
    CountMeasurement();

    if (!xScan)
        return AverageSpectra(spectra);
    if (!mStripRecognition)
        return spectra;
    std::vector<HvSpectrum> patches;
    if (!mStripRecognition->Execute(spectra, patches, {}))
        throw VeskException(RecognitionError::NoPatchesFound, "Strip recognition failed", Here());
    // Without a correlator the caller gets as many patches as recognition found; with one, the
    // result has the length and order of the reference line.
    if (!mCorrelator)
        return patches;
    std::vector<HvSpectrum> aligned;
    if (!mCorrelator->Execute(patches, aligned, {}))
        throw VeskException(RecognitionError::CorrelationFailed, "Correlation failed", Here());
    return aligned;
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
