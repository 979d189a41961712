// The flash fuzzer's input: a calibration block followed by a user-data area, made into a whole
// flash image whose length field, checksum and CRCs are right, so that the decoder behind the
// checks sees the fuzzed fields. Free functions; any thread.
#pragma once

#include "Simulator/SimulatorTypes.h"

#include <cstddef>
#include <cstdint>

namespace Ostrel::Fuzz {

/// The serial number of the instrument that serves the fuzzed flash; the seeds' chip id is its own.
inline const std::string kFlashSerialNumber = "900001";

/// The flash image of the input. The block is as long as its Length field says, or the whole input
/// when that is longer; the Length field is set to the block's size and the checksum, the user-data
/// directory's CRC and the CRC of every entry the directory places inside the area are made right.
/// The calibration scan is cut to 10 s, so that an input never asks for a calibration that lasts.
Simulator::ByteVector FlashFromInput(const uint8_t* xData, std::size_t xSize);

/// The input of the flash that the simulated instrument with layout xLayout builds for itself.
Simulator::ByteVector FlashSeed(uint16_t xLayout);

} // namespace Ostrel::Fuzz
