// The reference chart line of correlated scans, handed to the chart correlation through the property
// set of the current handler: the device never names the correlator.
#include "DeviceDriver/Vesk/src/SDK/VeskDevice.h"

#include "DeviceDriver/Vesk/src/LowLevel/MessageText.h"
#include "DeviceDriver/Vesk/src/SDK/DeviceError.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

namespace {

constexpr const char* kReferenceLineKey = "ChartCorrelationReferenceLine";
constexpr const char* kMaxPatchesKey = "ChartCorrelationMaxPatches";
constexpr const char* kColorSpaceKey = "ReferenceChartColorSpace";

constexpr std::size_t kThreeComponents = 3;
constexpr std::size_t kCmykComponents = 4;

std::size_t ComponentsPerPatch(const std::string& xColorSpace)
{
    if (xColorSpace == "ReferenceChartLab" || xColorSpace == "ReferenceChartRGB")
        return kThreeComponents;
    if (xColorSpace == "ReferenceChartCMYK")
        return kCmykComponents;
    throw VeskException(DeviceError::InvalidReferenceColorSpace,
        LowLevel::MessageText("Invalid colorspace '%s'", xColorSpace), Here());
}

} // namespace

ZENTA_ResultType VeskDevice::SetReferenceChartLine(const float* xReferenceChartLine, int32_t xLineSize)
{
    const std::shared_ptr<Properties> node = GetMeasurementHandler(true)->GetProperties();
    if (!node->HasProperty(kReferenceLineKey))
        throw VeskException(
            DeviceError::ReferenceNotSupported, "Reference not supported for this algorithm", Here());
    if (xLineSize < 0 || xLineSize > node->GetValue<int32_t>(kMaxPatchesKey))
        throw VeskException(
            DeviceError::InvalidLineSize, LowLevel::MessageText("Invalid linesize (%1%)", xLineSize), Here());
    if (xLineSize > 0 && xReferenceChartLine == nullptr)
        throw VeskException(DeviceError::InvalidLineSize, "Invalid reference chart line ptr", Here());
    const std::size_t components = ComponentsPerPatch(node->GetValue<std::string>(kColorSpaceKey));

    std::vector<std::vector<float>> line;
    line.reserve(static_cast<std::size_t>(xLineSize));
    for (std::size_t patch = 0; patch < static_cast<std::size_t>(xLineSize); ++patch) {
        const float* first = xReferenceChartLine + patch * components;
        line.emplace_back(first, first + components);
    }
    node->SetValue(kReferenceLineKey, line);
    return ZENTA_NO_ERROR;
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK
