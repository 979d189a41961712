// The scan fuzzer's input: a few bytes that choose a reference line and a scan, and back. The bytes
// describe runs of equal records rather than every band of every record, so that most inputs look
// like a strip of patches and reach the stages behind the first checks; any band can still be
// NaN, infinite, huge or negative. Free functions; any thread.
#pragma once

#include "Varlum/HvSpectrum.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel::Fuzz {

struct ScanCaseType {
    std::string colorSpace;
    std::vector<std::vector<float>> referenceLine;
    std::vector<Varlum::HvSpectrum> scan;
    /// Empty or one position per record.
    std::vector<uint16_t> positions;
    std::string deltaEFormula;
};

/// One run of records in the input: how many, and their spectrum as a level with a slope over the
/// bands, one band of which may hold an odd value.
struct RunType {
    uint8_t records = 1;
    uint8_t level = 0;
    uint8_t slope = 0;
    uint8_t oddBand = 0; ///< 36 and above: none
    uint8_t oddKind = 0;
};

/// Reads a case from the input; missing bytes read as 0.
ScanCaseType ReadScanCase(const uint8_t* xData, std::size_t xSize);

/// The input that ReadScanCase reads as the given choices (for the seeds).
std::vector<uint8_t> WriteScanCase(uint8_t xColorSpace, const std::vector<std::vector<uint8_t>>& xReference,
    uint8_t xPositionStep, uint8_t xFormula, const std::vector<RunType>& xRuns);

} // namespace Ostrel::Fuzz
