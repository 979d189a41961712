// The internal error numbers of the instrument-access layer, carried by the VeskException it throws:
// 0x100x the USB transport and the attach notifier, 0x104x the instrument protocol, 0x108x the flash
// reader, 0x118x the calibration-data decoding, 0x120x the low-level interface and the chip id.
#pragma once

#include <cstdint>

namespace Ostrel::DeviceDriver::Vesk::LowLevel::LowLevelError {

/// No instrument, or none at the index asked for; the attach notifier's watch could not be set up.
inline constexpr int32_t NoDevice = 0x1001;
/// A transfer on a transport that is not open.
inline constexpr int32_t NotOpen = 0x1002;
/// The instrument was found but could not be opened.
inline constexpr int32_t OpenFailed = 0x1003;
/// A vendor control request failed.
inline constexpr int32_t IoFailed = 0x1004;
/// A pipe read failed or brought another number of bytes.
inline constexpr int32_t ReadFailed = 0x1005;
/// A pipe write failed.
inline constexpr int32_t WriteFailed = 0x1006;
/// A pipe could not be aborted.
inline constexpr int32_t AbortFailed = 0x1007;
/// A pipe's stall could not be cleared.
inline constexpr int32_t StallNotCleared = 0x100a;

/// Raw records that are no whole number of records, or more than one transfer carries.
inline constexpr int32_t InconsistentRawData = 0x1042;
/// An event code or a sensor position that the instrument does not define.
inline constexpr int32_t UnknownValue = 0x1044;

/// A flash part larger than the flash, or a read that brought another number of bytes.
inline constexpr int32_t FlashSize = 0x1081;
/// Erased flash, or a calibration block longer than it may be.
inline constexpr int32_t CalibrationSize = 0x1082;
/// A user-data directory that does not fit its area.
inline constexpr int32_t DirectorySize = 0x1083;
/// A user-data directory whose CRC does not match.
inline constexpr int32_t DirectoryCrc = 0x1084;
/// A user-data area shorter than its header.
inline constexpr int32_t UserDataTooSmall = 0x1085;
/// A directory entry whose block starts behind the area.
inline constexpr int32_t EntryOutside = 0x1086;
/// A user-data block whose payload or CRC lies behind the area.
inline constexpr int32_t BlockSize = 0x1087;
/// A user-data block whose CRC does not match.
inline constexpr int32_t BlockCrc = 0x1088;
/// No user-data entry of the id asked for.
inline constexpr int32_t NoSuchEntry = 0x1089;

/// A calibration block shorter than its header and checksum.
inline constexpr int32_t BlockTooSmall = 0x1181;
/// A calibration block whose Length field is not its size.
inline constexpr int32_t WrongSize = 0x1182;
/// A calibration block whose checksum does not match.
inline constexpr int32_t WrongChecksum = 0x1183;
/// No layout for the block's version numbers.
inline constexpr int32_t NoLayout = 0x1184;
/// A field definition of an unknown element type.
inline constexpr int32_t UnknownType = 0x1185;
/// A field that ends behind the block.
inline constexpr int32_t NotEnoughBytes = 0x1186;
/// A band whose 16 pixels would pass the last sensor pixel.
inline constexpr int32_t InvalidBandStart = 0x1187;

/// Calibration data made for another instrument.
inline constexpr int32_t ChipIdMismatch = 0x1201;
/// A malformed LED pattern.
inline constexpr int32_t InvalidLedPattern = 0x1202;
/// A chip id of the wrong size, or all zero.
inline constexpr int32_t InvalidChipId = 0x1203;

} // namespace Ostrel::DeviceDriver::Vesk::LowLevel::LowLevelError
