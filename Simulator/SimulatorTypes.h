// Plain values shared by the simulated instrument, its firmware, its optics and its connectors:
// USB identities, transfer outcomes, faults, the scene laid before the sensor and the settings of
// one instrument. Test equipment only; nothing here goes into the library. Any thread may use them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Ostrel::Simulator {

using ByteVector = std::vector<uint8_t>;

constexpr uint16_t kVendorId = 0x0971;
constexpr uint16_t kProductId = 0x2007;

// The interface's endpoints in descriptor order: pipe 1, pipe 2, pipe 3.
constexpr uint8_t kDataEndpoint = 0x81; ///< bulk IN: flash contents and raw records
constexpr uint8_t kOutEndpoint = 0x02; ///< bulk OUT: accepted and ignored
constexpr uint8_t kEventEndpoint = 0x83; ///< interrupt IN: 8-byte events
constexpr uint16_t kBulkPacketSize = 512;
constexpr uint16_t kEventPacketSize = 8;
constexpr uint8_t kConfigurationValue = 1;

constexpr std::size_t kBandCount = 36; ///< 380 nm to 730 nm in 10 nm steps
constexpr std::size_t kPixelCount = 128;
constexpr std::size_t kRecordBytes = 274;
constexpr std::size_t kRecordsPerScanChunk = 448;
/// The firmware's integration tick and shortest integration unless the configuration names others.
constexpr uint32_t kDefaultTickMicroseconds = 100;
constexpr uint32_t kDefaultMinimalTicks = 20;

/// How a transfer ended, as the device side sees it. Completed covers a transfer that the device
/// ended early with a short packet: the data then holds fewer bytes than were asked for.
enum class TransferStatus {
    Completed,
    Stall, ///< the endpoint is halted (or, on the control pipe, the request was refused)
    Timeout, ///< the device will not finish this transfer; the host reports its own time-out
    Overrun, ///< the device sent more than the host's buffer holds
    NoDevice, ///< the instrument has been unplugged
    Cancelled, ///< ended by InTransfer::Cancel
};

/// The faults that FailTransfer injects.
enum class FaultKind {
    Stall, ///< the transfer's endpoint halts; later transfers on it stall until it is cleared
    Timeout, ///< the transfer ends with Timeout; the data it would have carried stay queued
    ShortRead, ///< the transfer ends early with a short packet; the rest of that data is dropped
    Overrun, ///< the transfer ends with Overrun; the rest of that data is dropped
    Gone, ///< the instrument is unplugged as the transfer ends
};

/// Which transfers a fault counts. Only vendor control requests and transfers on pipes 1 to 3
/// are counted; standard requests (descriptors, configuration, clear-halt) never are, so that a
/// fault fires at the same transfer whichever connector carries it.
struct TransferFilterType {
    enum class Kind { Any, VendorRequest, Pipe } kind = Kind::Any;
    /// VendorRequest: the bRequest to count, or none for every vendor request.
    std::optional<uint8_t> request;
    /// Pipe: the pipe number (1 to 3).
    uint8_t pipe = 0;

    static TransferFilterType Any() { return {}; }
    static TransferFilterType Request(std::optional<uint8_t> xRequest = std::nullopt)
    {
        return {Kind::VendorRequest, xRequest, 0};
    }
    static TransferFilterType Pipe(uint8_t xPipe) { return {Kind::Pipe, std::nullopt, xPipe}; }
};

/// Position of the rotating sensor head, with the values of the status request.
enum class HeadPosition : uint8_t { Projector = 0, Substrate = 1, WhiteTile = 2, Ambient = 3 };

/// One value per band, 380 nm to 730 nm in 10 nm steps.
using BandArray = std::array<double, kBandCount>;

/// One patch of a strip: its width along the scan and its reflectance.
struct PatchType {
    double widthMm = 7.0;
    BandArray reflectance {};
};

