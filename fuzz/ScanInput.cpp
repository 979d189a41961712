/*
 * Turns a string of bytes into a bounded scan case, and writes chosen values in the same order.
 * The reader goes through the bytes once: colour space and counts, reference values, position
 * step, formula, then runs of five bytes until the input or the room for records ends. Remainders
 * bring choices and counts into range, so no input is refused.
 */
#include "fuzz/ScanInput.h"

#include <array>
#include <limits>

namespace Ostrel::Fuzz {

namespace {

constexpr std::size_t kBands = 36;
constexpr std::size_t kMaximalReferencePatches = 24;
constexpr std::size_t kMaximalValuesPerPatch = 6;
constexpr std::size_t kMaximalRecords = 4000;
// A level of 200 gives 1.0. A slope of 0 lowers band 35 by 128 / 4000 * 35 = 1.12, so bands can be
// negative.
constexpr float kLevelScale = 1.0f / 200.0f;
constexpr float kSlopeScale = 1.0f / 4000.0f;
constexpr uint8_t kSlopeZero = 128;
// Reference values at and above this byte are the odd ones; below it the byte is the value.
constexpr uint8_t kFirstOddByte = 250;

const std::array<std::string, 5> kColorSpaces {
    "ReferenceChartLab", "ReferenceChartRGB", "ReferenceChartCMYK", "CIELab", ""};
const std::array<std::string, 6> kFormulas {"CIELab", "94", "2000", "CMC", "CIELuv", "Unknown"};

// The remainder keeps every byte inside the table. Reference bytes 250 to 255 give 0, the smallest
// denormal, NaN, infinity, minus infinity and 1e30, in that order; -1 comes only through a run's
// oddKind.
float OddValue(uint8_t xKind)
{
    constexpr std::array<float, 7> kOdd {std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1e30f, -1.0f, 0.0f,
        std::numeric_limits<float>::denorm_min()};
    return kOdd[xKind % kOdd.size()];
}

class Reader {
public:
    Reader(const uint8_t* xData, std::size_t xSize)
        : mData(xData)
        , mSize(xSize)
    {
    }
    // At the end the position stays put, so AtEnd stays true and no memory is read.
    uint8_t Byte() { return mPosition < mSize ? mData[mPosition++] : 0; }
    bool AtEnd() const { return mPosition >= mSize; }

private:
    const uint8_t* mData;
    std::size_t mSize;
    std::size_t mPosition = 0;
};

} // namespace

ScanCaseType ReadScanCase(const uint8_t* xData, std::size_t xSize)
{
    Reader reader(xData, xSize);
    ScanCaseType result;
    result.colorSpace = kColorSpaces[reader.Byte() % kColorSpaces.size()];
    const std::size_t patches = reader.Byte() % (kMaximalReferencePatches + 1);
    const std::size_t values = reader.Byte() % (kMaximalValuesPerPatch + 1);
    for (std::size_t i = 0; i < patches; ++i) {
        std::vector<float> patch;
        for (std::size_t j = 0; j < values; ++j) {
            const uint8_t byte = reader.Byte();
            patch.push_back(byte >= kFirstOddByte ? OddValue(byte) : static_cast<float>(byte));
        }
        result.referenceLine.push_back(patch);
    }
    // Kept until the scan is built, since the positions need its record count. A step of 12 gives
    // 0, 13, 26, 36.
    const uint8_t positionStep = reader.Byte();
    result.deltaEFormula = kFormulas[reader.Byte() % kFormulas.size()];
    while (!reader.AtEnd() && result.scan.size() < kMaximalRecords) {
        // Braces evaluate the calls from left to right, which ties each byte to its field. A last
        // lone byte of 5 still makes a run: five records with level and slope 0 and NaN in band 0.
        RunType run {reader.Byte(), reader.Byte(), reader.Byte(), reader.Byte(), reader.Byte()};
        std::vector<float> bands(kBands);
        for (std::size_t band = 0; band < kBands; ++band)
            bands[band] = static_cast<float>(run.level) * kLevelScale
                + (static_cast<float>(run.slope) - kSlopeZero) * kSlopeScale * static_cast<float>(band);
        if (run.oddBand < kBands)
            bands[run.oddBand] = OddValue(run.oddKind);
        const Varlum::HvSpectrum spectrum(bands);
        for (uint8_t i = 0; i < run.records && result.scan.size() < kMaximalRecords; ++i)
            result.scan.push_back(spectrum);
    }
    // A step of 0 gives no positions; others give steps that wobble with the record number.
    if (positionStep != 0)
        for (std::size_t i = 0; i < result.scan.size(); ++i)
            result.positions.push_back(static_cast<uint16_t>(i * positionStep + (i % 3)));
    return result;
}

// Each patch must be as long as the first, whose size is the only one stored; otherwise the fields
// after it shift. Only up to 24 patches and 6 values read back as given: 25 patches would read as
// 0.
std::vector<uint8_t> WriteScanCase(uint8_t xColorSpace, const std::vector<std::vector<uint8_t>>& xReference,
    uint8_t xPositionStep, uint8_t xFormula, const std::vector<RunType>& xRuns)
{
    std::vector<uint8_t> bytes {xColorSpace, static_cast<uint8_t>(xReference.size()),
        static_cast<uint8_t>(xReference.empty() ? 0 : xReference.front().size())};
    for (const auto& patch : xReference)
        bytes.insert(bytes.end(), patch.begin(), patch.end());
    bytes.push_back(xPositionStep);
    bytes.push_back(xFormula);
    for (const RunType& run : xRuns)
        bytes.insert(bytes.end(), {run.records, run.level, run.slope, run.oddBand, run.oddKind});
    return bytes;
}

} // namespace Ostrel::Fuzz
