#include "DeviceDriver/Vesk/src/LowLevel/CalibrationDataDefinitions.h"

#include <iterator>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

namespace {
// Every field of the newest layout; an older layout is a prefix of it.
constexpr CalibrationDataStructure kFields[] = {
    {kTypeUnsigned16, 1, "Version"},
    {kTypeUnsigned16, 1, "CompatibilityVersion"},
    {kTypeUnsigned32, 1, "Length"},
    {kTypeUnsigned32, 1, "Checksum"},
    {kTypeUnsigned32, 1, "ProductionNumber"},
    {kTypeSigned8, 8, "ChipId"},
    {kTypeSigned8, 16, "SerialNumber"},
    {kTypeUnsigned32, 36, "ReflectanceMatrixStart"},
    {kTypeFloat32, 576, "ReflectanceMatrixCoefficients"},
    {kTypeUnsigned32, 36, "EmissionMatrixStart"},
    {kTypeFloat32, 576, "EmissionMatrixCoefficients"},
    {kTypeFloat32, 4, "LinearizationLowGain"},
    {kTypeFloat32, 4, "LinearizationHighGain"},
    {kTypeFloat32, 36, "ReflectanceReference"},
    {kTypeFloat32, 36, "EmissionReference"},
    {kTypeFloat32, 36, "AmbientReference"},
    {kTypeUnsigned16, 1, "MinimalSensorValue"},
    {kTypeUnsigned16, 1, "OptimalSensorValue"},
    {kTypeUnsigned16, 1, "MaximalSensorValue"},
    {kTypeUnsigned16, 1, "SaturationLimit"},
    {kTypeFloat32, 1, "CalibrationIntegrationTime"},
    {kTypeUnsigned32, 1, "LedPreheatTime"},
    {kTypeUnsigned32, 1, "LedWaitTime"},
    {kTypeUnsigned16, 1, "LedHoldTemperatureDuty"},
    {kTypeUnsigned16, 1, "InvalidSampleTime"},
    {kTypeUnsigned32, 1, "CalibrationScanTime"},
    {kTypeSigned16, 1296, "StrayLightReduction"},
    // From layout 4 on.
    {kTypeFloat32, 1, "StrayLightScale"},
    // From layout 5 on.
    {kTypeFloat32, 36, "WindowReference"},
    // From layout 6 on.
    {kTypeUnsigned8, 1, "ADCType"},
};

constexpr uint32_t ElementSize(uint32_t xType)
{
    return xType <= kTypeSigned8 ? 1 : xType <= kTypeSigned16 ? 2 : 4;
}

constexpr uint32_t LayoutSize(size_t xRecords)
{
    uint32_t size = 0;
    for (size_t i = 0; i < xRecords; ++i)
        size += ElementSize(kFields[i].type) * kFields[i].count;
    return size;
}

static_assert(std::size(kFields) == 30);
static_assert(
    LayoutSize(27) == 8020 && LayoutSize(28) == 8024 && LayoutSize(29) == 8168 && LayoutSize(30) == 8169);
} // namespace

const std::array<CalibrationDataLayoutType, 4> kCalibrationDataLayouts = {{
    {3, kFields, 27, LayoutSize(27)},
    {4, kFields, 28, LayoutSize(28)},
    {5, kFields, 29, LayoutSize(29)},
    {6, kFields, 30, LayoutSize(30)},
}};

const std::array<float, kSpectralBandCount> kCorruptWindowReferenceRatios = {
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, //
    0.82786f, 0.84955f, 0.85549f, 0.85871f, 0.86101f, 0.86288f, //
    0.86411f, 0.86462f, 0.86538f, 0.86563f, 0.86569f, 0.8655f, //
    0.8655f, 0.86576f, 0.86621f, 0.86663f, 0.86758f, 0.86897f, //
    0.87027f, 0.87127f, 0.87234f, 0.87327f, 0.87367f, 0.87364f, //
    0.87439f, 0.87318f, 0.87272f, 0.87264f, 0.87316f, 0.87344f, //
};

const std::array<float, kSpectralBandCount> kRepairWindowReferenceRatios = {
    0.6396849f, 0.6396849f, 0.6396849f, 0.8129161f, 0.84658104f, 0.8548554f, //
    0.8592997f, 0.8618043f, 0.8637139f, 0.8654245f, 0.86630774f, 0.8670288f, //
    0.8676313f, 0.8682142f, 0.8682063f, 0.8682993f, 0.8679889f, 0.8681035f, //
    0.8686574f, 0.86959594f, 0.8705424f, 0.8718958f, 0.87319505f, 0.8747028f, //
    0.87605417f, 0.8771297f, 0.87793165f, 0.8775463f, 0.8763418f, 0.8751816f, //
    0.87502f, 0.87568456f, 0.8765597f, 0.87672436f, 0.8765537f, 0.8757864f, //
};

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
