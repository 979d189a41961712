// The read side of the device: the stored results as spectra, colour values and densities, the
// substrate, and the button and sensor-position queries.
#include "DeviceDriver/Vesk/src/SDK/VeskDevice.h"

#include "DeviceDriver/Vesk/src/SDK/GlobalOptions.h"

#include <algorithm>
#include <array>

#include "DeviceDriver/Vesk/src/LowLevel/MessageText.h"
#include "DeviceDriver/Vesk/src/SDK/DeviceError.h"
#include "DeviceDriver/Vesk/src/SDK/SDKError.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskTypes.h"
#include "Varlum/DensityService.h"
#include "Varlum/HvColorVector.h"
#include "Varlum/VarlumService.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

namespace {

constexpr int16_t kTristimulusCount = 3;

constexpr const char* kWhiteBaseKey = "Colorimetric.WhiteBase";
constexpr const char* kDensityFilterModeKey = "Colorimetric.DensityFilterMode";
constexpr const char* kAdvancedButtonKey = "UseAdvancedButtonPressMode";
constexpr const char* kButtonStateKey = "ButtonState";
constexpr const char* kSensorPositionKey = "SensorPosition";

// The global options that make the conditions of the colour and density getters, in this order.
constexpr std::array<const char*, 6> kConditionKeys {"Colorimetric.Illumination", "Colorimetric.Observer",
    kWhiteBaseKey, "Colorimetric.DensityStandard", kDensityFilterModeKey, "ColorSpaceDescription.Type"};

// The channels of GetDensities, at their positions in its output.
constexpr std::array<const char*, 4> kDensityChannels {"Cyan", "Magenta", "Yellow", "Black"};
constexpr const char* kAutoChannel = "Auto";
constexpr int32_t kNoChannel = -1;

struct PositionResultType {
    const char* name;
    ZENTA_ResultType result;
};
constexpr std::array<PositionResultType, 3> kPositionResults {{
    {"Substrate", ZENTA_POSITION_SUBSTRATE},
    {"WhiteTile", ZENTA_POSITION_WHITE_TILE},
    {"Ambient", ZENTA_POSITION_AMBIENT},
}};

} // namespace

bool VeskDevice::smSubstrateSet = false;

int32_t VeskDevice::GetNumberOfAvailableSamples() const
{
    if (mResults.empty())
        throw VeskException(DeviceError::NoMeasurement, "No measurement done", Here());
    return static_cast<int32_t>(mResults.size());
}

const Varlum::HvSpectrum& VeskDevice::CheckedResult(
    const void* xOutput, const char* xOutputName, int32_t xIndex) const
{
    if (xOutput == nullptr)
        throw VeskException(
            SDKError::InvalidArgument, std::string(xOutputName) + " must not be null", Here());
    // Compared as signed numbers; the count of results fits, being far below 2^31.
    const auto count = static_cast<int64_t>(mResults.size());
    if (xIndex < 0 || xIndex >= count)
        throw VeskException(DeviceError::IllegalSampleIndex,
            LowLevel::MessageText("Illegal sample index (%1%). Must be >= 0 and < %2%", xIndex, count),
            Here());
    return mResults[static_cast<std::size_t>(xIndex)];
}

void VeskDevice::CheckSubstrate()
{
    const std::string whiteBase = GlobalOptions().GetValue<std::string>(kWhiteBaseKey);
    if ((whiteBase == "Paper" || whiteBase == "Automatic") && !smSubstrateSet)
        throw VeskException(
            DeviceError::NoSubstrate, "Substrate must be set for paper density values", Here());
}

Varlum::HvMeasureConditions VeskDevice::GetMeasureConditions()
{
    Varlum::HvMeasureConditions conditions;
    Properties& global = GlobalOptions();
    for (const char* key : kConditionKeys)
        conditions.SetMeasureCondition(key, global.GetValue<std::string>(key));
    return conditions;
}

