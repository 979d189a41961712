// The wavelength grid that every set of measure conditions publishes ("Physical.WavelengthSpectrumMin",
// "Physical.WavelengthSpectrumMax", "Physical.NumberOfDataPointsSpectrum"), read once as numbers.
//
// The grid texts are fixed, so the numbers are too; they are read from those texts on first use,
// with the library's text conversion, instead of on every conversion of a spectrum. Any thread may
// call it.
#pragma once

#include <cstdint>

namespace Ostrel::Varlum::Internals {

struct SpectralGridType {
    /// First wavelength in nm (380).
    uint16_t first;
    /// Last wavelength in nm (730).
    uint16_t last;
    /// Number of grid points (36).
    uint16_t count;
};

/// The grid of every spectrum; the leading numbers of "380nm", "730nm" and "36".
const SpectralGridType& GetSpectralGrid();

} // namespace Ostrel::Varlum::Internals
