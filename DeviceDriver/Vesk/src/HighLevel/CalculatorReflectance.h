// Turns the raw records of a reflectance measurement into reflectance spectra. At calibration on the
// white tile it fits, per band, a straight line of the white signal over the sensor temperature; at
// each measurement it divides every record's signal by the white signal predicted for that
// record's temperature and scales by the white tile's calibrated reflectance.
//
// Signal of a record: pixel words minus the mean dark record, linearised, times the reflectance
// matrix (128 pixels to 36 bands), times the stray-light matrix. All in double precision.
//
// Not synchronised: used by the one thread that runs its handler's calibration or measurement.
#pragma once

#include "DeviceDriver/Vesk/src/HighLevel/Calculator.h"
#include "Utilities/Exceptions/Location.h"

#include <utility>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

class CalculatorReflectance : public Calculator {
public:
    /// Builds the base with xParent, then copies "ReflectanceMatrix", "StrayLightMatrix" and the
    /// first 36 values of "ReflectanceReference", found through xParent; later changes of them do
    /// not reach this object. The property store's errors pass through; a reference of fewer than 36
    /// values, or a matrix of another shape, throws 0x2003.
    explicit CalculatorReflectance(Properties* xParent);

    /// White calibration from the dark records and the lamp-on records of the white tile: per band,
    /// the least-squares line of the white signal over the temperature word. Throws 0x2001 for no
    /// dark records, 0x2002 for no bright records (null before empty, dark before bright) and 0x2005
    /// when two or more bright records all carry one temperature. A single bright record gives a
    /// slope of 0 and its own signal as the offset. A failure leaves the previous white reference
    /// and publishes nothing; on success, with "GetRawValuesAsProperties" "yes", publishes
    /// "WhiteCalibrationSlopes", "WhiteCalibrationOffsets", "DarkRawSamples" and
    /// "BrightRawSamples".
    void SetWhiteReferenceSpectras(const RawSamples_ptr& xDark, const RawSamples_ptr& xBright);

    /// One reflectance spectrum per bright record, in record order: band j is the record's signal
    /// divided by GetWhiteReferenceAt(its temperature), times the white tile's reflectance. Same
    /// input errors as SetWhiteReferenceSpectras; before any successful white calibration throws
    /// 0x2005. With "GetRawValuesAsProperties" "yes", publishes "DarkRawSamples" and
    /// "BrightRawSamples" before computing. A band whose white signal is 0 is not refused: it comes
    /// out infinite or undefined, and a line in the log says so.
    std::vector<Varlum::HvSpectrum> GetSpectras(const RawSamples_ptr& xDark, const RawSamples_ptr& xBright);

    /// The least-squares line through (xX[i], xY[i]): (slope, offset). Throws 0x2003 when the
    /// lengths differ or there are no points. Points that all share one x give the slope 0 and the
    /// mean of y as the offset.
    std::pair<double, double> LinearRegression(
        const std::vector<unsigned short>& xX, const std::vector<double>& xY) const;

    /// The predicted white signal: band j = xTemperature * slope[j] + offset[j].
    SpectrumVector GetWhiteReferenceAt(unsigned short xTemperature) const;

private:
    SpectrumVector Signal(const RawSampleDataType& xRecord, const RawVector& xMeanDark) const;
    /// The input checks of both calls, reported at xCaller, the calling operation.
    static void CheckSamples(const RawSamples_ptr& xDark, const RawSamples_ptr& xBright,
        const Ostrel::Utilities::Exceptions::SourcePointType& xCaller);

    SpectrumVector mWhiteSlopes;
    SpectrumVector mWhiteOffsets;
    CalibrationMatrix mReflectanceMatrix;
    StraylightMatrix mStraylightMatrix;
    SpectrumVector mReflectanceReference;
    bool mHasWhiteReference = false;
};

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
