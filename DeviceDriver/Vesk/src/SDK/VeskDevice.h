// The one connected instrument as the C interface sees it: it owns the measurement handlers, one per
// measurement mode, and selects the active one through the option "MeasurementMode"; it calibrates
// and measures through that handler, drives the indicator LED around both and fails them when the
// sensor head was turned meanwhile; it keeps the spectra of the last measurement and hands them out
// as spectra, colour values and densities; and it routes the options that reach it to the active
// handler's property set or to its own.
//
// Threads: everything runs inside an exported function, one call at a time (the call gate), except
// SetButtonPressed and SetSensorRotated, which the device manager calls from the instrument's event
// thread at any time. The device takes no lock of its own; instrument commands are serialised by
// the low-level interface.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DeviceDriver/Vesk/src/HighLevel/MeasurementHandler.h"
#include "DeviceDriver/Vesk/src/LowLevel/LowLevelInterface.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"
#include "Varlum/HvMeasureConditions.h"
#include "Varlum/HvSpectrum.h"
#include "zenta/Zenta.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

class VeskDevice {
public:
    using Properties = Utilities::Configuration::Properties;
    using LowLevelInterface_ptr = std::shared_ptr<LowLevel::LowLevelInterface>;

    enum MeasureMode : int32_t {
        MeasurementModeUndefined = -1,
        SingleReflectance = 0,
        ScanningReflectance = 1,
        SingleEmission = 2,
        SingleAmbientLight = 3
    };

    /// Makes the handler of one mode (the two reflectance modes ask once between them) as a child of
    /// the given property set. A failure or an empty pointer leaves that mode without a handler.
    using HandlerFactory = std::function<HighLevel::MeasurementHandler_ptr(
        MeasureMode xMode, const LowLevelInterface_ptr& xLowLevel, Properties* xParent)>;
    /// The handlers of the measurement engine.
    static HandlerFactory MeasurementEngineHandlers();

    /// Prepares the instrument (calibration data from flash, chip id, firmware parameters), shows the
    /// LED pattern of "IndicatorLEDOpen" and creates the handlers; the mode starts undefined. Fails
    /// with the instrument's errors (0x108x, 0x118x, 0x1201, ...), and then no device exists.
    explicit VeskDevice(LowLevelInterface_ptr xLowLevel);
    /// The same with handlers of the caller's making.
    VeskDevice(LowLevelInterface_ptr xLowLevel, const HandlerFactory& xHandlers);
    /// Switches the LED off; an instrument that is gone is released quietly.
    ~VeskDevice();
    VeskDevice(const VeskDevice&) = delete;
    VeskDevice& operator=(const VeskDevice&) = delete;

    /// The mode of a name text, compared exactly; 0x3006 "Unknown measurement mode: <text>" otherwise.
    static MeasureMode TranslateMeasureMode(const std::string& xName);
    /// The name text of a mode; 0x3006 for a value outside -1 to 3.
    static std::string TranslateMeasureMode(MeasureMode xMode);

    /// The handler of the current mode. Without xMustExist an empty pointer when there is none; with
    /// it 0x3001 "No measure mode set" for the undefined mode, and 0x3006 for a mode whose handler
    /// could not be made.
    HighLevel::MeasurementHandler_ptr GetMeasurementHandler(bool xMustExist) const;

    /// Selects the mode named xName: only its handler's sets stay switched on, the stored results go,
    /// and the global "Colorimetric.Illumination" becomes "Emission" in the non-reflectance modes
    /// (its value saved in "ReflectanceIlluminationKeyBackup") and the saved value in every other.
    /// A text that names no mode fails with 0x3006 and changes nothing. A later failure leaves the
    /// mode undefined.
    void SetMeasurementMode(const std::string& xName);

    /// Calibrates in the current mode. Fails with 0x3001 without a mode, with the handler's errors,
    /// and with 0x300c when the sensor head was turned meanwhile; after a failure the handler is not
    /// calibrated and the LED shows "IndicatorLEDOpen".
    ZENTA_ResultType Calibrate();
    /// Measures in the current mode and stores the spectra. Fails with 0x3001, the handler's errors
    /// (no results then), or 0x300c when the head was turned meanwhile (the results stay).
    ZENTA_ResultType TriggerMeasurement();

