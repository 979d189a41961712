#include "DeviceDriver/Vesk/src/LowLevel/CalibrationDataReader.h"

#include "DeviceDriver/Vesk/src/LowLevel/LowLevelError.h"
#include "DeviceDriver/Vesk/src/LowLevel/MessageText.h"
#include "DeviceDriver/Vesk/src/LowLevel/VeskProtocolChecksum.h"
#include "DeviceDriver/Vesk/src/Utilities/InterfaceLogger.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Utilities/Exceptions/Location.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Ostrel::DeviceDriver::Vesk::LowLevel {

using Utilities::InterfaceLogger;

namespace {
constexpr size_t kMinBlockSize = 12;
constexpr uint32_t kVersionOffset = 0;
constexpr uint32_t kCompatibilityVersionOffset = 2;
constexpr uint32_t kLengthOffset = 4;
constexpr uint32_t kChecksumOffset = 8;
constexpr uint32_t kChipIdSize = 8;

constexpr size_t kPixelsPerBand = 16;
// The last pixel that can begin a band of 16 pixels.
constexpr uint32_t kMaxBandStart = kSensorPixelCount - kPixelsPerBand;
constexpr size_t kStrayLightSize = kSpectralBandCount * kSpectralBandCount;

// Layouts before 4 carry no scale of their own.
constexpr float kDefaultStrayLightScale = 0.001f;
// Bands whose window reference a corrupt block leaves undefined.
constexpr size_t kUndefinedWindowBands = 6;
constexpr float kCorruptRatioTolerance = 0.001f;

const char* const kChipIdKey = "ChipId";
const char* const kWindowReferenceKey = "WindowReference";
const char* const kEmissionReferenceKey = "EmissionReference";

[[noreturn]] void ThrowNotEnoughBytes(const std::string& xLocation)
{
    throw VeskException(LowLevelError::NotEnoughBytes,
        "Not enough bytes in data block. Wrong definition of calibration data structure.", xLocation);
}

// What a field of element type T becomes: a scalar for one element, else a vector (or text, or bytes).
template <typename T> struct FieldValue {
    using Scalar = T;
    using Many = std::vector<T>;
};
template <> struct FieldValue<uint8_t> {
    using Scalar = unsigned char;
    using Many = ByteVector;
};
template <> struct FieldValue<int8_t> {
    using Scalar = unsigned char;
    using Many = std::string;
};
} // namespace

template <typename T>
uint32_t ExtractOnePropertyT(
    Properties& xTarget, const ByteVector& xBlock, uint32_t xOffset, const CalibrationDataStructure& xField)
{
    const std::string name(xField.name, strnlen(xField.name, kCalibrationFieldNameSize));
    const uint64_t size = uint64_t {xField.count} * sizeof(T);
    const uint64_t end = uint64_t {xOffset} + size;
    if (end > xBlock.size())
        ThrowNotEnoughBytes(Here());

    if (xField.count == 1) {
        xTarget.AddProperty<typename FieldValue<T>::Scalar>(
            name, static_cast<typename FieldValue<T>::Scalar>(BytesToValue<T>(xBlock, false, xOffset)), true);
        return static_cast<uint32_t>(end);
    }

    const ByteVector bytes(xBlock.begin() + xOffset, xBlock.begin() + static_cast<ptrdiff_t>(end));
    if constexpr (std::is_same_v<T, uint8_t>) {
        xTarget.AddProperty<ByteVector>(name, bytes, true);
    } else if constexpr (std::is_same_v<T, int8_t>) {
        if (name == kChipIdKey) {
            if (uint64_t {xOffset} + kChipIdSize > xBlock.size())
                ThrowNotEnoughBytes(Here());
            const ByteVector id(xBlock.begin() + xOffset, xBlock.begin() + xOffset + kChipIdSize);
            xTarget.AddProperty<std::string>(name, ChipID(id).ToString(), true);
        } else {
            const auto nul = std::find(bytes.begin(), bytes.end(), 0);
            xTarget.AddProperty<std::string>(name, std::string(bytes.begin(), nul), true);
        }
    } else {
        xTarget.AddProperty<std::vector<T>>(name, BytesToVector<T>(bytes, false, false), true);
    }
    return static_cast<uint32_t>(end);
}

template uint32_t ExtractOnePropertyT<uint8_t>(
    Properties&, const ByteVector&, uint32_t, const CalibrationDataStructure&);
