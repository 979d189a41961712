// The gamma tables through which linear RGB becomes bytes.
#include <cmath>

#include "Varlum/Internals/BaseCalculator.h"

namespace Ostrel::Varlum::Internals {

namespace {

// Entry i of a table holds the linear value of the byte value i / 2.
constexpr float kHalfStep = 0.5f;
// The gamma of the byte scale, 1 / 0.45 from the single-precision 0.45.
constexpr double kGammaExponent = 1.0 / static_cast<double>(0.45f);

} // namespace

float BaseCalculator::smGammaR[BaseCalculator::kGammaTableSize];
float BaseCalculator::smGammaG[BaseCalculator::kGammaTableSize];
float BaseCalculator::smGammaB[BaseCalculator::kGammaTableSize];
bool BaseCalculator::smGammaTablesBuilt = false;

void BaseCalculator::BuildGammaTables()
{
    for (float* table : {smGammaR, smGammaG, smGammaB}) {
        table[0] = 0.0f;
        float byteValue = 0.0f;
        for (int32_t i = 1; i < kGammaTableSize; ++i) {
            byteValue += kHalfStep;
            table[i]
                = static_cast<float>(std::pow(static_cast<double>(byteValue) / kByteScale, kGammaExponent));
        }
    }
}

int32_t BaseCalculator::FindTableIndex(float xValue, const float* xTable, int32_t xCount)
{
    int32_t lo = 0;
    int32_t hi = xCount - 1;
    int32_t mid = xCount / 2;
    while (lo != mid) {
        if (xTable[mid] > xValue)
            hi = mid;
        else
            lo = mid;
        mid = lo + (hi - lo) / 2;
    }
    if (xTable[lo] > xValue)
        --lo;
    return lo;
}

void BaseCalculator::LinearRGBToBytes(float* xBytes, const float* xLinear)
{
    const float* const tables[] = {smGammaR, smGammaG, smGammaB};
    for (int32_t c = 0; c < 3; ++c)
        xBytes[c] = static_cast<float>(FindTableIndex(xLinear[c], tables[c], kGammaTableSize) / 2);
}

} // namespace Ostrel::Varlum::Internals
