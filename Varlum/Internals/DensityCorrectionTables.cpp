// The density calculator's correction tables and their neutral setting.
#include "Varlum/Internals/DensityCalculator.h"

namespace Ostrel::Varlum::Internals {

namespace {
constexpr float kNeutralSlope = 1.0F;
constexpr float kNeutralOffset = 0.0F;
} // namespace

// Zero-initialised at load; neutral from the first measure conditions on.
DensityCalculator::CorrectionTable DensityCalculator::smSlope = {};
DensityCalculator::CorrectionTable DensityCalculator::smOffset = {};

// Overwrites both tables completely, so a correction held for any pair is lost when this runs.
void DensityCalculator::InitSlopeAndOffset()
{
    for (int32_t filter = 0; filter < kPhysicalFilterCodeCount; ++filter) {
        for (int32_t standard = 0; standard < kDensityStandardCodeCount; ++standard)
            ResetSlopeAndOffset(
                static_cast<HvPhysicalFilterTYPE>(filter), static_cast<HvDensityStdTYPE>(standard));
    }
}

void DensityCalculator::ResetSlopeAndOffset(HvPhysicalFilterTYPE xFilter, const HvDensityStdTYPE& xStandard)
{
    for (int32_t channel = 0; channel < kChannelCount; ++channel) {
        // The codes index the arrays directly, so both must lie within the table dimensions.
        smSlope[static_cast<int32_t>(xFilter)][static_cast<int32_t>(xStandard)][channel] = kNeutralSlope;
        smOffset[static_cast<int32_t>(xFilter)][static_cast<int32_t>(xStandard)][channel] = kNeutralOffset;
    }
}

float DensityCalculator::GetSlope(HvPhysicalFilterTYPE xFilter, HvDensityStdTYPE xStandard, int32_t xChannel)
{
    return smSlope[static_cast<int32_t>(xFilter)][static_cast<int32_t>(xStandard)][xChannel];
}

float DensityCalculator::GetOffset(HvPhysicalFilterTYPE xFilter, HvDensityStdTYPE xStandard, int32_t xChannel)
{
    // Used for absolute densities only, because in a difference of two corrected densities the
    // offset cancels: (s * a + o) - (s * p + o) = s * (a - p).
    return smOffset[static_cast<int32_t>(xFilter)][static_cast<int32_t>(xStandard)][xChannel];
}

} // namespace Ostrel::Varlum::Internals
