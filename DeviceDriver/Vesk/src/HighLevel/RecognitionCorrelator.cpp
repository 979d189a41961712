/*
 * Matches measured patches to a stored reference line and hands back the measured spectra in
 * reference order. Execute checks the patch count, builds one strip from the spectra and one from
 * the stored line, lets a single StripAligner try both scan directions, and copies the spectra
 * that the winning indexes point to. The line arrives earlier and separately: its property setter
 * converts it to CIELAB by the colour space set at that moment and keeps it in a second property,
 * which Execute reads. A failure in one direction is absorbed, and only the failure of both is
 * thrown.
 */
#include "DeviceDriver/Vesk/src/HighLevel/RecognitionCorrelator.h"

#include "DeviceDriver/Vesk/src/HighLevel/RecognitionError.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"
#include "Varlum/HvColorVector.h"
#include "Varlum/MeasureConditionVocabulary.h"
#include "Varlum/VarlumService.h"

#include <cmath>
#include <utility>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

using Correlation::IndexStrip;
using Correlation::Strip;
using Correlation::StripAligner;
using Varlum::HvColorVector;
using Varlum::HvMeasureConditions;
using Varlum::HvSpectrum;
using Varlum::VarlumService;
namespace V = Varlum::Vocabulary;

namespace {

const char* const kName = "RecognitionCorrelation";

// The first key has no value of its own: reading and writing it runs the callbacks set in the
// constructor. The second key holds the converted line.
const char* const kReferenceLineKey = "ChartCorrelationReferenceLine";
const char* const kStoredLineKey = "ChartCorrelationReferenceLineInt";
const char* const kColorSpaceKey = "ReferenceChartColorSpace";
const char* const kMaxPatchesKey = "ChartCorrelationMaxPatches";
const char* const kWeightKey = "ChartCorrelationWeight";
const char* const kThresholdKey = "ChartCorrelationDEThreshold";
const char* const kRecognizedKey = "RecognitionNrRecognized";

const char* const kLab = "ReferenceChartLab";
const char* const kRgb = "ReferenceChartRGB";
const char* const kCmyk = "ReferenceChartCMYK";

constexpr uint16_t kDefaultMaxPatches = 100;
// Each patch of length difference costs as much as this CIELAB difference.
constexpr double kDefaultWeight = 160.0;
// Neighbours closer than this are taken for one patch cut in two.
constexpr double kDefaultThreshold = 4.0;
// Negative, so that it differs from the 0 that Execute records for an empty input.
constexpr int32_t kNotRecognizedYet = -1;
constexpr size_t kMinimalPatches = 3;

constexpr size_t kLabValues = 3;
constexpr size_t kRgbValues = 3;
constexpr size_t kCmykValues = 4;

// The conditions of the line's colour values: those of the correlation, in colour space xType.
HvMeasureConditions LineConditions(const std::string& xType)
{
    HvMeasureConditions conditions = Correlation::CielabConditions();
    conditions.SetMeasureCondition(V::ColorSpaceKey, xType);
    return conditions;
}

// The index counts from 0, so the first patch of a line is named "patch 0" in the messages.
std::string PatchText(size_t xIndex)
{
    return std::to_string(xIndex);
}

[[noreturn]] void ThrowInvalidSize(size_t xIndex, const std::string& xLocation)
{
    throw VeskException(RecognitionError::InvalidReference,
        "Invalid reference data size for patch " + PatchText(xIndex), xLocation);
}

// A value that is not finite would make every score of its patch not a number, and such a patch
// would take part in no comparison at all.
void CheckFinite(
    const std::vector<float>& xValues, size_t xCount, size_t xIndex, const std::string& xLocation)
{
    // Stops at the shorter of the two lengths, so a patch with too few values passes here. Callers
    // that need a certain size check it separately.
    for (size_t i = 0; i < xCount && i < xValues.size(); ++i) {
        if (!std::isfinite(xValues[i]))
            throw VeskException(RecognitionError::InvalidReference,
                "Invalid reference data value for patch " + PatchText(xIndex), xLocation);
    }
}

} // namespace