template uint32_t ExtractOnePropertyT<int8_t>(
    Properties&, const ByteVector&, uint32_t, const CalibrationDataStructure&);
template uint32_t ExtractOnePropertyT<uint16_t>(
    Properties&, const ByteVector&, uint32_t, const CalibrationDataStructure&);
template uint32_t ExtractOnePropertyT<int16_t>(
    Properties&, const ByteVector&, uint32_t, const CalibrationDataStructure&);
template uint32_t ExtractOnePropertyT<uint32_t>(
    Properties&, const ByteVector&, uint32_t, const CalibrationDataStructure&);
template uint32_t ExtractOnePropertyT<float>(
    Properties&, const ByteVector&, uint32_t, const CalibrationDataStructure&);

uint32_t ExtractOneProperty(
    Properties& xTarget, const ByteVector& xBlock, uint32_t xOffset, const CalibrationDataStructure& xField)
{
    switch (xField.type) {
    case kTypeUnsigned8:
        return ExtractOnePropertyT<uint8_t>(xTarget, xBlock, xOffset, xField);
    case kTypeSigned8:
        return ExtractOnePropertyT<int8_t>(xTarget, xBlock, xOffset, xField);
    case kTypeUnsigned16:
        return ExtractOnePropertyT<uint16_t>(xTarget, xBlock, xOffset, xField);
    case kTypeSigned16:
        return ExtractOnePropertyT<int16_t>(xTarget, xBlock, xOffset, xField);
    case kTypeUnsigned32:
        return ExtractOnePropertyT<uint32_t>(xTarget, xBlock, xOffset, xField);
    case kTypeFloat32:
        return ExtractOnePropertyT<float>(xTarget, xBlock, xOffset, xField);
    default:
        throw VeskException(
            LowLevelError::UnknownType, "Unknown type in calibration data definition", Here());
    }
}

CalibrationDataReader::CalibrationDataReader(const std::shared_ptr<FlashReader>& xFlashReader)
    : mBlock(xFlashReader->GetCalibrationData())
{
}

CalibrationDataReader::CalibrationDataReader(const ByteVector& xBlock)
    : mBlock(xBlock)
{
}

void CalibrationDataReader::ExtractProperties(Properties& xTarget) const
{
    if (mBlock.size() < kMinBlockSize)
        throw VeskException(
            LowLevelError::BlockTooSmall, "Calibration data must at least consist of 12 bytes", Here());
    const auto length = BytesToValue<uint32_t>(mBlock, false, kLengthOffset);
    if (length != mBlock.size())
        throw VeskException(LowLevelError::WrongSize,
            MessageText("Calibration wrong size. (%1% != %2%)", mBlock.size(), length), Here());
    if (CalculateChecksum(mBlock) != BytesToValue<uint32_t>(mBlock, false, kChecksumOffset))
        throw VeskException(LowLevelError::WrongChecksum, "Wrong checksum for calibration data", Here());

    const auto version = BytesToValue<uint16_t>(mBlock, false, kVersionOffset);
    const auto compatibilityVersion = BytesToValue<uint16_t>(mBlock, false, kCompatibilityVersionOffset);
    const CalibrationDataLayoutType* layout = nullptr;
    for (const auto& candidate : kCalibrationDataLayouts)
        if ((candidate.version == version || candidate.version == compatibilityVersion)
            && (layout == nullptr || candidate.version > layout->version))
            layout = &candidate;
    if (layout == nullptr)
        throw VeskException(LowLevelError::NoLayout,
            MessageText(
                "No definition found for calibration data with version %1% and compatibility version %2%",
                version, compatibilityVersion),
            Here());

    uint32_t offset = 0;
    for (uint16_t record = 0; record < layout->records; ++record)
        offset = ExtractOneProperty(xTarget, mBlock, offset, layout->fields[record]);

    BuildMatrices(xTarget);

    if (!xTarget.HasProperty(kWindowReferenceKey))
        xTarget.AddProperty<std::vector<float>>(
            kWindowReferenceKey, xTarget.GetValue<std::vector<float>>(kEmissionReferenceKey), false);
    else
        FixCorruptWindowReference(xTarget);
}

