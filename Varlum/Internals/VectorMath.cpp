/*
 * Plain index-order loops, with one DotProduct per matrix row.
 */
#include "Varlum/Internals/VectorMath.h"

namespace Ostrel::Varlum::Internals {

// xOut must not overlap the inputs: a finished row is stored before the next is computed.
void MatrixTimesVector(float* xOut, const float* xMatrix, const float* xVector, int32_t xRows,
    int32_t xColumns, int32_t xRowStride)
{
    for (int32_t r = 0; r < xRows; ++r)
        xOut[r] = DotProduct(xMatrix + r * xRowStride, xVector, xColumns);
}

void CopyVector(float* xDestination, const float* xSource, int32_t xCount)
{
    for (int32_t i = 0; i < xCount; ++i)
        xDestination[i] = xSource[i];
}

} // namespace Ostrel::Varlum::Internals