ZENTA_ResultType VeskDevice::GetSpectrum(float* xSpectrum, int32_t xIndex) const
{
    const std::vector<float> values = CheckedResult(xSpectrum, "xSpectrum", xIndex).GetValues();
    std::copy_n(values.begin(), kSpectralBandCount, xSpectrum);
    return ZENTA_NO_ERROR;
}

ZENTA_ResultType VeskDevice::GetTriStimulus(float* xTristimulus, int32_t xIndex) const
{
    const Varlum::HvSpectrum& result = CheckedResult(xTristimulus, "xTristimulus", xIndex);
    const Varlum::HvColorVector vector = Varlum::VarlumService::GetVector(result, GetMeasureConditions());
    for (int16_t component = 0; component < kTristimulusCount; ++component)
        xTristimulus[component] = vector[component];
    return ZENTA_NO_ERROR;
}

ZENTA_ResultType VeskDevice::GetDensity(float* xDensity, int32_t xIndex) const
{
    const Varlum::HvSpectrum& result = CheckedResult(xDensity, "xDensity", xIndex);
    CheckSubstrate();
    *xDensity = Varlum::DensityService::GetDensity(result, GetMeasureConditions());
    return ZENTA_NO_ERROR;
}

ZENTA_ResultType VeskDevice::GetDensities(float* xDensities, int32_t* xAutoDensityIndex, int32_t xIndex) const
{
    const Varlum::HvSpectrum& result = CheckedResult(xDensities, "xDensities", xIndex);
    CheckSubstrate();
    Varlum::HvMeasureConditions conditions = GetMeasureConditions();
    for (std::size_t channel = 0; channel < kDensityChannels.size(); ++channel) {
        conditions.SetMeasureCondition(kDensityFilterModeKey, kDensityChannels[channel]);
        xDensities[channel] = Varlum::DensityService::GetDensity(result, conditions);
    }
    if (xAutoDensityIndex != nullptr) {
        conditions.SetMeasureCondition(kDensityFilterModeKey, kAutoChannel);
        const std::string chosen = Varlum::DensityService::GetDensityFilterName(result, conditions);
        const auto found = std::find(kDensityChannels.begin(), kDensityChannels.end(), chosen);
        *xAutoDensityIndex = found == kDensityChannels.end()
            ? kNoChannel
            : static_cast<int32_t>(std::distance(kDensityChannels.begin(), found));
    }
    return ZENTA_NO_ERROR;
}

ZENTA_ResultType VeskDevice::SetSubstrate(const float* xSpectrum)
{
    if (xSpectrum == nullptr)
        throw VeskException(SDKError::InvalidArgument, "xSpectrum must not be null", Here());
    Varlum::DensityService::SetPaperWhite(
        Varlum::HvSpectrum(std::vector<float>(xSpectrum, xSpectrum + kSpectralBandCount)));
    smSubstrateSet = true;
    return ZENTA_NO_ERROR;
}

ZENTA_ResultType VeskDevice::ButtonPressed()
{
    // Both reads come before the flag is taken, so that a failed query forgets no press.
    const bool simple = mProperties.GetValue<std::string>(kAdvancedButtonKey) == "no";
    const bool heldNow = !simple && mProperties.GetValue<std::string>(kButtonStateKey) == "ButtonIsPressed";
    const bool pressedSince = mButtonPressed.exchange(false);
    if (simple)
        return pressedSince ? ZENTA_BUTTON_PRESSED : ZENTA_BUTTON_NOT_PRESSED;
    if (heldNow)
        return ZENTA_BUTTON_PRESSED;
    return pressedSince ? ZENTA_BUTTON_WAS_PRESSED : ZENTA_BUTTON_NOT_PRESSED;
}

ZENTA_ResultType VeskDevice::GetSensorPosition()
{
    const std::string position = mProperties.GetValue<std::string>(kSensorPositionKey);
    for (const PositionResultType& entry : kPositionResults)
        if (position == entry.name)
            return entry.result;
    return ZENTA_POSITION_PROJECTOR;
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK
