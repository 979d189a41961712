// One patch of a chart line, as scanned or as given by the chart, with its CIELAB values; a strip
// is a line of them. A blank stands for a patch that the scan lacks. The CIELAB values are those
// of D50, the 2-degree observer and an absolute white base.
//
// Value types; the functions keep no state and may be used from any thread that may use the
// colorimetry library.
#pragma once

#include "Varlum/HvMeasureConditions.h"
#include "Varlum/HvSpectrum.h"

#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel::Correlation {

/// The L*, a* and b* of a blank. Only L* is compared, and exactly.
inline constexpr float kBlankValue = -1000.0f;

struct CorrelationBasicElement {
    /// A patch of these CIELAB values with an all-zero spectrum: a reference patch, or a blank.
    CorrelationBasicElement(float xL, float xA, float xB);

    bool IsBlank() const { return mL == kBlankValue; }

    float mL;
    float mA;
    float mB;
    /// The measured spectrum of a scanned patch; all zero for a reference patch or a blank.
    Varlum::HvSpectrum mSpectrum;
};

using Strip = std::vector<CorrelationBasicElement>;

/// The conditions of every CIELAB value of the correlation: the defaults with D50, 2 degrees,
/// absolute white base and CIELab; the difference formula stays CIE 1976.
const Varlum::HvMeasureConditions& CielabConditions();

/// A scanned patch: a copy of the spectrum with its CIELAB values. Colorimetry failures pass through.
CorrelationBasicElement PatchFromSpectrum(const Varlum::HvSpectrum& xSpectrum);

/// A blank patch.
CorrelationBasicElement MakeBlankPatch();

/// The CIE 1976 colour difference of the two patches' CIELAB values; blanks are not excluded here.
/// Colorimetry failures pass through.
double PatchDeltaE(const CorrelationBasicElement& xFirst, const CorrelationBasicElement& xSecond);

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::Correlation
