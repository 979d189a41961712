/*
 * Builds a valid filter by copying kNumberOfValues floats from xWeights, which must point to at
 * least that many, and then summing its own copy, so the copy comes first.
 */
#include "Varlum/Internals/Filter.h"

#include "Utilities/Exceptions/Location.h"
#include "Varlum/Internals/VectorMath.h"

namespace Ostrel::Varlum::Internals {

using Ostrel::Utilities::Exceptions::Located;

Filter::Filter(const float* xWeights)
    : Filter()
{
    Located(HerePoint(), [&] {
        CopyVector(mWeights.data(), xWeights, HvSpectrum::kNumberOfValues);
        mSum = CalculateSum();
        mValid = true;
    });
}

float Filter::CalculateSum() const
{
    float sum = 0.0f;
    for (const float weight : mWeights)
        sum = sum + weight;
    return sum;
}

} // namespace Ostrel::Varlum::Internals