/// A strip of patches on a sheet of paper, scanned by sliding the instrument along it. The
/// aperture is a window of apertureMm along the scan, so that every edge reaches the sensor
/// blurred over that length; the speed varies sinusoidally around speedMmPerS.
struct StripType {
    BandArray paper {}; ///< the sheet, seen before the first patch and after the last
    std::vector<PatchType> patches; ///< in chart order, from the start of the sheet
    double leadInMm = 15.0; ///< paper before the first patch
    double leadOutMm = 15.0; ///< paper after the last patch
    bool backward = false; ///< scanned from the last patch to the first
    double speedMmPerS = 60.0;
    double speedVariation = 0.3; ///< relative amplitude of the speed's variation
    double speedPeriodMs = 350.0;
    double apertureMm = 3.0;
};

/// The physical effects of the optics; each can be switched off. The calibration data in the
/// flash always describe the optics as switched here.
struct EffectsType {
    bool temperatureDrift = true; ///< the lamp and the dark level follow the sensor's temperature
    bool lampWarmUp = true; ///< the lamp settles to its level in the first ms after switching on
    bool strayLight = true;
    bool nonLinearity = true;
    bool darkCurrent = true; ///< dark signal growing with the integration time, per pixel
    bool noise = true; ///< seeded read-out and shot noise
};

/// One user-data entry of the flash: its id and payload.
struct UserDataEntryType {
    uint16_t id = 0;
    ByteVector payload;
};

/// Everything that makes one instrument what it is. The defaults give a working instrument of
/// calibration layout 6 and firmware 1.31.
struct InstrumentConfigType {
    std::string serialNumber = "900001"; ///< at most 16 characters
    ByteVector chipId; ///< 8 bytes; empty: derived from the serial number, with a valid CRC byte
    uint16_t layoutVersion = 6; ///< 3 to 6
    std::optional<uint16_t> compatibilityVersion; ///< none: the layout version
    uint32_t productionNumber = 4711;
    uint32_t majorVersion = 1;
    uint32_t minorVersion = 31;
    std::string versionString; ///< empty: a text made from the version numbers
    std::vector<UserDataEntryType> userData; ///< empty: OEM data (id 2) and a supplier (id 3)
    bool writeUserData = true; ///< false: the user-data area is left erased
    /// The flash image to serve instead of the one built from the optics; bytes beyond it read
    /// as erased flash.
    std::optional<ByteVector> flashImage;
    EffectsType effects;
    uint64_t noiseSeed = 1;
    uint32_t tickMicroseconds = kDefaultTickMicroseconds; ///< one integration tick, above 0
    uint32_t minimalTicks = kDefaultMinimalTicks; ///< the shortest integration the firmware names
    /// Whether clearing a halt leaves the data queued on the endpoint. USB asks a clear-halt to
    /// reset the data toggle only: some devices flush their buffer then, others keep it, and a host
    /// may meet either.
    bool clearHaltKeepsQueue = false;
    /// In-process only: whether a read with a time-out that finds nothing more queued ends with a
    /// time-out at once instead of when its time-out is over. The firmware queues each answer whole
    /// within its request, so for a test that moves the instrument only between calls nothing could
    /// come in that time; tests that run through many waits for quiet use it.
    bool readsTimeOutAtOnce = false;
};

/// The LED as the host last set it.
struct LedStateType {
    uint32_t onMs = 0;
    uint32_t offMs = 0;
    uint32_t ramp = 0;
    int32_t blinks = 0;
    uint32_t fifth = 0;
    bool advanced = false; ///< set by request 0x92 rather than 0x8d
    uint32_t requests = 0; ///< LED requests answered so far
};

/// One vendor request as the instrument received it.
struct RequestRecordType {
    uint8_t request = 0;
    bool deviceToHost = false;
    uint16_t length = 0;
    ByteVector data; ///< the payload of a host-to-device request
};

} // namespace Ostrel::Simulator