void CalibrationDataReader::BuildMatrices(Properties& xTarget) const
{
    const CalibrationMatrix reflectance
        = BuildBandMatrix(xTarget.GetValue<std::vector<uint32_t>>("ReflectanceMatrixStart"),
            xTarget.GetValue<std::vector<float>>("ReflectanceMatrixCoefficients"));
    xTarget.AddProperty<CalibrationMatrix>("ReflectanceMatrix", reflectance, true);
    const CalibrationMatrix emission
        = BuildBandMatrix(xTarget.GetValue<std::vector<uint32_t>>("EmissionMatrixStart"),
            xTarget.GetValue<std::vector<float>>("EmissionMatrixCoefficients"));
    xTarget.AddProperty<CalibrationMatrix>("EmissionMatrix", emission, true);
    xTarget.AddProperty<StraylightMatrix>("StrayLightMatrix", BuildStrayLightMatrix(xTarget), true);
}

CalibrationMatrix CalibrationDataReader::BuildBandMatrix(
    const std::vector<uint32_t>& xStarts, const std::vector<float>& xCoefficients) const
{
    if (xStarts.size() < kSpectralBandCount || xCoefficients.size() < kSpectralBandCount * kPixelsPerBand)
        ThrowNotEnoughBytes(Here());
    CalibrationMatrix matrix(kSensorPixelCount, kSpectralBandCount);
    matrix.clear();
    for (size_t band = 0; band < kSpectralBandCount; ++band) {
        const uint32_t start = xStarts[band];
        // A band starting behind this pixel would reach past the last sensor row.
        if (start > kMaxBandStart)
            throw VeskException(LowLevelError::InvalidBandStart,
                MessageText("Invalid start pixel %1% for band %2% in calibration data", start, band), Here());
        for (size_t k = 0; k < kPixelsPerBand; ++k)
            matrix(start + k, band) = static_cast<double>(xCoefficients[kPixelsPerBand * band + k]);
    }
    return matrix;
}

StraylightMatrix CalibrationDataReader::BuildStrayLightMatrix(Properties& xTarget) const
{
    const double scale = xTarget.HasProperty("StrayLightScale")
        ? static_cast<double>(xTarget.GetValue<float>("StrayLightScale"))
        : static_cast<double>(kDefaultStrayLightScale);
    const auto reduction = xTarget.GetValue<std::vector<int16_t>>("StrayLightReduction");
    if (reduction.size() < kStrayLightSize)
        ThrowNotEnoughBytes(Here());
    StraylightMatrix matrix(kSpectralBandCount, kSpectralBandCount);
    for (size_t i = 0; i < kSpectralBandCount; ++i)
        for (size_t j = 0; j < kSpectralBandCount; ++j) {
            // The reduction is stored column by column.
            const double element = scale * static_cast<double>(reduction[i + kSpectralBandCount * j]);
            matrix(i, j) = i == j ? element + 1.0 : element;
        }
    return matrix;
}

bool CalibrationDataReader::IsWindowReferenceCorrupt(Properties& xTarget) const
{
    const auto window = xTarget.GetValue<std::vector<float>>(kWindowReferenceKey);
    const auto emission = xTarget.GetValue<std::vector<float>>(kEmissionReferenceKey);
    if (window.size() < kSpectralBandCount || emission.size() < kSpectralBandCount)
        return false;
    for (size_t band = 0; band < kSpectralBandCount; ++band) {
        if (band < kUndefinedWindowBands) {
            if (!std::isnan(window[band]))
                return false;
        } else {
            const float ratio = emission[band] / window[band];
            // A NaN does not exceed the tolerance.
            if (std::fabs(ratio - kCorruptWindowReferenceRatios[band]) > kCorruptRatioTolerance)
                return false;
        }
    }
    return true;
}

void CalibrationDataReader::FixCorruptWindowReference(Properties& xTarget) const
{
    if (!IsWindowReferenceCorrupt(xTarget))
        return;
    const auto emission = xTarget.GetValue<std::vector<float>>(kEmissionReferenceKey);
    std::vector<float> window(kSpectralBandCount);
    for (size_t band = 0; band < kSpectralBandCount; ++band)
        window[band] = emission[band] / kRepairWindowReferenceRatios[band];
    xTarget.AddProperty<std::vector<float>>(kWindowReferenceKey, window, false);
    xTarget.AddProperty<bool>("ModifiedWindowReference", true, false);
    InterfaceLogger logger("Vesk.LowLevel.CalibrationDataReader");
    logger.Log("CalibrationDataReader: Fixed corrupt WindowReference on the fly ("
        + xTarget.GetValue<std::string>(kChipIdKey) + ")");
}

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel
