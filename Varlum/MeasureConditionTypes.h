// The enumerated measure conditions. Their numbers are fixed: they index tables (density
// weightings and corrections) and are compared across the library. Their texts are those of
// Internals::MeasureConditionTranslator.
//
// Plain values; any thread may use them.
#pragma once

#include <cstdint>

namespace Ostrel::Varlum {

/// CIE standard observer: 1931 2 degree or 1964 10 degree.
enum class HvObserverTYPE : int32_t { Undefined = -1, TwoDegree = 0, TenDegree = 1 };

/// The white to which relative values refer.
enum class HvWhiteBaseTYPE : int32_t { Undefined = -1, Absolute = 0, Paper = 1, Automatic = 2 };

/// Density standard; selects the density weightings.
enum class HvDensityStdTYPE : int32_t {
    Undefined = -1,
    DIN = 0,
    DINNB = 1,
    ANSIA = 2,
    ANSIE = 3,
    ANSII = 4,
    ANSIT = 5,
    SPI = 6,
    User = 7
};

/// Which density is reported: one channel, the largest, or the automatically chosen one.
enum class DensityFilterModeTYPE : int32_t {
    Undefined = -1,
    Black = 0,
    Cyan = 1,
    Magenta = 2,
    Yellow = 3,
    Max = 4,
    Auto = 5
};

/// Optical filter in the light path of the measurement. Undefined is 0 here, and 6 to 9 are not
/// assigned.
enum class HvPhysicalFilterTYPE : int32_t {
    Undefined = 0,
    No = 1,
    Polarizer = 2,
    D65 = 3,
    UVCut = 4,
    LastSelectable = 5,
    Custom = 10,
    CalibrationCheck = 11,
    ND0 = 12
};

/// Type code of an illuminant. Note that D75 comes before D65, D55 and D50.
enum class HvIlluminationTYPE : int32_t {
    Undefined = -1,
    A = 0,
    B = 1,
    C = 2,
    D75 = 3,
    D65 = 4,
    D55 = 5,
    D50 = 6,
    /// CIE daylight of the colour temperature held in the illumination.
    Dxx = 7,
    F2 = 8,
    F7 = 9,
    F11 = 10,
    /// F-series lamp whose number is held in the illumination.
    F = 11,
    /// The user-defined illuminant spectrum of the conditions.
    Userdefined = 12,
    /// The spectrum is the light of a source and is evaluated without an illuminant.
    Emission = 13,
    /// The CIE daylight components S0, S1, S2; only inside the daylight computation.
    DaylightS0 = 14,
    DaylightS1 = 15,
    DaylightS2 = 16
};

/// Number of physical-filter codes (0 to 12), the rows of tables indexed by physical filter.
inline constexpr int32_t kPhysicalFilterCodeCount = 13;
/// Number of density-standard codes (0 to 7).
inline constexpr int32_t kDensityStandardCodeCount = 8;

} // namespace Ostrel::Varlum
