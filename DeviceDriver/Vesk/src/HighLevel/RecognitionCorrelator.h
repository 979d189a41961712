// Chart correlation: aligns the patches that patch recognition found in a scan with a reference
// chart line that the host supplied, and returns one measured spectrum per reference patch, in the
// order of the reference.
//
// The scan may run in either direction, and recognition may have found extra patches (a patch cut
// in two, a patch found in a gap) or missed some. So the scanned strip is edited by single
// insertions of blanks and single removals until its best sliding CIELAB match with the reference,
// plus a penalty for any difference in length, stops improving; this is done for the strip as
// scanned and with similar neighbours merged, and for both directions, and the better is kept. A
// result counts only when it has as many patches as the reference, lines up with it window by
// window, and holds no blank.
//
// Keeps no data of its own: the settings and the reference line (in CIELAB) live in its property
// set and are read when used. No lock: one thread at a time, as for the property store.
#pragma once

#include "DeviceDriver/Vesk/src/HighLevel/Correlation/CorrelationBasicElement.h"
#include "DeviceDriver/Vesk/src/HighLevel/Correlation/StripAligner.h"
#include "DeviceDriver/Vesk/src/HighLevel/Recognition.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

class RecognitionCorrelator : public Recognition {
public:
    using ReferenceLineType = std::vector<std::vector<float>>;

    /// The Recognition set with the settings at their defaults and an empty reference line.
    explicit RecognitionCorrelator(Properties* xParent);
    ~RecognitionCorrelator() override;

    /// "RecognitionCorrelation".
    std::string GetName() const override;

    /// Replaces xResult with one spectrum per reference patch, in reference order, and returns true;
    /// every failure is an exception, and leaves xResult untouched. "RecognitionNrRecognized" takes
    /// the number of input spectra first, whatever follows. Throws VeskException 0x2124 for fewer than
    /// 3 spectra or more than "ChartCorrelationMaxPatches", 0x2121 without a usable reference line,
    /// 0x2125 when neither direction aligns; colorimetry failures pass through. xPositions is not used.
    bool Execute(const std::vector<Varlum::HvSpectrum>& xInput, std::vector<Varlum::HvSpectrum>& xResult,
        const std::vector<uint16_t>& xPositions) override;

    /// Setter of "ChartCorrelationReferenceLine": converts the line from "ReferenceChartColorSpace"
    /// to CIELAB and stores it. A Lab line is stored as given (its sizes are checked when used); an
    /// RGB patch uses its first 3 values (0 to 255), a CMYK patch its first 4 (percent). Throws
    /// VeskException 0x2123 for another colour space, 0x2121 for an RGB or CMYK patch with too few
    /// values or for a value that is not finite; colorimetry failures pass through. Stores nothing
    /// unless every patch converted.
    void SetReferenceLine(const ReferenceLineType& xLine);

    /// Getter of "ChartCorrelationReferenceLine": the stored line, in CIELAB.
    ReferenceLineType GetReferenceLineInt() const;

private:
    /// The reference strip of the stored line. Throws VeskException 0x2121 for an empty line or a
    /// patch that is not three finite values.
    Correlation::Strip GetReferenceStrip() const;
    /// The better aligned strip of the two scan directions. Throws VeskException 0x2125 when neither
    /// direction gives one.
    Correlation::IndexStrip CorrelateForwardBackward(Correlation::StripAligner& xAligner) const;
    /// One direction, with the settings read now; any failure gives an empty strip.
    Correlation::IndexStrip CorrelateOneDirection(
        Correlation::StripAligner& xAligner, const Correlation::IndexStrip& xStrip) const;
    static void CopyResultSpectra(const Correlation::StripAligner& xAligner,
        const Correlation::IndexStrip& xAligned, std::vector<Varlum::HvSpectrum>& xResult);
};

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
