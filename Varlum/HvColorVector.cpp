/*
 * Stores up to four colour components together with the measure conditions they belong to, and
 * offers the arithmetic for colour differences. Subtracting one vector from another in place and
 * then taking the norm gives their Euclidean distance. The conditions play no part in that
 * arithmetic.
 */
#include "Varlum/HvColorVector.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Location.h"
#include "Varlum/VarlumException.h"

#include <algorithm>
#include <cmath>

namespace Ostrel::Varlum {

HvColorVector::HvColorVector() = default;

HvColorVector::HvColorVector(const std::vector<float>& xValues, const HvMeasureConditions& xConditions)
    : mConditions(xConditions)
{
    // Rejected rather than cut: dropping a component would pass a wrong colour on as a right one.
    if (xValues.size() > static_cast<size_t>(kMaxComponents))
        throw VarlumException("Illegal color vector size! (at most 4 components are supported)", Here());
    // Fewer values than four overwrite only the leading components: two values fill indexes 0 and
    // 1.
    std::copy(xValues.begin(), xValues.end(), std::begin(mComponents));
}

// The fourth component is set to 0, so it adds nothing to the norm.
HvColorVector::HvColorVector(
    float xFirst, float xSecond, float xThird, const HvMeasureConditions& xConditions)
    : mComponents {xFirst, xSecond, xThird, 0.0F}
    , mConditions(xConditions)
{
}

HvColorVector::HvColorVector(const HvColorVector& xOther) = default;

const HvColorVector& HvColorVector::operator=(const HvColorVector& xOther)
{
    if (this != &xOther) {
        std::copy(std::begin(xOther.mComponents), std::end(xOther.mComponents), std::begin(mComponents));
        mConditions = xOther.mConditions;
    }
    return *this;
}

HvColorVector::~HvColorVector() = default;

void HvColorVector::SetMeasureConditions(const HvMeasureConditions& xConditions)
{
    mConditions = xConditions;
}

void HvColorVector::SetMeasureConditions(
    const HvMeasureConditions& xSpectrum, const HvMeasureConditions& xEvaluation)
{
    // Built aside first: either argument may be this vector's own conditions.
    HvMeasureConditions conditions(xEvaluation);
    // Only the physical filter comes from xSpectrum; the rest stays as in xEvaluation.
    conditions.CopyPhysicalFilter(xSpectrum);
    mConditions = conditions;
}

float HvColorVector::GetNorm() const
{
    float sum = 0.0F;
    // Unused components must be 0, as all are summed: (3, 4, 0, 0) gives 9 + 16 = 25, so 5.
    for (float component : mComponents)
        sum = sum + component * component;
    return std::sqrt(sum);
}

// Keeps this vector's conditions and does not compare them with the other's.
void HvColorVector::operator-=(const HvColorVector& xOther)
{
    for (int16_t index = 0; index < kMaxComponents; ++index)
        mComponents[index] = mComponents[index] - xOther.mComponents[index];
}

} // namespace Ostrel::Varlum
