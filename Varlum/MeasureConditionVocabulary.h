// The words in which the whole system speaks of measure conditions: condition keys, the named
// values of each key, the list of values each key allows and the component labels of each colour
// space.
//
// Every entry is an immutable string, built when the library is loaded. Compilers differ in whether
// that comes before the load-time objects of the files that include this header, so no such object
// reads an entry: what holds them (the translator's tables) is made at its first use. The end of
// the process destroys none of them: a call that an end on a library thread leaves running, and the
// library's own threads, go on reading them whole until the process is gone. Unloading the library
// frees them, after every object kept until then, so that loading and unloading again and again
// leaves nothing on the heap. Any thread may read them without a lock.
//
// A list ends with "Undefined": its values are the elements before the first "Undefined", so no
// length is kept apart from the list. Readers compare texts byte for byte, never the identity of
// a constant.
#pragma once

#include "Utilities/Tools/KeptUntilUnload.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel::Varlum::Vocabulary {

namespace Detail {

/// One word, kept until the unload.
inline const std::string& Word(std::string xText)
{
    return Utilities::Tools::KeepUntilUnload<const std::string>(std::move(xText));
}

/// One list, kept until the unload; its first element.
inline const std::string* List(std::initializer_list<std::string> xWords)
{
    return Utilities::Tools::KeepUntilUnload<const std::vector<std::string>>(xWords).data();
}

} // namespace Detail

// Sentinel and group words.
inline const std::string& UndefinedValue = Detail::Word("Undefined");
inline const std::string& PhysicalGroup = Detail::Word("Physical");
inline const std::string& ColorimetricGroup = Detail::Word("Colorimetric");
inline const std::string& ColorSpaceDescriptionGroup = Detail::Word("ColorSpaceDescription");

// Illuminant.
inline const std::string& IlluminationKey = Detail::Word(ColorimetricGroup + ".Illumination");
inline const std::string& IlluminationA = Detail::Word("A");
inline const std::string& IlluminationB = Detail::Word("B");
inline const std::string& IlluminationC = Detail::Word("C");
inline const std::string& IlluminationD50 = Detail::Word("D50");
inline const std::string& IlluminationD55 = Detail::Word("D55");
inline const std::string& IlluminationD65 = Detail::Word("D65");
inline const std::string& IlluminationD75 = Detail::Word("D75");
inline const std::string& IlluminationDxx = Detail::Word("Dxx");
inline const std::string& IlluminationF = Detail::Word("F");
inline const std::string& IlluminationUserdefined = Detail::Word("Userdefined");
inline const std::string& IlluminationEmission = Detail::Word("Emission");
inline const std::string* const IlluminationValues = Detail::List({IlluminationA, IlluminationB,
    IlluminationC, IlluminationD50, IlluminationD55, IlluminationD65, IlluminationD75, IlluminationDxx,
    IlluminationF, IlluminationUserdefined, IlluminationEmission, UndefinedValue});

// CIE standard observer.
inline const std::string& ObserverKey = Detail::Word(ColorimetricGroup + ".Observer");
inline const std::string& ObserverTwoDegree = Detail::Word("TwoDegree");
inline const std::string& ObserverTenDegree = Detail::Word("TenDegree");
inline const std::string* const ObserverValues
    = Detail::List({ObserverTwoDegree, ObserverTenDegree, UndefinedValue});

// Absolute values, or values relative to the paper white.
inline const std::string& WhiteBaseKey = Detail::Word(ColorimetricGroup + ".WhiteBase");
inline const std::string& WhiteBaseAbsolute = Detail::Word("Absolute");
inline const std::string& WhiteBasePaper = Detail::Word("Paper");
inline const std::string& WhiteBaseAutomatic = Detail::Word("Automatic");
inline const std::string* const WhiteBaseValues
    = Detail::List({WhiteBaseAbsolute, WhiteBasePaper, WhiteBaseAutomatic, UndefinedValue});

// Density standard. "ANSIE" and "ANSII" are named but not offered as allowed values.
inline const std::string& DensityStandardKey = Detail::Word(ColorimetricGroup + ".DensityStandard");
inline const std::string& DensityStandardDIN = Detail::Word("DIN");
inline const std::string& DensityStandardDINNB = Detail::Word("DINNB");
inline const std::string& DensityStandardANSIA = Detail::Word("ANSIA");
inline const std::string& DensityStandardANSIE = Detail::Word("ANSIE");
inline const std::string& DensityStandardANSII = Detail::Word("ANSII");
inline const std::string& DensityStandardANSIT = Detail::Word("ANSIT");
inline const std::string& DensityStandardSPI = Detail::Word("SPI");
inline const std::string& DensityStandardUser = Detail::Word("User");
inline const std::string* const DensityStandardValues
    = Detail::List({DensityStandardDIN, DensityStandardDINNB, DensityStandardANSIA, DensityStandardANSIT,
        DensityStandardSPI, DensityStandardUser, UndefinedValue});

