// The conditions under which a spectrum was measured and is to be evaluated: illuminant, observer,
// white base, density standard and channel, physical filter, colour space, colour-difference
// formula, absolute or difference vector, kind of spectrum, and custom conditions.
//
// Conditions are set and read by key and value text (the measure-condition vocabulary); the
// calculators use the typed getters. Every spectrum and colour vector carries a copy, so copies
// are cheap: a copy of default conditions allocates nothing, and what a copy shares (texts outside
// the vocabulary, custom conditions, the user-defined illuminant) is immutable or shared by design.
//
// Not synchronised: an object may be used by one thread at a time. Copies may go to other threads.
#pragma once

#include "Utilities/Tools/SmartPointer.h"
#include "Varlum/Internals/HvIllumination.h"
#include "Varlum/MeasureConditionTypes.h"
// Included here so that the vocabulary is built before the static objects of every file that uses
// conditions.
#include "Varlum/MeasureConditionVocabulary.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Ostrel::Varlum {

class HvSpectrum;

/// Runs the colorimetry library's one-time initialisation (neutral density correction tables)
/// when the first conditions object of the process is built.
class GlobalStringInitialisator {
public:
    GlobalStringInitialisator();
};

class HvMeasureConditions : private GlobalStringInitialisator {
public:
    /// Illumination D65, physical filter "No", observer "TwoDegree", white base "Automatic",
    /// density standard "DIN", density filter mode "Auto", colour space and colour-difference
    /// formula "CIELab", "AbsoluteVector", spectrum type "Remission", custom conditions off.
    HvMeasureConditions();
    /// A copy of every condition; the user-defined illuminant is shared.
    HvMeasureConditions(const HvMeasureConditions& xOther);
    virtual ~HvMeasureConditions();
    const HvMeasureConditions& operator=(const HvMeasureConditions& xOther);

    /// Equal when colour space, illumination, observer, white base, density standard, density
    /// filter mode, colour-difference formula, physical filter, absolute-or-delta vector,
    /// spectrum type and the user-defined illuminants match. Custom conditions do not count.
    bool operator==(const HvMeasureConditions& xOther) const;
    bool operator!=(const HvMeasureConditions& xOther) const { return !(*this == xOther); }

    /// Parses xValue for xKey and stores it. A value the key does not accept throws the
    /// translator's exception (VarlumException "<value> is not a valid ...", or
    /// OutOfRangeException / InvalidArgumentException for malformed "D" and "F" illuminants).
    /// The three grid keys accept any text and change nothing. "Physical.SpectrumType" and
    /// "CustomCondition" store any text. Any other key is a custom condition, stored only while
    /// "CustomCondition" is "Enable"; otherwise VarlumException "Modification not supported for
    /// key: <key>". A call that throws changes nothing.
    void SetMeasureCondition(const std::string& xKey, const std::string& xValue);
    /// The condition as text; "Undefined" for any key that is neither fixed nor a visible custom
    /// condition. Never fails for a key.
    std::string GetMeasureCondition(const std::string& xKey) const;

    /// Replaces the illumination; any illumination but plain Userdefined drops the user-defined
    /// illuminant.
    void SetIllumination(const Internals::HvIllumination& xIllumination);
    const Internals::HvIllumination& GetIllumination() const { return mIllumination; }
    /// Throws NullPointerException when there is no user-defined illuminant (always so here:
    /// nothing stores one).
    const HvSpectrum& GetUserdefinedIllumination() const;

    HvObserverTYPE GetObserver() const { return mObserver; }
    HvWhiteBaseTYPE GetWhiteBase() const { return mWhiteBase; }
    HvPhysicalFilterTYPE GetPhysicalFilter() const { return mPhysicalFilter; }
    HvDensityStdTYPE GetDensityStandard() const { return mDensityStandard; }
    DensityFilterModeTYPE GetDensityFilterMode() const { return mDensityFilterMode; }

    /// Takes xOther's physical filter; nothing else changes.
    void CopyPhysicalFilter(const HvMeasureConditions& xOther) { mPhysicalFilter = xOther.mPhysicalFilter; }

    /// Builds the library's one-time state; made once, by GlobalStringInitialisator.
    class Initialisator {
    public:
        Initialisator();
    };

    /// Custom conditions by key; looked up without building a key string.
    using CustomConditions = std::map<std::string, std::string, std::less<>>;

private:
    bool CustomConditionsEnabled() const;

    Internals::HvIllumination mIllumination;
    HvPhysicalFilterTYPE mPhysicalFilter;
    HvObserverTYPE mObserver;
    HvWhiteBaseTYPE mWhiteBase;
    HvDensityStdTYPE mDensityStandard;
    DensityFilterModeTYPE mDensityFilterMode;
    // The three list-checked texts can only be entries of their vocabulary lists, so they are held
    // as pointers to those entries.
    const std::string* mColorSpace;
    const std::string* mDeltaEFormula;
    const std::string* mAbsoluteOrDeltaVector;
    // The spectrum type is free text: a vocabulary entry when it is one, else an owned text that
    // copies share (it is never changed in place).
    const std::string* mSpectrumType;
    std::shared_ptr<const std::string> mOwnedSpectrumType;
    // Copy on write; empty means the default map, "CustomCondition" mapped to "Disable".
    std::shared_ptr<const CustomConditions> mCustomConditions;
    Utilities::Tools::SmartPointer<HvSpectrum> mUserdefinedIlluminant;
};

} // namespace Ostrel::Varlum
