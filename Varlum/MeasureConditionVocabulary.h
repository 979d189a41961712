// The words in which the whole system speaks of measure conditions: condition keys, the named
// values of each key, the list of values each key allows and the component labels of each colour
// space.
//
// Every entry is an immutable string, built before any object that the library builds at load
// time (inline variables are initialised before the static objects of any file that includes
// this header) and destroyed after them. Any thread may read them without a lock.
//
// A list ends with "Undefined": its values are the elements before the first "Undefined", so no
// length is kept apart from the list. Readers compare texts byte for byte, never the identity of
// a constant.
#pragma once

#include <string>

namespace Ostrel::Varlum::Vocabulary {

// Sentinel and group words.
inline const std::string UndefinedValue = "Undefined";
inline const std::string PhysicalGroup = "Physical";
inline const std::string ColorimetricGroup = "Colorimetric";
inline const std::string ColorSpaceDescriptionGroup = "ColorSpaceDescription";

// Illuminant.
inline const std::string IlluminationKey = ColorimetricGroup + ".Illumination";
inline const std::string IlluminationA = "A";
inline const std::string IlluminationB = "B";
inline const std::string IlluminationC = "C";
inline const std::string IlluminationD50 = "D50";
inline const std::string IlluminationD55 = "D55";
inline const std::string IlluminationD65 = "D65";
inline const std::string IlluminationD75 = "D75";
inline const std::string IlluminationDxx = "Dxx";
inline const std::string IlluminationF = "F";
inline const std::string IlluminationUserdefined = "Userdefined";
inline const std::string IlluminationEmission = "Emission";
inline const std::string IlluminationValues[] = {IlluminationA, IlluminationB, IlluminationC, IlluminationD50,
    IlluminationD55, IlluminationD65, IlluminationD75, IlluminationDxx, IlluminationF,
    IlluminationUserdefined, IlluminationEmission, UndefinedValue};

// CIE standard observer.
inline const std::string ObserverKey = ColorimetricGroup + ".Observer";
inline const std::string ObserverTwoDegree = "TwoDegree";
inline const std::string ObserverTenDegree = "TenDegree";
inline const std::string ObserverValues[] = {ObserverTwoDegree, ObserverTenDegree, UndefinedValue};

// Absolute values, or values relative to the paper white.
inline const std::string WhiteBaseKey = ColorimetricGroup + ".WhiteBase";
inline const std::string WhiteBaseAbsolute = "Absolute";
inline const std::string WhiteBasePaper = "Paper";
inline const std::string WhiteBaseAutomatic = "Automatic";
inline const std::string WhiteBaseValues[]
    = {WhiteBaseAbsolute, WhiteBasePaper, WhiteBaseAutomatic, UndefinedValue};

// Density standard. "ANSIE" and "ANSII" are named but not offered as allowed values.
inline const std::string DensityStandardKey = ColorimetricGroup + ".DensityStandard";
inline const std::string DensityStandardDIN = "DIN";
inline const std::string DensityStandardDINNB = "DINNB";
inline const std::string DensityStandardANSIA = "ANSIA";
inline const std::string DensityStandardANSIE = "ANSIE";
inline const std::string DensityStandardANSII = "ANSII";
inline const std::string DensityStandardANSIT = "ANSIT";
inline const std::string DensityStandardSPI = "SPI";
inline const std::string DensityStandardUser = "User";
inline const std::string DensityStandardValues[] = {DensityStandardDIN, DensityStandardDINNB,
    DensityStandardANSIA, DensityStandardANSIT, DensityStandardSPI, DensityStandardUser, UndefinedValue};

// Density channel, or the rule that picks it.
inline const std::string DensityFilterModeKey = ColorimetricGroup + ".DensityFilterMode";
inline const std::string DensityFilterModeBlack = "Black";
inline const std::string DensityFilterModeCyan = "Cyan";
inline const std::string DensityFilterModeMagenta = "Magenta";
inline const std::string DensityFilterModeYellow = "Yellow";
inline const std::string DensityFilterModeMax = "Max";
inline const std::string DensityFilterModeAuto = "Auto";
inline const std::string DensityFilterModeValues[]
    = {DensityFilterModeBlack, DensityFilterModeCyan, DensityFilterModeMagenta, DensityFilterModeYellow,
        DensityFilterModeMax, DensityFilterModeAuto, UndefinedValue};

// Optical filter in the light path. "LastSelectable" is named but not offered, and the list
// offers "UVCut" before "D65".
inline const std::string PhysicalFilterKey = PhysicalGroup + ".Filter";
inline const std::string PhysicalFilterNo = "No";
inline const std::string PhysicalFilterPolarizer = "Polarizer";
inline const std::string PhysicalFilterD65 = "D65";
inline const std::string PhysicalFilterUVCut = "UVCut";
inline const std::string PhysicalFilterLastSelectable = "LastSelectable";
inline const std::string PhysicalFilterCustom = "Custom";
inline const std::string PhysicalFilterCalibrationCheck = "CalibrationCheck";
inline const std::string PhysicalFilterND0 = "ND0";
inline const std::string PhysicalFilterValues[]
    = {PhysicalFilterNo, PhysicalFilterPolarizer, PhysicalFilterUVCut, PhysicalFilterD65,
        PhysicalFilterCustom, PhysicalFilterCalibrationCheck, PhysicalFilterND0, UndefinedValue};

// The spectral grid: 36 values from 380 to 730 nm. The wavelengths carry their unit as text.
inline const std::string NumberOfDataPointsSpectrumKey = PhysicalGroup + ".NumberOfDataPointsSpectrum";
inline const std::string NumberOfDataPointsSpectrumValue = "36";
inline const std::string NumberOfDataPointsSpectrumValues[]
    = {NumberOfDataPointsSpectrumValue, UndefinedValue};

inline const std::string WavelengthSpectrumMaxKey = PhysicalGroup + ".WavelengthSpectrumMax";
inline const std::string WavelengthSpectrumMaxValue = "730nm";
inline const std::string WavelengthSpectrumMaxValues[] = {WavelengthSpectrumMaxValue, UndefinedValue};

inline const std::string WavelengthSpectrumMinKey = PhysicalGroup + ".WavelengthSpectrumMin";
inline const std::string WavelengthSpectrumMinValue = "380nm";
inline const std::string WavelengthSpectrumMinValues[] = {WavelengthSpectrumMinValue, UndefinedValue};

// Kind of spectrum.
inline const std::string SpectrumTypeKey = PhysicalGroup + ".SpectrumType";
inline const std::string SpectrumTypeRemission = "Remission";
inline const std::string SpectrumTypeEmission = "Emission";
inline const std::string SpectrumTypeTransmission = "Transmission";
inline const std::string SpectrumTypeAmbientLight = "AmbientLight";
inline const std::string SpectrumTypeFlash = "Flash";
inline const std::string SpectrumTypeValues[] = {SpectrumTypeRemission, SpectrumTypeEmission,
    SpectrumTypeTransmission, SpectrumTypeAmbientLight, SpectrumTypeFlash, UndefinedValue};

// Colour space of a colour vector.
inline const std::string ColorSpaceKey = ColorSpaceDescriptionGroup + ".Type";
inline const std::string ColorSpaceCIELab = "CIELab";
inline const std::string ColorSpaceCIELCh = "CIELCh";
inline const std::string ColorSpaceCIELuv = "CIELuv";
inline const std::string ColorSpaceCIELChuv = "CIELChuv";
inline const std::string ColorSpaceCIEuvY1960 = "CIEuvY1960";
inline const std::string ColorSpaceCIEuvY1976 = "CIEuvY1976";
inline const std::string ColorSpaceCIEXYZ = "CIEXYZ";
inline const std::string ColorSpaceCIExyY = "CIExyY";
inline const std::string ColorSpaceHunterLab = "HunterLab";
inline const std::string ColorSpaceRxRyRz = "RxRyRz";
inline const std::string ColorSpaceLABkv = "LABkv";
inline const std::string ColorSpaceLCHkv = "LCHkv";
inline const std::string ColorSpaceRGB = "RGB";
inline const std::string ColorSpaceCMYK = "CMYK";
inline const std::string ColorSpaceValues[]
    = {ColorSpaceCIELab, ColorSpaceCIELCh, ColorSpaceCIELuv, ColorSpaceCIELChuv, ColorSpaceCIEuvY1960,
        ColorSpaceCIEuvY1976, ColorSpaceCIEXYZ, ColorSpaceCIExyY, ColorSpaceHunterLab, ColorSpaceRxRyRz,
        ColorSpaceLABkv, ColorSpaceLCHkv, ColorSpaceRGB, ColorSpaceCMYK, UndefinedValue};

// Absolute vector or difference vector.
inline const std::string AbsoluteOrDeltaVectorKey = ColorSpaceDescriptionGroup + ".AbsoluteOrDeltaVector";
inline const std::string AbsoluteVectorValue = "AbsoluteVector";
inline const std::string DeltaVectorValue = "DeltaVector";
inline const std::string AbsoluteOrDeltaVectorValues[]
    = {AbsoluteVectorValue, DeltaVectorValue, UndefinedValue};

// Component labels of each colour space, under the key "ColorSpaceDescription." + the space:
// the components of an absolute vector, then those of a difference vector (four each for CMYK).
inline const std::string CIELabLabels[]
    = {"L*", "a*", "b*", "delta L*", "delta a*", "delta b*", UndefinedValue};
inline const std::string CIELChLabels[]
    = {"L*", "C*", "h*", "delta L*", "delta C*", "delta H*", UndefinedValue};
inline const std::string CIELuvLabels[]
    = {"L", "u*", "v*", "delta L", "delta u*", "delta v*", UndefinedValue};
inline const std::string CIELChuvLabels[] = {"L", "C", "h", "delta L", "delta C", "delta H", UndefinedValue};
inline const std::string CIEuvY1960Labels[]
    = {"u' 1960", "v' 1960", "Y 1960", "delta u' 1960", "delta v' 1960", "delta L 1960", UndefinedValue};
inline const std::string CIEuvY1976Labels[]
    = {"u' 1976", "v' 1976", "Y 1976", "delta u' 1976", "delta v' 1976", "delta L 1976", UndefinedValue};
inline const std::string CIEXYZLabels[] = {"X", "Y", "Z", "delta X", "delta Y", "delta Z", UndefinedValue};
inline const std::string CIExyYLabels[] = {"x", "y", "Y", "delta x", "delta y", "delta Y", UndefinedValue};
inline const std::string HunterLabLabels[]
    = {"L(l)", "a(l)", "b(l)", "delta L(l)", "delta a(l)", "delta b(l)", UndefinedValue};
inline const std::string RxRyRzLabels[]
    = {"Rx", "Ry", "Rz", "delta Rx", "delta Ry", "delta Rz", UndefinedValue};
inline const std::string LABkvLabels[]
    = {"L(kv)", "a(kv)", "b(kv)", "delta L(kv)", "delta a(kv)", "delta b(kv)", UndefinedValue};
inline const std::string LCHkvLabels[]
    = {"L(kv)", "C(kv)", "h(kv)", "delta L(kv)", "delta C(kv)", "delta H(kv)", UndefinedValue};
inline const std::string RGBLabels[] = {"R", "G", "B", "delta R", "delta G", "delta B", UndefinedValue};
inline const std::string CMYKLabels[]
    = {"C", "M", "Y", "K", "delta C", "delta M", "delta Y", "delta K", UndefinedValue};

// Colour-difference formula.
inline const std::string DeltaEFormulaKey = ColorSpaceDescriptionGroup + ".DeltaEFormula";
inline const std::string DeltaEFormulaCIELab = "CIELab";
inline const std::string DeltaEFormulaCIELuv = "CIELuv";
inline const std::string DeltaEFormulaLABkv = "LABkv";
inline const std::string DeltaEFormulaFMCII = "FMCII";
inline const std::string DeltaEFormulaCMC = "CMC";
inline const std::string DeltaEFormula94 = "94";
inline const std::string DeltaEFormula2000 = "2000";
inline const std::string DeltaEFormulaValues[]
    = {DeltaEFormulaCIELab, DeltaEFormulaCIELuv, DeltaEFormulaLABkv, DeltaEFormulaFMCII, DeltaEFormulaCMC,
        DeltaEFormula94, DeltaEFormula2000, UndefinedValue};

} // namespace Ostrel::Varlum::Vocabulary
