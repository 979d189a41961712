// The reference figures of CIE colorimetry that the library carries as constants: the colour-matching
// functions of the two standard observers and the relative spectral power distributions of the built-in
// illuminants (CIE 15). Each table lies on a grid of whole nanometres; value i belongs to
// start + i * step. Constant data: any thread may read it.
#pragma once

#include <cstdint>

namespace Ostrel::Varlum::Internals::CieTables {

struct TableType {
    uint16_t start;
    uint16_t end;
    uint16_t step;
    const float* values;
};

// CIE 1931 standard colorimetric observer (2 degree), 1 nm. z-bar is zero from 650 nm on; its table
// ends with that first zero.
extern const TableType kObserver2DegreeX;
extern const TableType kObserver2DegreeY;
extern const TableType kObserver2DegreeZ;

// CIE 1964 supplementary standard colorimetric observer (10 degree), 1 nm. z-bar10 ends with its first
// zero at 560 nm.
extern const TableType kObserver10DegreeX;
extern const TableType kObserver10DegreeY;
extern const TableType kObserver10DegreeZ;

// CIE standard illuminant A (Planck, 2848 K, c2 = 1.435e-2 m K), 1 nm, six significant digits.
extern const TableType kIlluminantA;
// CIE illuminants B and C as published, 5 nm.
extern const TableType kIlluminantB;
extern const TableType kIlluminantC;
// CIE daylight D50, D55 and D75, 5 nm, two decimals.
extern const TableType kIlluminantD50;
extern const TableType kIlluminantD55;
extern const TableType kIlluminantD75;
// CIE standard illuminant D65, 1 nm: the 5 nm values with linear interpolation between them.
extern const TableType kIlluminantD65;
// The CIE daylight basis functions S0, S1 and S2, 5 nm.
extern const TableType kDaylightS0;
extern const TableType kDaylightS1;
extern const TableType kDaylightS2;

// CIE fluorescent illuminants F1 to F12, 5 nm; entry n - 1 holds lamp n.
constexpr uint8_t kFluorescentLampCount = 12;
extern const TableType kFluorescent[kFluorescentLampCount];

} // namespace Ostrel::Varlum::Internals::CieTables
