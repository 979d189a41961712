// Turns the raw records of an emission or ambient-light measurement into spectra of the light
// itself. At calibration it models each pixel's dark signal as a straight line over the integration
// time, from dark records taken at two times; at each measurement it subtracts that model and the
// drift of the dark pixels since calibration, linearises, maps the pixels onto 36 bands with the
// emission matrix, corrects stray light, multiplies by the named reference and scales to one second
// (1000 ms) of integration.
//
// Not synchronised: used by the one thread that runs its handler's calibration or measurement.
#pragma once

#include "DeviceDriver/Vesk/src/HighLevel/Calculator.h"

#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

class CalculatorNonReflectance : public Calculator {
public:
    /// Builds the base with xParent, then the own node "CalculatorNonReflectance" in the same group.
    /// Errors of the base pass through.
    explicit CalculatorNonReflectance(Properties* xParent);

    /// Switches the own node on or off for every lookup; the "Calculator" node stays on.
    void SetActive(bool xActive);

    /// The dark model from the mean of xDark1 taken at xTime1 ms and of xDark2 at xTime2 ms, and the
    /// dark-pixel level measured with them. Throws 0x2001 for null or empty records (1 before 2, null
    /// before empty) and 0x2004 for a time not above 0 (NaN included), and for two equal times
    /// unless "CalibrateAmbientOnRobot" is exactly "yes"; equal times then give slopes of 0 and the
    /// mean of xDark2 as the model. A failure leaves the previous model and level.
    void SetDarkSamples(const RawSamples_ptr& xDark1, double xTime1, const RawSamples_ptr& xDark2,
        double xTime2, double xDarkPixelLevel);

    /// Keeps xRecords (shared, not copied), their integration time in ms and the dark-pixel level
    /// measured just before them. Throws 0x2002 for null or empty records and 0x2004 for a time not
    /// above 0 (NaN included); a failure changes nothing.
    void SetBrightSamples(RawSamples_ptr xRecords, double xTime, double xDarkPixelLevel);

    /// The modelled dark signal at the bright integration time: pixel k = time * slope[k] +
    /// offset[k]. Throws 0x2001 before any successful SetDarkSamples.
    RawVector GetDarkModel() const;

    /// One spectrum per bright record, in record order, scaled by the reference spectrum xReferenceKey
    /// ("EmissionReference", "WindowReference" or "AmbientReference"). Reads "EmissionMatrix",
    /// "StrayLightMatrix" and the reference anew on each call; the property store's errors pass
    /// through before anything is published, a reference of fewer than 36 values or a matrix of
    /// another shape throws 0x2003. Throws 0x2002 before any successful SetBrightSamples and 0x2001
    /// before any successful SetDarkSamples. With "GetRawValuesAsProperties" "yes", publishes
    /// "DarkRawSamples" (the dark model), "BrightRawSamples", "DarkPixelValueDark" and
    /// "DarkPixelValueBright" first.
    std::vector<Varlum::HvSpectrum> GetSpectras(const std::string& xReferenceKey);

private:
    Properties mOwnNode;
    std::vector<double> mDarkOffsets;
    std::vector<double> mDarkSlopes;
    double mDarkPixelLevelDark = 0.0;
    RawSamples_ptr mBrightSamples;
    double mDarkPixelLevelBright = 0.0;
    double mBrightIntegrationTime = 0.0;
};

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
