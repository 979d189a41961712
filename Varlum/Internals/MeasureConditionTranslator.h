// The one place where each enumerated measure condition is turned into its text and back, and
// where the conditions held as text are checked against the vocabulary's lists.
//
// Texts are compared exactly (case, blanks and length count). Printers never fail: a value
// without a text prints as "Undefined". Parsers and list checks accept exactly their texts,
// "Undefined" included, and throw VarlumException "<text> is not a valid ..." for any other.
//
// The translator has no state; make one on the stack for each use. Any thread may call it.
#pragma once

#include "Varlum/Internals/HvIllumination.h"
#include "Varlum/MeasureConditionTypes.h"

#include <string>

namespace Ostrel::Varlum::Internals {

class MeasureConditionTranslator {
public:
    std::string ToString(HvPhysicalFilterTYPE xFilter) const;
    std::string ToString(DensityFilterModeTYPE xMode) const;
    std::string ToString(HvDensityStdTYPE xStandard) const;
    /// Dxx prints as "Dxx, Temperature:<kelvin>", F as "F<number>"; F2, F7 and F11 print their
    /// fixed names whatever F-lamp number they hold.
    std::string ToString(const HvIllumination& xIllumination) const;
    std::string ToString(HvObserverTYPE xObserver) const;
    std::string ToString(HvWhiteBaseTYPE xWhiteBase) const;

    HvWhiteBaseTYPE GetWhiteBase(const std::string& xText) const;
    HvObserverTYPE GetObserver(const std::string& xText) const;
    /// Besides the named illuminants: any other text starting with "F" is lamp F<n>, n read from
    /// index 1; any other text starting with "D" is daylight, the temperature read from index 17
    /// (after "Dxx, Temperature:") as 16 bits taken as signed. A lamp number above 255 throws
    /// VarlumException like any text that names no illumination; a "D" text shorter than 17
    /// characters throws OutOfRangeException; a number that cannot be read throws
    /// InvalidArgumentException.
    HvIllumination GetIllumination(const std::string& xText) const;
    HvDensityStdTYPE GetDensityStandard(const std::string& xText) const;
    DensityFilterModeTYPE GetDensityFilterMode(const std::string& xText) const;
    HvPhysicalFilterTYPE GetPhysicalFilter(const std::string& xText) const;

    /// The list checks return their own argument when it is in the list.
    const std::string& GetRelativeOrAbsoluteVector(const std::string& xText) const;
    const std::string& GetColorSpace(const std::string& xText) const;
    const std::string& GetDeltaEFormula(const std::string& xText) const;
};

/// The entry of a vocabulary list (closed by "Undefined") that equals xText, or null when none
/// does. The sentinel itself is found.
const std::string* FindInVocabularyList(const std::string* xList, const std::string& xText);

} // namespace Ostrel::Varlum::Internals
