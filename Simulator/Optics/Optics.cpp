#include "Simulator/Optics/Optics.h"

#include "Simulator/Optics/MatrixMath.h"
#include "Simulator/Optics/OpticsCurves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Ostrel::Simulator {

namespace {

constexpr double kLineSpreadPixels = 1.1; // standard deviation of the grating's line spread
constexpr double kSpreadReachPixels = 6.5; // beyond this from a band's centre it leaves no light
constexpr double kBandHalfWidthNm = 5.0;
constexpr int kWindowLead = 7; // pixels of a band's window before its centre pixel
constexpr int kLastWindowStart = static_cast<int>(kPixelCount - kWindowCoefficients);

constexpr double kPedestal = 500.0;
constexpr double kDarkPatternMin = 20.0;
constexpr double kDarkPatternSpan = 60.0;
constexpr double kDarkRateMin = 0.4; // counts per ms
constexpr double kDarkRateSpan = 0.8;
constexpr double kDarkPerCelsius = 1.5;

constexpr double kReadNoise = 1.0; // counts
constexpr double kShotNoisePerCount = 0.001; // variance per count of signal
constexpr double kHighGain = 4.0;
constexpr double kAdcMax = 65535.0;

constexpr double kLampHeatCelsius = 12.0; // the sensor's rise above the room with the lamp on
constexpr double kThermalTimeMs = 40000.0;
// Right after switching on, the lamp gives a few per cent less and settles within a few ms;
// the records of the first tens of ms are therefore not used for calibrated values.
constexpr double kWarmUpDip = 0.03;
constexpr double kWarmUpMs = 5.0;
constexpr double kRequestOverheadMs = 2.0;
constexpr int kSubSamples = 8;

// Stray light of the optics: a near glow that falls with the band distance and a faint even haze.
constexpr double kStrayNear = 0.004;
constexpr double kStrayReachBands = 6.0;
constexpr double kStrayHaze = 0.0005;
constexpr float kLayout3StrayScale = 0.001F;
constexpr float kStrayScale = 2.0e-5F;

// Exposure: the white tile at this time, and a light of this level at that time, give a peak pixel
// of this linear signal.
constexpr double kWhiteExposureMs = 8.0;
constexpr double kLightLevel = 100.0;
constexpr double kLightExposureMs = 100.0;
constexpr double kPeakSignal = 30000.0;

constexpr std::array<float, 4> kLinearizationLowGain {1.0e-12F, 4.0e-7F, 1.0F, 0.0F};
constexpr std::array<float, 4> kLinearizationHighGain {2.0e-12F, 6.0e-7F, 1.0F, 0.0F};
constexpr std::array<float, 4> kLinearIdentity {0.0F, 0.0F, 1.0F, 0.0F};
// Inverting the linearisation: at most this many Newton steps, ending once a step is this small
// (in counts).
constexpr int kNewtonSteps = 8;
constexpr double kNewtonTolerance = 1e-6;

constexpr double kScanMarginMm = 2.0;
constexpr uint32_t kMaxScanRecords = 200000;

// A fixed pseudo-random value in [0, 1) per index, so that every instrument has the same pattern.
double Hash01(uint32_t xIndex)
{
    uint64_t z = xIndex + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

double Phi(double xValue)
{
    return 0.5 * std::erfc(-xValue / std::numbers::sqrt2);
}

void PutWord(ByteVector& xOut, std::size_t xWord, uint16_t xValue)
{
    xOut[2 * xWord] = static_cast<uint8_t>(xValue & 0xFF);
    xOut[2 * xWord + 1] = static_cast<uint8_t>(xValue >> 8);
}

uint16_t ToWord(double xValue)
{
    return static_cast<uint16_t>(std::clamp(std::nearbyint(xValue), 0.0, kAdcMax));
}

struct StripSegmentType {
    double start;
    double end;
    const BandArray* reflectance;
};

double StripLength(const StripType& xStrip)
{
    double length = xStrip.leadInMm + xStrip.leadOutMm;
    for (const PatchType& patch : xStrip.patches)
        length += patch.widthMm;
    return length;
}

// Distance travelled xMs after the scan began; the speed varies sinusoidally but never reverses.
double StripTravel(const StripType& xStrip, double xMs)
{
    const double seconds = xMs / 1000.0;
    const double period = xStrip.speedPeriodMs / 1000.0;
    const double swing = period > 0 ? xStrip.speedVariation * period / (2.0 * std::numbers::pi)
            * (1.0 - std::cos(2.0 * std::numbers::pi * seconds / period))
                                    : 0.0;
    return xStrip.speedMmPerS * (seconds + swing);
}

// Mean reflectance in the aperture centred at xCentre (sheet coordinates from its start).
BandArray StripReflectance(const StripType& xStrip, double xCentre)
{
    std::vector<StripSegmentType> segments;
    double at = xStrip.leadInMm;
    segments.push_back({-1e300, at, &xStrip.paper});
    for (const PatchType& patch : xStrip.patches) {
        segments.push_back({at, at + patch.widthMm, &patch.reflectance});
        at += patch.widthMm;
    }
    segments.push_back({at, 1e300, &xStrip.paper});
    const double half = std::max(xStrip.apertureMm, 1e-6) / 2.0;
    const double from = xCentre - half;
    const double to = xCentre + half;
    BandArray mean {};
    for (const StripSegmentType& segment : segments) {
        const double overlap = std::min(to, segment.end) - std::max(from, segment.start);
        if (overlap <= 0)
            continue;
        const double weight = overlap / (to - from);
        for (std::size_t j = 0; j < kBandCount; ++j)
            mean[j] += weight * (*segment.reflectance)[j];
    }
    return mean;
}

} // namespace

Optics::Optics(
    const EffectsType& xEffects, uint16_t xLayoutVersion, uint64_t xSeed, uint32_t xTickMicroseconds)
    : mEffects(xEffects)
    , mTickMs(xTickMicroseconds / 1000.0)
    , mRandom(xSeed)
{
    for (std::size_t k = 0; k < kPixelCount; ++k) {
        mDarkPattern[k] = kDarkPatternMin + kDarkPatternSpan * Hash01(static_cast<uint32_t>(k));
        mDarkRate[k] = kDarkRateMin + kDarkRateSpan * Hash01(static_cast<uint32_t>(k + 1000));
    }
    BuildResponse();
    BuildMatrices();
    BuildStrayLight(xLayoutVersion);
    BuildReferences(xLayoutVersion);

    CalibrationDataType& c = mCalibration;
    c.linearizationLowGain = mEffects.nonLinearity ? kLinearizationLowGain : kLinearIdentity;
    c.linearizationHighGain = mEffects.nonLinearity ? kLinearizationHighGain : kLinearIdentity;
    c.minimalSensorValue = 20000;
    c.optimalSensorValue = 32000;
    c.maximalSensorValue = 44000;
    c.saturationLimit = 60000;
    c.calibrationIntegrationTime = static_cast<float>(kWhiteExposureMs);
    c.ledPreheatTime = 500;
    c.ledWaitTime = 10;
    c.ledHoldTemperatureDuty = 40;
    c.invalidSampleTime = 40;
    c.calibrationScanTime = 1500;
    c.adcType = 0;
}

// Each band is a 10 nm wide slit image, blurred by the line spread, integrated over each pixel's
// width and weighted by the pixel's quantum efficiency.
void Optics::BuildResponse()
{
    for (std::size_t j = 0; j < kBandCount; ++j) {
        const double nm = Curves::BandWavelength(static_cast<int>(j));
        const double centre = Curves::WavelengthPixel(nm);
        const double from = Curves::WavelengthPixel(nm - kBandHalfWidthNm);
        const double to = Curves::WavelengthPixel(nm + kBandHalfWidthNm);
        double gain = 0;
        for (std::size_t k = 0; k < kPixelCount; ++k) {
            const double pixel = static_cast<double>(k);
            if (std::abs(pixel - centre) > kSpreadReachPixels)
                continue;
            // The box [from, to] convolved with the line spread, sampled over the pixel [k-.5, k+.5].
            double share = 0;
            for (int s = 0; s < kSubSamples; ++s) {
                const double x = pixel - 0.5 + (s + 0.5) / kSubSamples;
                share += Phi((to - x) / kLineSpreadPixels) - Phi((from - x) / kLineSpreadPixels);
            }
            share /= kSubSamples * (to - from);
            mResponse[j][k] = share * Curves::QuantumEfficiency(Curves::PixelWavelength(pixel));
            gain += mResponse[j][k];
        }
        mBandGain[j] = gain;
    }
}

// Each band's 16 coefficients answer that band with its gain and every other band with 0, the
// smallest such set (least norm): they undo the line spread exactly.
void Optics::BuildMatrices()
{
    CalibrationDataType& c = mCalibration;
    for (std::size_t j = 0; j < kBandCount; ++j) {
        const double centre = Curves::WavelengthPixel(Curves::BandWavelength(static_cast<int>(j)));
        const int start
            = std::clamp(static_cast<int>(std::lround(centre)) - kWindowLead, 0, kLastWindowStart);
        std::vector<std::size_t> touching;
        for (std::size_t i = 0; i < kBandCount; ++i) {
            for (std::size_t m = 0; m < kWindowCoefficients; ++m)
                if (mResponse[i][start + m] != 0) {
                    touching.push_back(i);
                    break;
                }
        }
        Matrix a(touching.size(), std::vector<double>(kWindowCoefficients));
        std::vector<double> b(touching.size());
        for (std::size_t r = 0; r < touching.size(); ++r) {
            for (std::size_t m = 0; m < kWindowCoefficients; ++m)
                a[r][m] = mResponse[touching[r]][start + m];
            b[r] = touching[r] == j ? mBandGain[j] : 0.0;
        }
        const std::vector<double> x = LeastNormSolution(a, b);
        c.reflectanceMatrixStart[j] = static_cast<uint32_t>(start);
        c.emissionMatrixStart[j] = static_cast<uint32_t>(start);
        for (std::size_t m = 0; m < kWindowCoefficients; ++m) {
            c.reflectanceMatrixCoefficients[j * kWindowCoefficients + m] = static_cast<float>(x[m]);
            c.emissionMatrixCoefficients[j * kWindowCoefficients + m] = static_cast<float>(x[m]);
        }
    }
}

// The correction S = I + scale * reduction is stored quantised; the optics' stray light is then
// defined as exactly what S undoes (with the band gains G: stray = G S^-1 G^-1), so that the
// calibration describes the optics without a quantisation error.
void Optics::BuildStrayLight(uint16_t xLayoutVersion)
{
    CalibrationDataType& c = mCalibration;
    c.strayLightScale = kStrayScale;
    const double scale = static_cast<double>(xLayoutVersion == 3 ? kLayout3StrayScale : kStrayScale);
    Matrix stray(kBandCount, std::vector<double>(kBandCount, 0.0));
    for (std::size_t i = 0; i < kBandCount; ++i)
        for (std::size_t j = 0; j < kBandCount; ++j) {
            const double distance = std::abs(static_cast<double>(i) - static_cast<double>(j));
            stray[i][j] = i == j ? 1.0 : kStrayNear * std::exp(-distance / kStrayReachBands) + kStrayHaze;
        }
    Matrix correction(kBandCount, std::vector<double>(kBandCount, 0.0));
    if (mEffects.strayLight) {
        const Matrix inverse = Inverse(stray);
        for (std::size_t i = 0; i < kBandCount; ++i)
            for (std::size_t j = 0; j < kBandCount; ++j) {
                const double wanted = inverse[i][j] * mBandGain[j] / mBandGain[i] - (i == j ? 1.0 : 0.0);
                const double steps = std::clamp(std::nearbyint(wanted / scale), -32768.0, 32767.0);
                c.strayLightReduction[i + kBandCount * j] = static_cast<int16_t>(steps);
            }
    }
    for (std::size_t i = 0; i < kBandCount; ++i)
        for (std::size_t j = 0; j < kBandCount; ++j)
            correction[i][j] = scale * c.strayLightReduction[i + kBandCount * j] + (i == j ? 1.0 : 0.0);
    const Matrix undone = Inverse(correction);
    for (std::size_t i = 0; i < kBandCount; ++i)
        for (std::size_t j = 0; j < kBandCount; ++j)
            mStray[i][j] = mBandGain[i] * undone[i][j] / mBandGain[j];
}

void Optics::BuildReferences(uint16_t xLayoutVersion)
{
    CalibrationDataType& c = mCalibration;
    for (std::size_t j = 0; j < kBandCount; ++j) {
        const double nm = Curves::BandWavelength(static_cast<int>(j));
        mLamp[j] = Curves::LampPower(nm);
        mLampCoefficient[j] = Curves::LampTemperatureCoefficient(nm);
        c.reflectanceReference[j] = static_cast<float>(Curves::WhiteTileReflectance(nm));
        mTile[j] = c.reflectanceReference[j];
        // Instruments without a window reference have a port without a window.
        mWindow[j] = xLayoutVersion >= 5 ? Curves::WindowTransmission(nm) : 1.0;
        mDiffuser[j] = Curves::DiffuserTransmission(nm);
    }
    // Exposure gains from the peak pixel of the white tile and of an even light.
    std::array<double, kPixelCount> white {};
    std::array<double, kPixelCount> even {};
    for (std::size_t i = 0; i < kBandCount; ++i)
        for (std::size_t j = 0; j < kBandCount; ++j)
            for (std::size_t k = 0; k < kPixelCount; ++k) {
                const double nm = Curves::BandWavelength(static_cast<int>(i));
                white[k] += Curves::LampPower(nm) * mTile[i] * mStray[i][j] * mResponse[j][k];
                even[k] += mStray[i][j] * mResponse[j][k];
            }
    mReflectanceGain = kPeakSignal / (kWhiteExposureMs * *std::max_element(white.begin(), white.end()));
    mEmissionGain
        = kPeakSignal / (kLightExposureMs * kLightLevel * *std::max_element(even.begin(), even.end()));
    for (std::size_t j = 0; j < kBandCount; ++j) {
        const double perUnit = 1000.0 * mEmissionGain * mBandGain[j];
        c.emissionReference[j] = static_cast<float>(1.0 / perUnit);
        c.windowReference[j] = static_cast<float>(1.0 / (perUnit * mWindow[j]));
        c.ambientReference[j] = static_cast<float>(1.0 / (perUnit * mDiffuser[j]));
    }
}

double Optics::Linearize(const std::array<float, 4>& xCoefficients, double xValue) const
{
    double v = static_cast<double>(xCoefficients[0]) * xValue;
    v = (v + static_cast<double>(xCoefficients[1])) * xValue;
    v = (v + static_cast<double>(xCoefficients[2])) * xValue;
    return static_cast<double>(xCoefficients[3]) + v;
}

// The sensor's raw response to a linear signal: the value whose linearisation gives the signal.
double Optics::Delinearize(const std::array<float, 4>& xCoefficients, double xSignal) const
{
    const double c0 = xCoefficients[0];
    const double c1 = xCoefficients[1];
    const double c2 = xCoefficients[2];
    double d = xSignal;
    for (int i = 0; i < kNewtonSteps; ++i) {
        const double slope = (3.0 * c0 * d + 2.0 * c1) * d + c2;
        const double step = (Linearize(xCoefficients, d) - xSignal) / slope;
        d -= step;
        // Newton's steps shrink quadratically; the record holds whole counts.
        if (std::abs(step) < kNewtonTolerance)
            break;
    }
    return d;
}

double Optics::Gauss()
{
    // Box-Muller on the engine's own bits, so that the noise does not depend on the library.
    const double u1 = (static_cast<double>(mRandom() >> 11) + 1.0) * 0x1.0p-53;
    const double u2 = static_cast<double>(mRandom() >> 11) * 0x1.0p-53;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

void Optics::Cool(double xMilliseconds, bool xLampOn)
{
    const double target = kRoomCelsius + (xLampOn ? kLampHeatCelsius : 0.0);
    mTemperature = target + (mTemperature - target) * std::exp(-xMilliseconds / kThermalTimeMs);
}

void Optics::AdvanceTime(double xMilliseconds)
{
    if (xMilliseconds > 0)
        Cool(xMilliseconds, false);
}

uint16_t Optics::GetTemperatureWord() const
{
    return ToWord(mTemperature * 100.0);
}

BandArray Optics::BandSignal(const BandArray& xReflectance, const std::optional<BandArray>& xLight,
    HeadPosition xPosition, std::optional<double> xLampOnMs) const
{
    BandArray signal {};
    const double warm = !xLampOnMs
        ? 0.0
        : (mEffects.lampWarmUp ? 1.0 - kWarmUpDip * std::exp(-*xLampOnMs / kWarmUpMs) : 1.0);
    for (std::size_t j = 0; j < kBandCount; ++j) {
        double lamp = mLamp[j];
        if (mEffects.temperatureDrift)
            lamp *= 1.0 + mLampCoefficient[j] * (mTemperature - kRoomCelsius);
        signal[j] = mReflectanceGain * lamp * warm * xReflectance[j];
        if (xLight) {
            double port = 1.0;
            if (xPosition == HeadPosition::Projector)
                port = mWindow[j];
            else if (xPosition == HeadPosition::Ambient)
                port = mDiffuser[j];
            signal[j] += mEmissionGain * (*xLight)[j] * port;
        }
    }
    return signal;
}

uint32_t Optics::CountRecords(const MeasureRequestType& xRequest, const SceneType& xScene) const
{
    if (!xRequest.scan || xRequest.count != 0)
        return xRequest.count;
    const double recordMs = xRequest.ticks * mTickMs;
    if (!xScene.strip || xScene.position != HeadPosition::Substrate || recordMs <= 0)
        return xScene.scanLength;
    const StripType& strip = *xScene.strip;
    const double end = StripLength(strip) + strip.apertureMm / 2.0 + kScanMarginMm;
    uint32_t records = 0;
    while (records < kMaxScanRecords && StripTravel(strip, records * recordMs) < end)
        ++records;
    return records;
}

ByteVector Optics::Measure(
    const MeasureRequestType& xRequest, const SceneType& xScene, uint32_t xFirstRecord, uint32_t xRecords)
{
    if (xFirstRecord == 0)
        Cool(kRequestOverheadMs, false);
    const double recordMs = xRequest.ticks * mTickMs;
    const std::array<float, 4>& response
        = xRequest.highGain ? mCalibration.linearizationHighGain : mCalibration.linearizationLowGain;
    const double gain = xRequest.highGain ? kHighGain : 1.0;
    const bool moving
        = xScene.strip && xRequest.scan && xRequest.lampOn && xScene.position == HeadPosition::Substrate;
    const double stripLength = xScene.strip ? StripLength(*xScene.strip) : 0.0;

    BandArray still {};
    std::optional<BandArray> light;
    switch (xScene.position) {
    case HeadPosition::WhiteTile:
        still = mTile;
        break;
    case HeadPosition::Substrate:
        still = xScene.strip ? StripReflectance(*xScene.strip, xScene.strip->backward ? stripLength : 0.0)
                             : xScene.sample;
        light = xScene.lights[static_cast<std::size_t>(HeadPosition::Substrate)];
        break;
    case HeadPosition::Projector:
    case HeadPosition::Ambient:
        light = xScene.lights[static_cast<std::size_t>(xScene.position)];
        break;
    }

    ByteVector out(static_cast<std::size_t>(xRecords) * kRecordBytes, 0);
    for (uint32_t r = 0; r < xRecords; ++r) {
        // Half the record's time passes before its temperature is read, half after.
        Cool(recordMs / 2.0, xRequest.lampOn);
        BandArray energy {};
        for (int s = 0; s < kSubSamples; ++s) {
            const double at = (xFirstRecord + r + (s + 0.5) / kSubSamples) * recordMs;
            BandArray reflectance = still;
            if (moving) {
                const double travel = StripTravel(*xScene.strip, at);
                reflectance
                    = StripReflectance(*xScene.strip, xScene.strip->backward ? stripLength - travel : travel);
            }
            const BandArray signal = BandSignal(
                reflectance, light, xScene.position, xRequest.lampOn ? std::optional(at) : std::nullopt);
            for (std::size_t j = 0; j < kBandCount; ++j)
                energy[j] += signal[j] * recordMs / kSubSamples;
        }
        BandArray scattered {};
        for (std::size_t i = 0; i < kBandCount; ++i)
            for (std::size_t j = 0; j < kBandCount; ++j)
                scattered[j] += energy[i] * mStray[i][j];

        const double thermal
            = mEffects.temperatureDrift ? kDarkPerCelsius * (mTemperature - kRoomCelsius) : 0.0;
        ByteVector words(kRecordBytes, 0);
        for (std::size_t k = 0; k < kPixelCount; ++k) {
            double y = 0;
            for (std::size_t j = 0; j < kBandCount; ++j)
                y += scattered[j] * mResponse[j][k];
            y *= gain;
            double dark = kPedestal + thermal;
            if (mEffects.darkCurrent)
                dark += mDarkPattern[k] + mDarkRate[k] * recordMs;
            double raw = dark + Delinearize(response, y);
            if (mEffects.noise)
                raw += std::sqrt(kReadNoise * kReadNoise + kShotNoisePerCount * std::max(y, 0.0)) * Gauss();
            PutWord(words, 6 + k, ToWord(raw));
        }
        for (std::size_t p = 0; p < 2; ++p) {
            double dark = kPedestal + thermal;
            if (mEffects.darkCurrent)
                dark += kDarkPatternMin + kDarkRateMin * recordMs;
            if (mEffects.noise)
                dark += kReadNoise * Gauss();
            PutWord(words, 2 + p, ToWord(dark));
        }
        PutWord(words, 136, GetTemperatureWord());
        Cool(recordMs / 2.0, xRequest.lampOn);
        PutWord(words, 0, static_cast<uint16_t>(mRecordCounter & 0xFFFF));
        PutWord(words, 1, static_cast<uint16_t>(mRecordCounter >> 16));
        PutWord(words, 4, static_cast<uint16_t>(xRequest.ticks & 0xFFFF));
        PutWord(words, 5, static_cast<uint16_t>(xRequest.ticks >> 16));
        PutWord(words, 134, xRequest.lampOn ? 1 : 0);
        PutWord(words, 135, xRequest.highGain ? 1 : 0);
        ++mRecordCounter;
        std::copy(words.begin(), words.end(), out.begin() + static_cast<std::ptrdiff_t>(r * kRecordBytes));
    }
    return out;
}

} // namespace Ostrel::Simulator
