/*
 * Holds the measure conditions as typed fields and vocabulary texts, and converts them from and to
 * key and value text. SetMeasureCondition picks the field by key and lets a
 * MeasureConditionTranslator parse the value; GetMeasureCondition goes the opposite way. Keys
 * outside the fixed set go to a custom-condition map that objects share until one of them writes.
 * Texts are held as pointers, so copying and comparing mostly avoid string work, but each pointer
 * must lead to a vocabulary entry or to a text the object co-owns.
 */
#include "Varlum/HvMeasureConditions.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Location.h"
#include "Utilities/Tools/KeptUntilUnload.h"
#include "Varlum/HvSpectrum.h"
#include "Varlum/Internals/DensityCalculator.h"
#include "Varlum/Internals/MeasureConditionTranslator.h"
#include "Varlum/MeasureConditionVocabulary.h"
#include "Varlum/VarlumException.h"

namespace Ostrel::Varlum {

using Internals::HvIllumination;
using Internals::MeasureConditionTranslator;
using Utilities::Exceptions::Located;
namespace V = Vocabulary;

namespace {

// The switch of custom conditions is an entry of the custom-condition map itself. Plain texts, so
// that they are ready before any static object of the library is built.
constexpr const char* kCustomConditionKey = "CustomCondition";
constexpr const char* kCustomConditionEnable = "Enable";
constexpr const char* kCustomConditionDisable = "Disable";

// The default map, shared by every object that never changed its custom conditions.
const HvMeasureConditions::CustomConditions& DefaultCustomConditions()
{
    // Kept until the unload: a call of another thread may still read it while the process ends.
    static Utilities::Tools::KeptUntilUnload<const HvMeasureConditions::CustomConditions> defaults(
        HvMeasureConditions::CustomConditions {{kCustomConditionKey, kCustomConditionDisable}});
    return defaults.Get();
}

} // namespace

// As the base class, this runs before the members of HvMeasureConditions are initialised, in the
// default and the copy constructor alike. After the first time it costs only the check of the
// static's guard. If the initialisation throws, the guard stays unset and the next conditions
// object tries again.
GlobalStringInitialisator::GlobalStringInitialisator()
{
    // Made once, even across threads, by the guard of a local static. It has nothing to destroy, so
    // it needs no heap and leaves nothing behind when the library is unloaded.
    [[maybe_unused]] static const HvMeasureConditions::Initialisator initialisator;
}

HvMeasureConditions::Initialisator::Initialisator()
{
    // Nothing called from here may build an HvMeasureConditions on the same thread: that would
    // re-enter the initialisation of the local static, which is undefined behaviour.
    Located(HerePoint(), [&] { Internals::DensityCalculator::InitSlopeAndOffset(); });
}

// The texts point straight at vocabulary strings, which must therefore exist before and outlive
// every conditions object. The owned spectrum type and the custom map stay null, meaning a
// vocabulary text and the default map.
HvMeasureConditions::HvMeasureConditions()
    : mIllumination(HvIlluminationTYPE::D65)
    , mPhysicalFilter(HvPhysicalFilterTYPE::No)
    , mObserver(HvObserverTYPE::TwoDegree)
    , mWhiteBase(HvWhiteBaseTYPE::Automatic)
    , mDensityStandard(HvDensityStdTYPE::DIN)
    , mDensityFilterMode(DensityFilterModeTYPE::Auto)
    , mColorSpace(&V::ColorSpaceCIELab)
    , mDeltaEFormula(&V::DeltaEFormulaCIELab)
    , mAbsoluteOrDeltaVector(&V::AbsoluteVectorValue)
    , mSpectrumType(&V::SpectrumTypeRemission)
{
}

// The spectrum type pointer and its owner must be copied together: for a text outside the
// vocabulary, the shared owner keeps the string alive when xOther is destroyed first.
HvMeasureConditions::HvMeasureConditions(const HvMeasureConditions& xOther)
    : GlobalStringInitialisator()
    , mIllumination(xOther.mIllumination)
    , mPhysicalFilter(xOther.mPhysicalFilter)
    , mObserver(xOther.mObserver)
    , mWhiteBase(xOther.mWhiteBase)
    , mDensityStandard(xOther.mDensityStandard)
    , mDensityFilterMode(xOther.mDensityFilterMode)
    , mColorSpace(xOther.mColorSpace)
    , mDeltaEFormula(xOther.mDeltaEFormula)
    , mAbsoluteOrDeltaVector(xOther.mAbsoluteOrDeltaVector)
    , mSpectrumType(xOther.mSpectrumType)
    , mOwnedSpectrumType(xOther.mOwnedSpectrumType)
    , mCustomConditions(xOther.mCustomConditions)
    , mUserdefinedIlluminant(xOther.mUserdefinedIlluminant)
{
}

HvMeasureConditions::~HvMeasureConditions() = default;

const HvMeasureConditions& HvMeasureConditions::operator=(const HvMeasureConditions& xOther)
{
    if (this == &xOther)
        return *this;
    mIllumination = xOther.mIllumination;
    mPhysicalFilter = xOther.mPhysicalFilter;
    mObserver = xOther.mObserver;
    mWhiteBase = xOther.mWhiteBase;
    mDensityStandard = xOther.mDensityStandard;
    mDensityFilterMode = xOther.mDensityFilterMode;
    mColorSpace = xOther.mColorSpace;
    mDeltaEFormula = xOther.mDeltaEFormula;
    mAbsoluteOrDeltaVector = xOther.mAbsoluteOrDeltaVector;
    mSpectrumType = xOther.mSpectrumType;
    // Replacing the owner may free this object's previous text; the pointer set just before no
    // longer refers to it.
    mOwnedSpectrumType = xOther.mOwnedSpectrumType;
    mCustomConditions = xOther.mCustomConditions;
    mUserdefinedIlluminant = xOther.mUserdefinedIlluminant;
    return *this;
}

bool HvMeasureConditions::operator==(const HvMeasureConditions& xOther) const
{
    return Located(HerePoint(), [&] {
        // Equal pointers settle the usual case of two vocabulary entries without reading
        // characters. The text comparison is still needed, because two objects given the same
        // unlisted spectrum type separately own different strings.
        const auto sameText = [](const std::string* xLeft, const std::string* xRight) {
            return xLeft == xRight || *xLeft == *xRight;
        };
        // Two absent illuminants match, and one absent against one present does not. When both are
        // present, the same object counts as equal before any values are compared, so a shared
        // illuminant matches itself even if it contains a NaN.
        bool illuminantsMatch = false;
        if (mUserdefinedIlluminant.IsNull() || xOther.mUserdefinedIlluminant.IsNull())
            illuminantsMatch = mUserdefinedIlluminant.IsNull() && xOther.mUserdefinedIlluminant.IsNull();
        else
            illuminantsMatch = &*mUserdefinedIlluminant == &*xOther.mUserdefinedIlluminant
                || *mUserdefinedIlluminant == *xOther.mUserdefinedIlluminant;
        return sameText(mColorSpace, xOther.mColorSpace) && mIllumination == xOther.mIllumination
            && mObserver == xOther.mObserver && mWhiteBase == xOther.mWhiteBase
            && mDensityStandard == xOther.mDensityStandard && mDensityFilterMode == xOther.mDensityFilterMode
            && sameText(mDeltaEFormula, xOther.mDeltaEFormula) && mPhysicalFilter == xOther.mPhysicalFilter
            && sameText(mAbsoluteOrDeltaVector, xOther.mAbsoluteOrDeltaVector)
            && sameText(mSpectrumType, xOther.mSpectrumType) && illuminantsMatch;
    });
}

bool HvMeasureConditions::CustomConditionsEnabled() const
{
    const auto& conditions = mCustomConditions ? *mCustomConditions : DefaultCustomConditions();
    const auto found = conditions.find(kCustomConditionKey);
    // The comparison is exact: "enable" or any other text than "Enable" leaves custom conditions
    // off.
    return found != conditions.end() && found->second == kCustomConditionEnable;
}

void HvMeasureConditions::SetMeasureCondition(const std::string& xKey, const std::string& xValue)
{
    // In each branch the translation or allocation that can throw comes before the first
    // assignment, which is what leaves the object unchanged after a failure.
    Located(HerePoint(), [&] {
        const MeasureConditionTranslator translator;
        if (xKey == V::PhysicalFilterKey) {
            mPhysicalFilter = translator.GetPhysicalFilter(xValue);
        } else if (xKey == V::ObserverKey) {
            mObserver = translator.GetObserver(xValue);
        } else if (xKey == V::IlluminationKey) {
            // Goes through the setter rather than the field, so that a switch to a built-in
            // illuminant also drops the user-defined one.
            SetIllumination(translator.GetIllumination(xValue));
        } else if (xKey == V::WhiteBaseKey) {
            mWhiteBase = translator.GetWhiteBase(xValue);
        } else if (xKey == V::DensityStandardKey) {
            mDensityStandard = translator.GetDensityStandard(xValue);
        } else if (xKey == V::DensityFilterModeKey) {
            mDensityFilterMode = translator.GetDensityFilterMode(xValue);
        } else if (xKey == V::ColorSpaceKey) {
            // The pointer must lead to the list entry and not to the translator's result, which
            // need not outlive this statement. The lookup gives null for a text that is not
            // listed, and readers dereference the field unchecked, so every colour space the
            // translator returns has to be in the list.
            mColorSpace
                = Internals::FindInVocabularyList(V::ColorSpaceValues, translator.GetColorSpace(xValue));
        } else if (xKey == V::AbsoluteOrDeltaVectorKey) {
            mAbsoluteOrDeltaVector = Internals::FindInVocabularyList(
                V::AbsoluteOrDeltaVectorValues, translator.GetRelativeOrAbsoluteVector(xValue));
        } else if (xKey == V::DeltaEFormulaKey) {
            mDeltaEFormula = Internals::FindInVocabularyList(
                V::DeltaEFormulaValues, translator.GetDeltaEFormula(xValue));
        } else if (xKey == V::NumberOfDataPointsSpectrumKey || xKey == V::WavelengthSpectrumMaxKey
            || xKey == V::WavelengthSpectrumMinKey) {
            // The grid is that of HvSpectrum and cannot be changed; the call is accepted.
        } else if (xKey == V::SpectrumTypeKey) {
            if (const auto* known = Internals::FindInVocabularyList(V::SpectrumTypeValues, xValue)) {
                // The pointer moves to the vocabulary entry before the owned text is released, so
                // it never dangles.
                mSpectrumType = known;
                mOwnedSpectrumType.reset();
            } else {
                auto owned = std::make_shared<const std::string>(xValue);
                // Moving the shared pointer afterwards does not move the string itself, so the
                // address taken here stays valid.
                mSpectrumType = owned.get();
                mOwnedSpectrumType = std::move(owned);
            }
        } else {
            // The switch key is exempt, since otherwise custom conditions could never be turned
            // on. For example, a new object rejects "Foo"; after "CustomCondition" is set to
            // "Enable" it stores it. Setting "Disable" later keeps the "Foo" entry in the map but
            // hides it, and "Enable" brings it back.
            if (xKey != kCustomConditionKey && !CustomConditionsEnabled())
                throw VarlumException("Modification not supported for key: " + xKey, Here());
            // Copy on write: other objects may share the current map.
            auto changed = std::make_shared<CustomConditions>(
                mCustomConditions ? *mCustomConditions : DefaultCustomConditions());
            (*changed)[xKey] = xValue;
            // Only this object moves to the new map; copies made earlier keep the old one and do
            // not see the change.
            mCustomConditions = std::move(changed);
        }
    });
}

std::string HvMeasureConditions::GetMeasureCondition(const std::string& xKey) const
{
    return Located(HerePoint(), [&]() -> std::string {
        const MeasureConditionTranslator translator;
        if (xKey == V::PhysicalFilterKey)
            return translator.ToString(mPhysicalFilter);
        if (xKey == V::ObserverKey)
            return translator.ToString(mObserver);
        if (xKey == V::IlluminationKey)
            return translator.ToString(mIllumination);
        if (xKey == V::WhiteBaseKey)
            return translator.ToString(mWhiteBase);
        if (xKey == V::DensityStandardKey)
            return translator.ToString(mDensityStandard);
        if (xKey == V::DensityFilterModeKey)
            return translator.ToString(mDensityFilterMode);
        if (xKey == V::ColorSpaceKey)
            return *mColorSpace;
        if (xKey == V::AbsoluteOrDeltaVectorKey)
            return *mAbsoluteOrDeltaVector;
        if (xKey == V::DeltaEFormulaKey)
            return *mDeltaEFormula;
        // The three grid keys answer with constants, whatever text was passed for them to
        // SetMeasureCondition.
        if (xKey == V::NumberOfDataPointsSpectrumKey)
            return V::NumberOfDataPointsSpectrumValue;
        if (xKey == V::WavelengthSpectrumMaxKey)
            return V::WavelengthSpectrumMaxValue;
        if (xKey == V::WavelengthSpectrumMinKey)
            return V::WavelengthSpectrumMinValue;
        if (xKey == V::SpectrumTypeKey)
            return *mSpectrumType;
        // Custom conditions, the switch itself included, are visible only while switched on.
        if (!CustomConditionsEnabled())
            return V::UndefinedValue;
        // The map cannot be null here: a null map stands for the default one, whose switch is
        // "Disable", and that case has already returned.
        const auto found = mCustomConditions->find(xKey);
        return found != mCustomConditions->end() ? found->second : V::UndefinedValue;
    });
}

void HvMeasureConditions::SetIllumination(const HvIllumination& xIllumination)
{
    mIllumination = xIllumination;
    if (mIllumination != HvIllumination(HvIlluminationTYPE::Userdefined))
        mUserdefinedIlluminant = 0L;
}

const HvSpectrum& HvMeasureConditions::GetUserdefinedIllumination() const
{
    // The lambda returns a pointer because a plain auto return would drop the reference and copy
    // the spectrum. The caller's reference lasts only as long as some conditions object still
    // holds the illuminant.
    return *Located(HerePoint(), [&] { return &*mUserdefinedIlluminant; });
}

} // namespace Ostrel::Varlum