    /// An option's value as text, from the active handler's set or the device's own, each searching
    /// its group and the global set: 0x10002 for a key found nowhere, 0x3005 for NULL.
    std::string GetOption(const char* xKey) const;
    /// Sets an option from text: "MeasurementMode" selects the mode, "Say" blinks the text on the LED,
    /// every other key is written where the lookup finds it. 0x3005 for NULL; the property store's
    /// errors pass through.
    ZENTA_ResultType SetOption(const char* xKey, const char* xValue);

    /// The flags of the instrument's events; any thread.
    void SetButtonPressed();
    void SetSensorRotated();

    /// The text dump of every property set.
    static std::string GetPropertiesDump();

    /// The number of stored results; 0x3002 "No measurement done" when there are none.
    int32_t GetNumberOfAvailableSamples() const;

    // The result getters write nothing when they fail: 0x3005 for a NULL output, 0x3003 for an index
    // outside the results, 0x3004 for a paper-relative density without a substrate; the colour
    // library's errors pass through.

    /// The 36 values of result xIndex, 380 to 730 nm.
    ZENTA_ResultType GetSpectrum(float* xSpectrum, int32_t xIndex) const;
    /// Components 0 to 2 of result xIndex in the colour space "ColorSpaceDescription.Type".
    ZENTA_ResultType GetTriStimulus(float* xTristimulus, int32_t xIndex) const;
    /// The density of result xIndex in the channel "Colorimetric.DensityFilterMode".
    ZENTA_ResultType GetDensity(float* xDensity, int32_t xIndex) const;
    /// The cyan, magenta, yellow and black densities of result xIndex, each written as soon as it is
    /// known, and, unless xAutoDensityIndex is NULL, the position among them of the automatic channel
    /// (-1 for none).
    ZENTA_ResultType GetDensities(float* xDensities, int32_t* xAutoDensityIndex, int32_t xIndex) const;
    /// Stores the 36 values as the process-wide paper white; 0x3005 for NULL.
    ZENTA_ResultType SetSubstrate(const float* xSpectrum);

    /// ZENTA_BUTTON_PRESSED or ZENTA_BUTTON_NOT_PRESSED; with "UseAdvancedButtonPressMode" other than
    /// "no", also ZENTA_BUTTON_WAS_PRESSED, asking the instrument. Forgets the press it reports; a
    /// failed query forgets nothing.
    ZENTA_ResultType ButtonPressed();
    /// ZENTA_POSITION_... of the head as the instrument reports it; "Projector" and anything unknown
    /// give ZENTA_POSITION_PROJECTOR.
    ZENTA_ResultType GetSensorPosition();

    /// The conditions of the colour and density getters, built afresh from the global options.
    static Varlum::HvMeasureConditions GetMeasureConditions();

    /// Hands xLineSize patches of 3 (Lab, RGB) or 4 (CMYK) floats to the chart correlation of the
    /// current handler. Fails with 0x3001, 0x2089 where no correlation is reachable, 0x2122 for a size
    /// outside 0 to "ChartCorrelationMaxPatches" or a NULL line, 0x2123 for an unknown
    /// "ReferenceChartColorSpace", and with the correlation's own errors; the line set before stays.
    ZENTA_ResultType SetReferenceChartLine(const float* xReferenceChartLine, int32_t xLineSize);

    /// Blinks xText in Morse code on the LED; returns when done. An LED failure ends it at once.
    void Say(const std::string& xText);

private:
    void AddMeasureMode(MeasureMode xMode, const HandlerFactory& xHandlers);
    /// Shows the LED pattern that option xKey holds.
    void SetLedToOption(const char* xKey);
    /// The result at xIndex, after the checks shared by the getters.
    const Varlum::HvSpectrum& CheckedResult(
        const void* xOutput, const char* xOutputName, int32_t xIndex) const;
    static void CheckSubstrate();

    LowLevelInterface_ptr mLowLevel;
    Properties mProperties;
    std::map<MeasureMode, HighLevel::MeasurementHandler_ptr> mHandlers;
    bool mScanning = false;
    std::vector<Varlum::HvSpectrum> mResults;
    std::atomic<bool> mButtonPressed {false};
    std::atomic<bool> mSensorRotated {false};

    /// A paper white was stored; process-wide, never cleared.
    static bool smSubstrateSet;
};

using VeskDevice_ptr = std::shared_ptr<VeskDevice>;

} // namespace Ostrel::DeviceDriver::Vesk::SDK
