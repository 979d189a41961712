// The library's kv colour spaces of VarlumCalculator and the difference measured in them.

#include "Varlum/Internals/VarlumCalculator.h"

#include "Utilities/Exceptions/Location.h"
#include "Varlum/Internals/Angles.h"
#include "Varlum/Internals/HvLCh.h"
#include "Varlum/Internals/KvScale.h"

#include <cmath>

namespace Ostrel::Varlum::Internals {

using Ostrel::Utilities::Exceptions::Located;

// Takes the CIE L*C*h components of the spectrum and rescales each through its own KvScale
// function, without mixing them. On failure it returns false before anything is written, so
// xResult keeps its old contents.
bool VarlumCalculator::GetVector_LCHkv(
    const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        HvLCh lch;
        if (!GetVector_CIELCh_ab(xSpectrum, xConditions, lch))
            return false;
        xResult.SetMeasureConditions(lch.GetMeasureConditions());
        xResult[0] = KvScale::Lightness(lch[0]);
        xResult[1] = KvScale::Chroma(lch[1]);
        xResult[2] = KvScale::Hue(lch[2]);
        return true;
    });
}

// Turns the cylindrical result of GetVector_LCHkv into rectangular coordinates. Lightness passes
// through, and chroma and hue become the two colour axes: chroma 10 at hue 90 gives about 0 and
// 10.
bool VarlumCalculator::GetVector_LABkv(
    const HvSpectrum& xSpectrum, const HvMeasureConditions& xConditions, HvColorVector& xResult)
{
    return Located(HerePoint(), [&] {
        HvColorVector lch;
        if (!GetVector_LCHkv(xSpectrum, xConditions, lch))
            return false;
        xResult.SetMeasureConditions(lch.GetMeasureConditions());
        // The hue is in degrees, while std::cos and std::sin expect radians.
        const double angle = static_cast<double>(lch[2]) * kPi / 180.0;
        xResult[0] = lch[0];
        xResult[1] = lch[1] * static_cast<float>(std::cos(angle));
        xResult[2] = lch[1] * static_cast<float>(std::sin(angle));
        return true;
    });
}

// Converts both spectra under the same conditions and returns the norm of their component
// difference. If either conversion fails the result is kDeltaEFailure, which callers must tell
// apart from a real distance.
float VarlumCalculator::GetDeltaE_kv(
    const HvSpectrum& xReference, const HvSpectrum& xSample, const HvMeasureConditions& xConditions)
{
    return Located(HerePoint(), [&] {
        HvLab reference;
        if (!GetVector_LABkv(xReference, xConditions, reference))
            return kDeltaEFailure;
        HvLab sample;
        if (!GetVector_LABkv(xSample, xConditions, sample))
            return kDeltaEFailure;
        // The difference overwrites the local reference, which is not needed afterwards.
        reference -= sample;
        return reference.GetNorm();
    });
}

} // namespace Ostrel::Varlum::Internals
