// Single-precision vector helpers of the colorimetry library. Every sum starts from 0 and adds in
// index order, so that results are the same on every platform and compiler. Pure functions: any thread.
#pragma once

#include <cstdint>

namespace Ostrel::Varlum::Internals {

/// The sum of a[i] * b[i] for i = 0 to xCount - 1; 0 for a count of 0 or less.
inline float DotProduct(const float* xA, const float* xB, int32_t xCount)
{
    float sum = 0.0f;
    for (int32_t i = 0; i < xCount; ++i)
        sum += xA[i] * xB[i];
    return sum;
}

/// xOut[r] = the dot product of matrix row r (row-major, rows xRowStride floats apart) with xVector over
/// xColumns columns, for every r below xRows.
void MatrixTimesVector(float* xOut, const float* xMatrix, const float* xVector, int32_t xRows,
    int32_t xColumns, int32_t xRowStride);

/// Copies xCount floats from xSource to xDestination; the two must not overlap.
void CopyVector(float* xDestination, const float* xSource, int32_t xCount);

} // namespace Ostrel::Varlum::Internals