RecognitionCorrelator::RecognitionCorrelator(Properties* xParent)
    : Recognition(xParent)
{
    Properties& node = *GetProperties();
    // Both callbacks hold a bare pointer to this object, which is why the destructor has to
    // replace them.
    node.AddDynamicProperty<ReferenceLineType>(
        kReferenceLineKey, [this] { return GetReferenceLineInt(); },
        [this](const ReferenceLineType& xLine) { SetReferenceLine(xLine); }, false);
    node.AddProperty<ReferenceLineType>(kStoredLineKey, ReferenceLineType(), false);
    node.AddProperty<std::string>(kColorSpaceKey, kRgb, false);
    node.AddProperty<uint16_t>(kMaxPatchesKey, kDefaultMaxPatches, false);
    node.AddProperty<double>(kWeightKey, kDefaultWeight, false);
    node.AddProperty<double>(kThresholdKey, kDefaultThreshold, false);
    node.AddProperty<int32_t>(kRecognizedKey, kNotRecognizedYet, true);
}

RecognitionCorrelator::~RecognitionCorrelator()
{
    // The set may outlive this object in the hands of a caller; its line entry must not reach back.
    GetProperties()->AddDynamicProperty<ReferenceLineType>(kReferenceLineKey, nullptr, nullptr, false);
}

std::string RecognitionCorrelator::GetName() const
{
    return kName;
}

// The patch count is checked before the reference is read, so a scan with too few patches is
// reported as such even when no line is set. xResult is touched only by the last step.
bool RecognitionCorrelator::Execute(
    const std::vector<HvSpectrum>& xInput, std::vector<HvSpectrum>& xResult, const std::vector<uint16_t>&)
{
    Properties& node = *GetProperties();
    node.AddProperty<int32_t>(kRecognizedKey, static_cast<int32_t>(xInput.size()), true);
    if (xInput.size() < kMinimalPatches)
        throw VeskException(RecognitionError::PatchCount, "Too few patches for correlation", Here());
    // The limit itself is allowed: with the default, 100 patches pass and 101 throw. A limit below
    // 3 refuses every scan, as the check above already demands 3.
    if (xInput.size() > node.GetValue<uint16_t>(kMaxPatchesKey))
        throw VeskException(RecognitionError::PatchCount, "Too many patches for correlation", Here());

    Strip strip;
    strip.reserve(xInput.size());
    for (const HvSpectrum& spectrum : xInput)
        strip.push_back(Correlation::PatchFromSpectrum(spectrum));
    const Strip reference = GetReferenceStrip();

    // The aligned strip holds indexes, not patches, and they are resolved through this same
    // aligner when the spectra are copied.
    StripAligner aligner(strip, reference);
    const IndexStrip aligned = CorrelateForwardBackward(aligner);
    CopyResultSpectra(aligner, aligned, xResult);
    return true;
}

// An empty strip is the sign of failure. It cannot be mistaken for a fit, because an empty
// reference line was refused before the aligner was built.
IndexStrip RecognitionCorrelator::CorrelateOneDirection(
    StripAligner& xAligner, const IndexStrip& xStrip) const
{
    // Each VeskException has logged its reason as it was made; only the outcome of both directions
    // reaches the caller.
    try {
        // The settings are read inside the try block, so an exception raised while reading them
        // also counts as a failed direction.
        const Properties& node = *GetProperties();
        const auto weight = node.GetValue<double>(kWeightKey);
        const auto threshold = node.GetValue<double>(kThresholdKey);
        return xAligner.CorrelateStripWithRef(xStrip, weight, threshold);
    } catch (...) {
        return IndexStrip();
    }
}

IndexStrip RecognitionCorrelator::CorrelateForwardBackward(StripAligner& xAligner) const
{
    IndexStrip forward = CorrelateOneDirection(xAligner, xAligner.ScanOrder());
    IndexStrip backward = CorrelateOneDirection(xAligner, xAligner.ReversedScanOrder());
    const size_t width = xAligner.ReferenceCount();
    // An aligned strip is usable only with exactly one entry per reference patch; any other length
    // counts as no result.
    const bool forwardFits = forward.size() == width;
    const bool backwardFits = backward.size() == width;
    if (forwardFits && backwardFits) {
        // Equal scores, and scores that cannot be compared, choose the backward result.
        const double forwardScore = xAligner.CorrelateStrips(forward, 0, 0, width);
        const double backwardScore = xAligner.CorrelateStrips(backward, 0, 0, width);
        // The score is a distance, so the lower one wins: with forward 12.5 and backward 9.0 the
        // test is false and the backward strip is returned.
        return backwardScore > forwardScore ? forward : backward;
    }
    if (forwardFits)
        return forward;
    if (backwardFits)
        return backward;
    throw VeskException(RecognitionError::CorrelationFailed,
        "Correlation failed (could not correlate " + std::to_string(width) + " with "
            + std::to_string(xAligner.PatchCount()) + " patches)",
        Here());
}