// Density channel, or the rule that picks it.
inline const std::string& DensityFilterModeKey = Detail::Word(ColorimetricGroup + ".DensityFilterMode");
inline const std::string& DensityFilterModeBlack = Detail::Word("Black");
inline const std::string& DensityFilterModeCyan = Detail::Word("Cyan");
inline const std::string& DensityFilterModeMagenta = Detail::Word("Magenta");
inline const std::string& DensityFilterModeYellow = Detail::Word("Yellow");
inline const std::string& DensityFilterModeMax = Detail::Word("Max");
inline const std::string& DensityFilterModeAuto = Detail::Word("Auto");
inline const std::string* const DensityFilterModeValues
    = Detail::List({DensityFilterModeBlack, DensityFilterModeCyan, DensityFilterModeMagenta,
        DensityFilterModeYellow, DensityFilterModeMax, DensityFilterModeAuto, UndefinedValue});

// Optical filter in the light path. "LastSelectable" is named but not offered, and the list
// offers "UVCut" before "D65".
inline const std::string& PhysicalFilterKey = Detail::Word(PhysicalGroup + ".Filter");
inline const std::string& PhysicalFilterNo = Detail::Word("No");
inline const std::string& PhysicalFilterPolarizer = Detail::Word("Polarizer");
inline const std::string& PhysicalFilterD65 = Detail::Word("D65");
inline const std::string& PhysicalFilterUVCut = Detail::Word("UVCut");
inline const std::string& PhysicalFilterLastSelectable = Detail::Word("LastSelectable");
inline const std::string& PhysicalFilterCustom = Detail::Word("Custom");
inline const std::string& PhysicalFilterCalibrationCheck = Detail::Word("CalibrationCheck");
inline const std::string& PhysicalFilterND0 = Detail::Word("ND0");
inline const std::string* const PhysicalFilterValues
    = Detail::List({PhysicalFilterNo, PhysicalFilterPolarizer, PhysicalFilterUVCut, PhysicalFilterD65,
        PhysicalFilterCustom, PhysicalFilterCalibrationCheck, PhysicalFilterND0, UndefinedValue});

// The spectral grid: 36 values from 380 to 730 nm. The wavelengths carry their unit as text.
inline const std::string& NumberOfDataPointsSpectrumKey
    = Detail::Word(PhysicalGroup + ".NumberOfDataPointsSpectrum");
inline const std::string& NumberOfDataPointsSpectrumValue = Detail::Word("36");
inline const std::string* const NumberOfDataPointsSpectrumValues
    = Detail::List({NumberOfDataPointsSpectrumValue, UndefinedValue});

inline const std::string& WavelengthSpectrumMaxKey = Detail::Word(PhysicalGroup + ".WavelengthSpectrumMax");
inline const std::string& WavelengthSpectrumMaxValue = Detail::Word("730nm");
inline const std::string* const WavelengthSpectrumMaxValues
    = Detail::List({WavelengthSpectrumMaxValue, UndefinedValue});

inline const std::string& WavelengthSpectrumMinKey = Detail::Word(PhysicalGroup + ".WavelengthSpectrumMin");
inline const std::string& WavelengthSpectrumMinValue = Detail::Word("380nm");
inline const std::string* const WavelengthSpectrumMinValues
    = Detail::List({WavelengthSpectrumMinValue, UndefinedValue});

// Kind of spectrum.
inline const std::string& SpectrumTypeKey = Detail::Word(PhysicalGroup + ".SpectrumType");
inline const std::string& SpectrumTypeRemission = Detail::Word("Remission");
inline const std::string& SpectrumTypeEmission = Detail::Word("Emission");
inline const std::string& SpectrumTypeTransmission = Detail::Word("Transmission");
inline const std::string& SpectrumTypeAmbientLight = Detail::Word("AmbientLight");
inline const std::string& SpectrumTypeFlash = Detail::Word("Flash");
inline const std::string* const SpectrumTypeValues
    = Detail::List({SpectrumTypeRemission, SpectrumTypeEmission, SpectrumTypeTransmission,
        SpectrumTypeAmbientLight, SpectrumTypeFlash, UndefinedValue});

// Colour space of a colour vector.
inline const std::string& ColorSpaceKey = Detail::Word(ColorSpaceDescriptionGroup + ".Type");
inline const std::string& ColorSpaceCIELab = Detail::Word("CIELab");
inline const std::string& ColorSpaceCIELCh = Detail::Word("CIELCh");
inline const std::string& ColorSpaceCIELuv = Detail::Word("CIELuv");
inline const std::string& ColorSpaceCIELChuv = Detail::Word("CIELChuv");
inline const std::string& ColorSpaceCIEuvY1960 = Detail::Word("CIEuvY1960");
inline const std::string& ColorSpaceCIEuvY1976 = Detail::Word("CIEuvY1976");
inline const std::string& ColorSpaceCIEXYZ = Detail::Word("CIEXYZ");
inline const std::string& ColorSpaceCIExyY = Detail::Word("CIExyY");
inline const std::string& ColorSpaceHunterLab = Detail::Word("HunterLab");
inline const std::string& ColorSpaceRxRyRz = Detail::Word("RxRyRz");
inline const std::string& ColorSpaceLABkv = Detail::Word("LABkv");
inline const std::string& ColorSpaceLCHkv = Detail::Word("LCHkv");
inline const std::string& ColorSpaceRGB = Detail::Word("RGB");
inline const std::string& ColorSpaceCMYK = Detail::Word("CMYK");
inline const std::string* const ColorSpaceValues
    = Detail::List({ColorSpaceCIELab, ColorSpaceCIELCh, ColorSpaceCIELuv, ColorSpaceCIELChuv,
        ColorSpaceCIEuvY1960, ColorSpaceCIEuvY1976, ColorSpaceCIEXYZ, ColorSpaceCIExyY, ColorSpaceHunterLab,
        ColorSpaceRxRyRz, ColorSpaceLABkv, ColorSpaceLCHkv, ColorSpaceRGB, ColorSpaceCMYK, UndefinedValue});

