// A colour value: up to four components with the measure conditions under which it was computed.
// "ColorSpaceDescription.Type" of the conditions names the colour space, and conversions go by
// that name, not by the class of the object. Components follow the space's labels (L*, a*, b*
// for CIELab; C, M, Y, K in percent for CMYK); those a space does not use are 0.
//
// A value type, copied deeply. Not synchronised: one thread at a time per object.
#pragma once

#include "Varlum/HvMeasureConditions.h"

#include <cstdint>
#include <vector>

namespace Ostrel::Varlum {

class HvColorVector {
public:
    /// The most components a colour vector holds (CMYK's four).
    static constexpr int16_t kMaxComponents = 4;

    /// Four zeros and default conditions.
    HvColorVector();
    /// Components from xValues in order, the rest 0. More than four values throw VarlumException
    /// "Illegal color vector size! (at most 4 components are supported)".
    HvColorVector(const std::vector<float>& xValues, const HvMeasureConditions& xConditions);
    /// (x0, x1, x2, 0).
    HvColorVector(float xFirst, float xSecond, float xThird, const HvMeasureConditions& xConditions);
    HvColorVector(const HvColorVector& xOther);
    const HvColorVector& operator=(const HvColorVector& xOther);
    ~HvColorVector();

    void SetMeasureConditions(const HvMeasureConditions& xConditions);
    /// The conditions become xEvaluation's, but keep the physical filter of xSpectrum (the
    /// conditions of the measured spectrum).
    void SetMeasureConditions(const HvMeasureConditions& xSpectrum, const HvMeasureConditions& xEvaluation);
    const HvMeasureConditions& GetMeasureConditions() const { return mConditions; }

    /// Euclidean norm of all four components, in single precision.
    float GetNorm() const;
    /// Subtracts xOther component by component; the conditions stay.
    void operator-=(const HvColorVector& xOther);

    /// Component xIndex (0..3), unchecked.
    float& operator[](int16_t xIndex) { return mComponents[xIndex]; }
    float operator[](int16_t xIndex) const { return mComponents[xIndex]; }

private:
    float mComponents[kMaxComponents] = {};
    HvMeasureConditions mConditions;
};

} // namespace Ostrel::Varlum