// The spectra are gathered in a local vector and swapped in at the end, so an exception while
// copying leaves the caller's vector as it was.
void RecognitionCorrelator::CopyResultSpectra(
    const StripAligner& xAligner, const IndexStrip& xAligned, std::vector<HvSpectrum>& xResult)
{
    std::vector<HvSpectrum> spectra;
    spectra.reserve(xAligned.size());
    for (const uint32_t index : xAligned)
        spectra.push_back(xAligner.Patch(index).mSpectrum);
    xResult.swap(spectra);
}

Strip RecognitionCorrelator::GetReferenceStrip() const
{
    const ReferenceLineType line = GetReferenceLineInt();
    if (line.empty())
        throw VeskException(RecognitionError::InvalidReference, "No reference data set", Here());
    Strip reference;
    reference.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        // The setter stores a Lab line without looking at its sizes, and the stored property can
        // also be written directly, so the size has to be proved here before three values are
        // read.
        if (line[i].size() != kLabValues)
            ThrowInvalidSize(i, Here());
        CheckFinite(line[i], kLabValues, i, Here());
        reference.emplace_back(line[i][0], line[i][1], line[i][2]);
    }
    return reference;
}

// The colour space is read once, during this call. Changing that property later does not convert
// the stored line again, so it has to be set before the line. An empty line in a known colour
// space replaces the stored one, and the next correlation then reports that no reference is set.
void RecognitionCorrelator::SetReferenceLine(const ReferenceLineType& xLine)
{
    Properties& node = *GetProperties();
    const auto space = node.GetValue<std::string>(kColorSpaceKey);
    ReferenceLineType converted;
    if (space == kLab) {
        for (size_t i = 0; i < xLine.size(); ++i)
            CheckFinite(xLine[i], xLine[i].size(), i, Here());
        converted = xLine;
    } else if (space == kRgb || space == kCmyk) {
        const bool rgb = space == kRgb;
        const size_t count = rgb ? kRgbValues : kCmykValues;
        const HvMeasureConditions conditions = LineConditions(rgb ? V::ColorSpaceRGB : V::ColorSpaceCMYK);
        converted.reserve(xLine.size());
        for (size_t i = 0; i < xLine.size(); ++i) {
            const std::vector<float>& patch = xLine[i];
            // Extra values are allowed and ignored: an RGB patch of five values is converted from
            // its first three, and only those three are checked for being finite.
            if (patch.size() < count)
                ThrowInvalidSize(i, Here());
            CheckFinite(patch, count, i, Here());
            HvColorVector colour(
                std::vector<float>(patch.begin(), patch.begin() + static_cast<std::ptrdiff_t>(count)),
                conditions);
            // CMYK takes two steps, first to RGB and then, on the path shared with RGB patches, to
            // CIELAB.
            if (!rgb)
                colour = VarlumService::GetVector(colour, V::ColorSpaceRGB);
            const HvColorVector lab = VarlumService::GetVector(colour, V::ColorSpaceCIELab);
            std::vector<float> triple = {lab[0], lab[1], lab[2]};
            // Finite input does not prove a finite result, so the converted triple is checked as
            // well before it can be stored.
            CheckFinite(triple, kLabValues, i, Here());
            converted.push_back(std::move(triple));
        }
    } else {
        throw VeskException(
            RecognitionError::InvalidColorSpace, "Invalid colorspace '" + space + "'", Here());
    }
    node.SetValue<ReferenceLineType>(kStoredLineKey, converted);
}

RecognitionCorrelator::ReferenceLineType RecognitionCorrelator::GetReferenceLineInt() const
{
    return GetProperties()->GetValue<ReferenceLineType>(kStoredLineKey);
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
