// The values of an instrument's calibration block, as the factory measured them: what the flash
// stores about the optics. Plain value; any thread.
#pragma once

#include "Simulator/SimulatorTypes.h"

#include <array>
#include <cstdint>

namespace Ostrel::Simulator {

constexpr std::size_t kWindowCoefficients = 16;

struct CalibrationDataType {
    std::array<uint32_t, kBandCount> reflectanceMatrixStart {};
    std::array<float, kBandCount * kWindowCoefficients> reflectanceMatrixCoefficients {};
    std::array<uint32_t, kBandCount> emissionMatrixStart {};
    std::array<float, kBandCount * kWindowCoefficients> emissionMatrixCoefficients {};
    std::array<float, 4> linearizationLowGain {}; ///< c0 x^3 + c1 x^2 + c2 x + c3
    std::array<float, 4> linearizationHighGain {};
    std::array<float, kBandCount> reflectanceReference {};
    std::array<float, kBandCount> emissionReference {};
    std::array<float, kBandCount> ambientReference {};
    uint16_t minimalSensorValue = 0;
    uint16_t optimalSensorValue = 0;
    uint16_t maximalSensorValue = 0;
    uint16_t saturationLimit = 0;
    float calibrationIntegrationTime = 0; ///< ms
    uint32_t ledPreheatTime = 0; ///< ms
    uint32_t ledWaitTime = 0; ///< ms
    uint16_t ledHoldTemperatureDuty = 0;
    uint16_t invalidSampleTime = 0; ///< ms
    uint32_t calibrationScanTime = 0; ///< ms
    /// The stray-light reduction, column by column: element (row i, column j) at i + 36 j.
    std::array<int16_t, kBandCount * kBandCount> strayLightReduction {};
    float strayLightScale = 0; ///< layout 4 and up
    std::array<float, kBandCount> windowReference {}; ///< layout 5 and up
    uint8_t adcType = 0; ///< layout 6
};

} // namespace Ostrel::Simulator