// Absolute vector or difference vector.
inline const std::string& AbsoluteOrDeltaVectorKey
    = Detail::Word(ColorSpaceDescriptionGroup + ".AbsoluteOrDeltaVector");
inline const std::string& AbsoluteVectorValue = Detail::Word("AbsoluteVector");
inline const std::string& DeltaVectorValue = Detail::Word("DeltaVector");
inline const std::string* const AbsoluteOrDeltaVectorValues
    = Detail::List({AbsoluteVectorValue, DeltaVectorValue, UndefinedValue});

// Component labels of each colour space, under the key "ColorSpaceDescription." + the space:
// the components of an absolute vector, then those of a difference vector (four each for CMYK).
inline const std::string* const CIELabLabels
    = Detail::List({"L*", "a*", "b*", "delta L*", "delta a*", "delta b*", UndefinedValue});
inline const std::string* const CIELChLabels
    = Detail::List({"L*", "C*", "h*", "delta L*", "delta C*", "delta H*", UndefinedValue});
inline const std::string* const CIELuvLabels
    = Detail::List({"L", "u*", "v*", "delta L", "delta u*", "delta v*", UndefinedValue});
inline const std::string* const CIELChuvLabels
    = Detail::List({"L", "C", "h", "delta L", "delta C", "delta H", UndefinedValue});
inline const std::string* const CIEuvY1960Labels = Detail::List(
    {"u' 1960", "v' 1960", "Y 1960", "delta u' 1960", "delta v' 1960", "delta L 1960", UndefinedValue});
inline const std::string* const CIEuvY1976Labels = Detail::List(
    {"u' 1976", "v' 1976", "Y 1976", "delta u' 1976", "delta v' 1976", "delta L 1976", UndefinedValue});
inline const std::string* const CIEXYZLabels
    = Detail::List({"X", "Y", "Z", "delta X", "delta Y", "delta Z", UndefinedValue});
inline const std::string* const CIExyYLabels
    = Detail::List({"x", "y", "Y", "delta x", "delta y", "delta Y", UndefinedValue});
inline const std::string* const HunterLabLabels
    = Detail::List({"L(l)", "a(l)", "b(l)", "delta L(l)", "delta a(l)", "delta b(l)", UndefinedValue});
inline const std::string* const RxRyRzLabels
    = Detail::List({"Rx", "Ry", "Rz", "delta Rx", "delta Ry", "delta Rz", UndefinedValue});
inline const std::string* const LABkvLabels
    = Detail::List({"L(kv)", "a(kv)", "b(kv)", "delta L(kv)", "delta a(kv)", "delta b(kv)", UndefinedValue});
inline const std::string* const LCHkvLabels
    = Detail::List({"L(kv)", "C(kv)", "h(kv)", "delta L(kv)", "delta C(kv)", "delta H(kv)", UndefinedValue});
inline const std::string* const RGBLabels
    = Detail::List({"R", "G", "B", "delta R", "delta G", "delta B", UndefinedValue});
inline const std::string* const CMYKLabels
    = Detail::List({"C", "M", "Y", "K", "delta C", "delta M", "delta Y", "delta K", UndefinedValue});

// Colour-difference formula.
inline const std::string& DeltaEFormulaKey = Detail::Word(ColorSpaceDescriptionGroup + ".DeltaEFormula");
inline const std::string& DeltaEFormulaCIELab = Detail::Word("CIELab");
inline const std::string& DeltaEFormulaCIELuv = Detail::Word("CIELuv");
inline const std::string& DeltaEFormulaLABkv = Detail::Word("LABkv");
inline const std::string& DeltaEFormulaFMCII = Detail::Word("FMCII");
inline const std::string& DeltaEFormulaCMC = Detail::Word("CMC");
inline const std::string& DeltaEFormula94 = Detail::Word("94");
inline const std::string& DeltaEFormula2000 = Detail::Word("2000");
inline const std::string* const DeltaEFormulaValues
    = Detail::List({DeltaEFormulaCIELab, DeltaEFormulaCIELuv, DeltaEFormulaLABkv, DeltaEFormulaFMCII,
        DeltaEFormulaCMC, DeltaEFormula94, DeltaEFormula2000, UndefinedValue});

} // namespace Ostrel::Varlum::Vocabulary
