/*
 * Converts measure conditions between values and texts by linear search in constant tables. Print
 * and Find read the same table in opposite directions, so one new entry serves both the printer
 * and the parser. Illuminations need more than a table, because the texts of daylight and of F
 * lamps carry a number: ToString builds such a text and GetIllumination takes it apart by
 * position. Conditions that are kept as text are compared with the vocabulary's sentinel-closed
 * lists instead. A failed search ends in a fallback text when printing and in a VarlumException
 * when parsing.
 */
#include "Varlum/Internals/MeasureConditionTranslator.h"

#include "Utilities/Exceptions/Exceptions.h"
#include "Utilities/Exceptions/Location.h"
#include "Varlum/LexicalCast.h"
#include "Varlum/MeasureConditionVocabulary.h"
#include "Varlum/VarlumException.h"

#include <cstddef>
#include <limits>

namespace Ostrel::Varlum::Internals {

using Utilities::Exceptions::Located;
namespace V = Vocabulary;

namespace {

// One table row. The text is held by address and not copied, so the string must outlive the table
// and must not be a temporary.
template <class E> struct Named {
    E value;
    const std::string* text;
};

// Each table is searched in its order; "Undefined" comes last. The tables point at the vocabulary's
// words, which the library makes as it is loaded. Each table is made at its first use, so that no
// compiler's order of the load-time objects of several files can make it before them.
const auto& Observers()
{
    // The function returns a reference to the whole array, so its length stays part of the type
    // and Print and Find can deduce N. A table returned as a plain pointer would not compile with
    // them.
    static const Named<HvObserverTYPE> kTable[] = {
        {HvObserverTYPE::TwoDegree, &V::ObserverTwoDegree},
        {HvObserverTYPE::TenDegree, &V::ObserverTenDegree},
        {HvObserverTYPE::Undefined, &V::UndefinedValue},
    };
    return kTable;
}

const auto& WhiteBases()
{
    static const Named<HvWhiteBaseTYPE> kTable[] = {
        {HvWhiteBaseTYPE::Absolute, &V::WhiteBaseAbsolute},
        {HvWhiteBaseTYPE::Paper, &V::WhiteBasePaper},
        {HvWhiteBaseTYPE::Automatic, &V::WhiteBaseAutomatic},
        {HvWhiteBaseTYPE::Undefined, &V::UndefinedValue},
    };
    return kTable;
}

// "ANSIE" and "ANSII" translate both ways although the key's list leaves them out.
const auto& DensityStandards()
{
    static const Named<HvDensityStdTYPE> kTable[] = {
        {HvDensityStdTYPE::DIN, &V::DensityStandardDIN},
        {HvDensityStdTYPE::DINNB, &V::DensityStandardDINNB},
        {HvDensityStdTYPE::ANSIA, &V::DensityStandardANSIA},
        {HvDensityStdTYPE::ANSIE, &V::DensityStandardANSIE},
        {HvDensityStdTYPE::ANSII, &V::DensityStandardANSII},
        {HvDensityStdTYPE::ANSIT, &V::DensityStandardANSIT},
        {HvDensityStdTYPE::SPI, &V::DensityStandardSPI},
        {HvDensityStdTYPE::User, &V::DensityStandardUser},
        {HvDensityStdTYPE::Undefined, &V::UndefinedValue},
    };
    return kTable;
}

const auto& DensityFilterModes()
{
    static const Named<DensityFilterModeTYPE> kTable[] = {
        {DensityFilterModeTYPE::Black, &V::DensityFilterModeBlack},
        {DensityFilterModeTYPE::Cyan, &V::DensityFilterModeCyan},
        {DensityFilterModeTYPE::Magenta, &V::DensityFilterModeMagenta},
        {DensityFilterModeTYPE::Yellow, &V::DensityFilterModeYellow},
        {DensityFilterModeTYPE::Max, &V::DensityFilterModeMax},
        {DensityFilterModeTYPE::Auto, &V::DensityFilterModeAuto},
        {DensityFilterModeTYPE::Undefined, &V::UndefinedValue},
    };
    return kTable;
}

// "LastSelectable" translates both ways although the key's list leaves it out.
const auto& PhysicalFilters()
{
    // This table begins with "Undefined", so a search for that value or text ends at the first
    // row.
    static const Named<HvPhysicalFilterTYPE> kTable[] = {
        {HvPhysicalFilterTYPE::Undefined, &V::UndefinedValue},
        {HvPhysicalFilterTYPE::No, &V::PhysicalFilterNo},
        {HvPhysicalFilterTYPE::Polarizer, &V::PhysicalFilterPolarizer},
        {HvPhysicalFilterTYPE::D65, &V::PhysicalFilterD65},
        {HvPhysicalFilterTYPE::UVCut, &V::PhysicalFilterUVCut},
        {HvPhysicalFilterTYPE::LastSelectable, &V::PhysicalFilterLastSelectable},
        {HvPhysicalFilterTYPE::Custom, &V::PhysicalFilterCustom},
        {HvPhysicalFilterTYPE::CalibrationCheck, &V::PhysicalFilterCalibrationCheck},
        {HvPhysicalFilterTYPE::ND0, &V::PhysicalFilterND0},
    };
    return kTable;
}

// Illuminants with a fixed text, in the order in which a text is tested against them.
const auto& NamedIlluminants()
{
    // Unlike the other tables, this one has no "Undefined" row. Print supplies that text through
    // its fallback, and GetIllumination tests for it separately after the "F" and "D" branches.
    static const Named<HvIlluminationTYPE> kTable[] = {
        {HvIlluminationTYPE::A, &V::IlluminationA},
        {HvIlluminationTYPE::B, &V::IlluminationB},
        {HvIlluminationTYPE::C, &V::IlluminationC},
        {HvIlluminationTYPE::D75, &V::IlluminationD75},
        {HvIlluminationTYPE::D65, &V::IlluminationD65},
        {HvIlluminationTYPE::D55, &V::IlluminationD55},
        {HvIlluminationTYPE::D50, &V::IlluminationD50},
    };
    return kTable;
}

// The three F lamps that have a type code of their own. Plain texts, so that they are ready
// before any static object of the library is built.
struct FixedLampType {
    HvIlluminationTYPE value;
    const char* text;
};
constexpr FixedLampType kFixedFLamps[] = {
    {HvIlluminationTYPE::F2, "F2"},
    {HvIlluminationTYPE::F7, "F7"},
    {HvIlluminationTYPE::F11, "F11"},
};

// The daylight text is "Dxx, Temperature:" followed by the temperature, which starts here.
constexpr const char* kDaylightPrefix = "Dxx, Temperature:";
// The length of the prefix: "Dxx," takes 4 characters, the blank 1 and "Temperature:" 12. Prefix
// and index must change together, or the parser would start inside the prefix or cut off leading
// digits.
constexpr std::size_t kDaylightTemperatureIndex = 17;
constexpr std::size_t kFLampNumberIndex = 1;

// Returns the text of the first row that holds the value. A value without a row, for example one
// cast from an arbitrary integer, falls through to "Undefined" and raises no error.
template <class E, std::size_t N> std::string Print(const Named<E> (&xTable)[N], E xValue)
{
    for (const auto& entry : xTable) {
        if (entry.value == xValue)
            return *entry.text;
    }
    return V::UndefinedValue;
}

// Returns the matching row, or null so that the caller can throw a message that suits its
// condition. The row belongs to a static table and stays valid after the call.
template <class E, std::size_t N> const Named<E>* Find(const Named<E> (&xTable)[N], const std::string& xText)
{
    for (const auto& entry : xTable) {
        if (*entry.text == xText)
            return &entry;
    }
    return nullptr;
}

} // namespace

// The list carries no length: the walk ends at a match or at the "Undefined" entry. A list without
// that closing entry would be read past its end.
const std::string* FindInVocabularyList(const std::string* xList, const std::string& xText)
{
    // The comparison comes before the end test, so "Undefined" itself is found.
    for (;; ++xList) {
        if (*xList == xText)
            return xList;
        if (*xList == V::UndefinedValue)
            return nullptr;
    }
}

std::string MeasureConditionTranslator::ToString(HvPhysicalFilterTYPE xFilter) const
{
    return Located(HerePoint(), [&] { return Print(PhysicalFilters(), xFilter); });
}

std::string MeasureConditionTranslator::ToString(DensityFilterModeTYPE xMode) const
{
    return Located(HerePoint(), [&] { return Print(DensityFilterModes(), xMode); });
}

std::string MeasureConditionTranslator::ToString(HvDensityStdTYPE xStandard) const
{
    return Located(HerePoint(), [&] { return Print(DensityStandards(), xStandard); });
}

// Types whose text needs a number or has its own vocabulary word are handled in the switch, then
// the fixed F lamps, then the table. A type found in none of them, such as DaylightS0, prints as
// "Undefined".
std::string MeasureConditionTranslator::ToString(const HvIllumination& xIllumination) const
{
    return Located(HerePoint(), [&]() -> std::string {
        switch (xIllumination.GetType()) {
        case HvIlluminationTYPE::Dxx:
            // A temperature of 5000 gives "Dxx, Temperature:5000". GetIllumination reads that text
            // back by position, so the prefix must be written unchanged.
            return kDaylightPrefix
                + lexical_cast<std::string>(static_cast<int32_t>(xIllumination.GetTemperature()));
        case HvIlluminationTYPE::F:
            // Widened to int32_t so that the lamp number is converted as a number and an 8-bit
            // value cannot be taken for a character.
            return V::IlluminationF
                + lexical_cast<std::string>(static_cast<int32_t>(xIllumination.GetFNumber()));
        case HvIlluminationTYPE::Userdefined:
            return V::IlluminationUserdefined;
        case HvIlluminationTYPE::Emission:
            return V::IlluminationEmission;
        default:
            break;
        }
        for (const auto& lamp : kFixedFLamps) {
            if (lamp.value == xIllumination.GetType())
                return lamp.text;
        }
        return Print(NamedIlluminants(), xIllumination.GetType());
    });
}

std::string MeasureConditionTranslator::ToString(HvObserverTYPE xObserver) const
{
    return Located(HerePoint(), [&] { return Print(Observers(), xObserver); });
}

std::string MeasureConditionTranslator::ToString(HvWhiteBaseTYPE xWhiteBase) const
{
    return Located(HerePoint(), [&] { return Print(WhiteBases(), xWhiteBase); });
}

HvWhiteBaseTYPE MeasureConditionTranslator::GetWhiteBase(const std::string& xText) const
{
    return Located(HerePoint(), [&] {
        if (const auto* entry = Find(WhiteBases(), xText))
            return entry->value;
        throw VarlumException(xText + " is not a valid whitespacetype", Here());
    });
}

HvObserverTYPE MeasureConditionTranslator::GetObserver(const std::string& xText) const
{
    return Located(HerePoint(), [&] {
        if (const auto* entry = Find(Observers(), xText))
            return entry->value;
        throw VarlumException(xText + " is not a valid observertype", Here());
    });
}

// The order of the tests matters. Exact names come first, because "D65" would otherwise reach the
// daylight branch and fail there for its length, and "F11" would become a lamp of type F with
// number 11 instead of the type F11.
HvIllumination MeasureConditionTranslator::GetIllumination(const std::string& xText) const
{
    return Located(HerePoint(), [&] {
        if (const auto* named = Find(NamedIlluminants(), xText))
            return HvIllumination(named->value);
        for (const auto& lamp : kFixedFLamps) {
            if (xText == lamp.text)
                return HvIllumination(lamp.value);
        }
        if (!xText.empty() && xText.front() == 'F') {
            // "F8" leaves "8" and gives lamp 8. A bare "F" leaves an empty string, which goes to
            // the number conversion. The number is read as 16 bits, so that values above 255 can
            // be seen and refused before they are narrowed.
            const auto number = lexical_cast<uint16_t>(xText.substr(kFLampNumberIndex));
            // The lamp number is held in 8 bits: a larger one would name another lamp ("F268" F12).
            if (number > std::numeric_limits<uint8_t>::max())
                throw VarlumException(xText + " is not a valid illuminationtype", Here());
            HvIllumination lamp(HvIlluminationTYPE::F);
            lamp.SetFNumber(static_cast<uint8_t>(number));
            return lamp;
        }
        if (!xText.empty() && xText.front() == 'D') {
            // Only the digits behind the prefix are read; characters 1 to 16 are not examined.
            // substr throws std::out_of_range for a text shorter than the prefix.
            HvIllumination daylight(HvIlluminationTYPE::Dxx);
            // "Dxx, Temperature:5000" leaves "5000". A text of exactly 17 characters still passes
            // substr and leaves an empty string to the conversion. Temperatures up to 32767 keep
            // their value in the signed type.
            daylight.SetTemperature(
                static_cast<int16_t>(lexical_cast<uint16_t>(xText.substr(kDaylightTemperatureIndex))));
            return daylight;
        }
        // The last three texts are compared after the tests on the first letter, so none of them
        // may begin with "F" or "D", or it would be read as a lamp or as daylight.
        if (xText == V::UndefinedValue)
            return HvIllumination();
        if (xText == V::IlluminationUserdefined)
            return HvIllumination(HvIlluminationTYPE::Userdefined);
        if (xText == V::IlluminationEmission)
            return HvIllumination(HvIlluminationTYPE::Emission);
        // Reached by the empty string too, since both tests on the first letter skip it.
        throw VarlumException(xText + " is not a valid illuminationtype", Here());
    });
}

HvDensityStdTYPE MeasureConditionTranslator::GetDensityStandard(const std::string& xText) const
{
    return Located(HerePoint(), [&] {
        if (const auto* entry = Find(DensityStandards(), xText))
            return entry->value;
        throw VarlumException(xText + " is not a valid density standard type", Here());
    });
}

DensityFilterModeTYPE MeasureConditionTranslator::GetDensityFilterMode(const std::string& xText) const
{
    return Located(HerePoint(), [&] {
        if (const auto* entry = Find(DensityFilterModes(), xText))
            return entry->value;
        throw VarlumException(xText + " is not a valid density filter mode", Here());
    });
}

HvPhysicalFilterTYPE MeasureConditionTranslator::GetPhysicalFilter(const std::string& xText) const
{
    return Located(HerePoint(), [&] {
        if (const auto* entry = Find(PhysicalFilters(), xText))
            return entry->value;
        throw VarlumException(xText + " is not a valid physical filter", Here());
    });
}

// The list checks hand back a pointer through the wrapper, so that the reference returned is the
// caller's own string whatever the wrapper does with references.
const std::string& MeasureConditionTranslator::GetRelativeOrAbsoluteVector(const std::string& xText) const
{
    // The lambda yields the address of xText and the dereference turns it back into a reference.
    // The result therefore lives as long as the argument: a caller that passes a temporary must
    // not keep the reference beyond the full expression.
    return *Located(HerePoint(), [&] {
        if (FindInVocabularyList(V::AbsoluteOrDeltaVectorValues, xText) == nullptr)
            throw VarlumException(xText + " is not valid for absolute or relative vectors", Here());
        return &xText;
    });
}

const std::string& MeasureConditionTranslator::GetColorSpace(const std::string& xText) const
{
    return *Located(HerePoint(), [&] {
        // The pointer from the search is used as a yes or no. What is returned is the caller's
        // string, not the vocabulary's entry with the same text.
        if (FindInVocabularyList(V::ColorSpaceValues, xText) == nullptr)
            throw VarlumException(xText + " is not a valid color space", Here());
        return &xText;
    });
}

const std::string& MeasureConditionTranslator::GetDeltaEFormula(const std::string& xText) const
{
    return *Located(HerePoint(), [&] {
        if (FindInVocabularyList(V::DeltaEFormulaValues, xText) == nullptr)
            throw VarlumException(xText + " is not a valid delta E formula", Here());
        return &xText;
    });
}

} // namespace Ostrel::Varlum::Internals
