// Strips of known patches and scans of them, for the recognition tests: the truth that the
// recognition must find again.
#pragma once

#include <cstdint>
#include <vector>

#include "Varlum/HvSpectrum.h"

namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing {

using Varlum::HvSpectrum;

/// The reflectance of the paper around the patches.
HvSpectrum Paper();

/// Patch xIndex of a chart: smooth reflectances of many hues and lightnesses, every two neighbours
/// far apart in colour.
HvSpectrum ChartPatch(int32_t xIndex);
/// Patches 0 to xCount - 1.
std::vector<HvSpectrum> Chart(int32_t xCount);

struct ScanSettings {
    uint32_t seed = 1;
    /// Records per patch, drawn evenly from this range: the hand moves at uneven speed.
    int32_t minimalRecords = 14;
    int32_t maximalRecords = 40;
    /// Records in which the aperture sees two neighbours, mixed in even steps.
    int32_t blurRecords = 3;
    /// Uniform noise of this amplitude in every band of every record.
    float noise = 0.0005f;
    /// Records of paper before and after the strip.
    int32_t paperRecords = 25;
};

/// The records of a scan over xPatches, in the order given, with paper on both sides.
std::vector<HvSpectrum> Scan(const std::vector<HvSpectrum>& xPatches, const ScanSettings& xSettings);

/// The same scan in the opposite direction.
std::vector<HvSpectrum> Reversed(std::vector<HvSpectrum> xSpectra);

/// The largest difference of two spectra in any band.
float LargestBandDifference(const HvSpectrum& xFirst, const HvSpectrum& xSecond);

/// A spectrum of one value in every band.
HvSpectrum Flat(float xValue);

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing
