// The optics and sensor of one simulated instrument, worked forward from physics. Light in bands
// (a lamp reflected by the sample, or a light laid before a port) reaches the grating, whose line
// spread images each band onto a few of the 128 pixels; part of it scatters onto other bands
// (stray light); the pixels integrate it with their quantum efficiency, respond slightly
// non-linearly, add a dark signal (a pedestal, per-pixel dark current growing with the integration
// time and a level that follows the temperature), and read out with seeded noise into 16-bit
// words. The lamp needs a moment to reach its level, heats the sensor while on and dims as it
// warms; the sensor cools towards the room while the lamp is off.
//
// The calibration data describe exactly these optics: matrices that undo the line spread, the
// stray-light correction, the inverse of the sensor's response, and references that turn band
// signals into reflectance and radiometric units. An instrument's effects that are switched off
// are absent from the optics and from the calibration alike.
//
// Not thread-safe: the firmware serialises its use.
#pragma once

#include "Simulator/Optics/CalibrationDataType.h"
#include "Simulator/SimulatorTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>

namespace Ostrel::Simulator {

/// What lies before the sensor.
struct SceneType {
    HeadPosition position = HeadPosition::WhiteTile;
    BandArray sample {}; ///< reflectance at the substrate
    std::array<std::optional<BandArray>, 4> lights; ///< by head position; none at the white tile
    std::optional<StripType> strip;
    uint32_t scanLength = 1000; ///< records of an uncounted scan without a strip
};

/// One measure request as the firmware decoded it.
struct MeasureRequestType {
    bool lampOn = false;
    bool scan = false;
    bool highGain = false;
    uint8_t ledDuty = 0;
    uint32_t ticks = 0;
    uint32_t count = 0;
};

class Optics {
public:
    static constexpr uint32_t kTickMicroseconds = kDefaultTickMicroseconds;
    static constexpr uint32_t kMinimalTicks = kDefaultMinimalTicks;
    static constexpr double kRoomCelsius = 25.0;

    /// xTickMicroseconds: the length of one integration tick of the requests.
    Optics(const EffectsType& xEffects, uint16_t xLayoutVersion, uint64_t xSeed,
        uint32_t xTickMicroseconds = kTickMicroseconds);

    const CalibrationDataType& GetCalibration() const { return mCalibration; }

    /// The number of records the request yields: its count, or for an uncounted scan as many as
    /// the strip (or the scene's scan length) needs.
    uint32_t CountRecords(const MeasureRequestType& xRequest, const SceneType& xScene) const;

    /// Measures records xFirstRecord to xFirstRecord + xRecords - 1 of the request (274 bytes
    /// each, little-endian words) and lets their time pass. A request is measured in order, from
    /// record 0, in one or several calls.
    ByteVector Measure(const MeasureRequestType& xRequest, const SceneType& xScene, uint32_t xFirstRecord,
        uint32_t xRecords);

    /// Lets time pass with the lamp off.
    void AdvanceTime(double xMilliseconds);
    double GetTemperature() const { return mTemperature; }
    uint16_t GetTemperatureWord() const;

    /// The band signal per ms (before stray light) that the scene gives at one instant.
    /// xLampOnMs: time since the lamp went on, or none while it is off.
    BandArray BandSignal(const BandArray& xReflectance, const std::optional<BandArray>& xLight,
        HeadPosition xPosition, std::optional<double> xLampOnMs) const;

private:
    void BuildResponse();
    void BuildStrayLight(uint16_t xLayoutVersion);
    void BuildMatrices();
    void BuildReferences(uint16_t xLayoutVersion);
    double Linearize(const std::array<float, 4>& xCoefficients, double xValue) const;
    double Delinearize(const std::array<float, 4>& xCoefficients, double xSignal) const;
    double Gauss();
    void Cool(double xMilliseconds, bool xLampOn);

    const EffectsType mEffects;
    const double mTickMs;
    CalibrationDataType mCalibration;
    /// Response of pixel k to the light of band j: line spread times quantum efficiency.
    std::array<std::array<double, kPixelCount>, kBandCount> mResponse {};
    std::array<double, kBandCount> mBandGain {};
    /// Fraction of band i's light that reaches the pixels of band j (identity without stray light).
    std::array<std::array<double, kBandCount>, kBandCount> mStray {};
    std::array<double, kPixelCount> mDarkPattern {};
    std::array<double, kPixelCount> mDarkRate {};
    std::array<double, kBandCount> mWindow {};
    std::array<double, kBandCount> mDiffuser {};
    BandArray mTile {};
    BandArray mLamp {};
    BandArray mLampCoefficient {};
    double mReflectanceGain = 0;
    double mEmissionGain = 0;

    double mTemperature = kRoomCelsius;
    uint32_t mRecordCounter = 0;
    std::mt19937_64 mRandom;
};

} // namespace Ostrel::Simulator
