#include "DeviceDriver/Vesk/src/HighLevel/Correlation/StripAligner.h"

#include "DeviceDriver/Vesk/src/HighLevel/RecognitionError.h"
#include "DeviceDriver/Vesk/src/Utilities/VeskException.h"

#include <algorithm>
#include <limits>
#include <string>

namespace Ostrel::DeviceDriver::Vesk::HighLevel::Correlation {

namespace {

// Marks in the table of differences. A colour difference is a square root: never negative.
constexpr double kSkipped = -1.0; // a pair with a blank, which no score counts
constexpr double kNotYetComputed = -2.0;

constexpr double kNoScore = std::numeric_limits<double>::max();

// The most edits one alignment applies.
constexpr int kMaximalEdits = 20;

// A segmentation window: three reference patches against the five aligned ones around them, which
// should match best at the middle one of the three offsets.
constexpr size_t kWindowReference = 3;
constexpr size_t kWindowAligned = 5;
constexpr size_t kWindowOwnOffset = 1;

const char* const kFailed = "Correlation failed (";

} // namespace

StripAligner::StripAligner(const Strip& xPatches, const Strip& xReference)
    : mPatches(xPatches)
    , mReference(xReference)
    , mBlank(MakeBlankPatch())
    , mDifferences((xPatches.size() + 1) * xReference.size(), kNotYetComputed)
{
    const size_t width = mReference.size();
    for (uint32_t p = 0; p <= BlankIndex(); ++p) {
        for (size_t r = 0; r < width; ++r) {
            if (Patch(p).IsBlank() || mReference[r].IsBlank())
                mDifferences[p * width + r] = kSkipped;
        }
    }
}

const CorrelationBasicElement& StripAligner::Patch(uint32_t xIndex) const
{
    return xIndex == BlankIndex() ? mBlank : mPatches[xIndex];
}

IndexStrip StripAligner::ScanOrder() const
{
    IndexStrip strip(mPatches.size());
    for (uint32_t i = 0; i < strip.size(); ++i)
        strip[i] = i;
    return strip;
}

IndexStrip StripAligner::ReversedScanOrder() const
{
    IndexStrip strip = ScanOrder();
    std::reverse(strip.begin(), strip.end());
    return strip;
}

double StripAligner::Difference(uint32_t xPatch, size_t xReference)
{
    // ΔE*ab of two triples is the same number in either order (each component difference only changes
    // sign), so one entry serves the pairs of both orders. A failure keeps nothing.
    const double difference = PatchDeltaE(Patch(xPatch), mReference[xReference]);
    mDifferences[xPatch * mReference.size() + xReference] = difference;
    return difference;
}

double StripAligner::Score(const uint32_t* xStrip, size_t xReferenceBegin, size_t xCount)
{
    const double* row = mDifferences.data() + xReferenceBegin;
    const size_t width = mReference.size();
    double sum = 0.0;
    size_t counted = 0;
    for (size_t j = 0; j < xCount; ++j) {
        double difference = row[xStrip[j] * width + j];
        if (difference < 0.0) {
            if (difference == kSkipped)
                continue;
            difference = Difference(xStrip[j], xReferenceBegin + j);
        }
        sum += difference;
        ++counted;
    }
    if (counted == 0)
        return 0.0;
    // The mean over the pairs counted, scaled to all of them.
    if (counted < xCount)
        return sum * static_cast<double>(xCount) / static_cast<double>(counted);
    return sum;
}

double StripAligner::CorrelateStrips(
    const IndexStrip& xStrip, size_t xStripBegin, size_t xReferenceBegin, size_t xCount)
{
    if (xStripBegin + xCount > xStrip.size() || xReferenceBegin + xCount > mReference.size())
        throw VeskException(RecognitionError::StripTooSmall, "Strip too small", Here());
    return Score(xStrip.data() + xStripBegin, xReferenceBegin, xCount);
}

StripAligner::Match StripAligner::FindBestOffset(const IndexStrip& xStrip, size_t xStripBegin,
    size_t xStripCount, size_t xReferenceBegin, size_t xReferenceCount)
{
    Match best {kNoScore, 0};
    const bool stripLonger = xStripCount >= xReferenceCount;
    const size_t offsets = (stripLonger ? xStripCount - xReferenceCount : xReferenceCount - xStripCount) + 1;
    for (size_t k = 0; k < offsets; ++k) {
        const double score = stripLonger
            ? CorrelateStrips(xStrip, xStripBegin + k, xReferenceBegin, xReferenceCount)
            : CorrelateStrips(xStrip, xStripBegin, xReferenceBegin + k, xStripCount);
        if (score < best.mScore)
            best = Match {score, k};
    }
    return best;
}

double StripAligner::GetLengthPenalty(size_t xFirst, size_t xSecond, double xWeight)
{
    const size_t difference = xFirst > xSecond ? xFirst - xSecond : xSecond - xFirst;
    return xWeight * static_cast<double>(difference);
}

void StripAligner::InsertPatch(IndexStrip& xStrip, uint32_t xPatch, size_t xPosition)
{
    if (xPosition > xStrip.size())
        throw VeskException(RecognitionError::InvalidPosition, "Invalid insert position", Here());
    xStrip.insert(xStrip.begin() + static_cast<std::ptrdiff_t>(xPosition), xPatch);
}

void StripAligner::RemovePatch(IndexStrip& xStrip, size_t xPosition)
{
    if (xPosition >= xStrip.size())
        throw VeskException(RecognitionError::InvalidPosition, "Invalid remove position", Here());
    xStrip.erase(xStrip.begin() + static_cast<std::ptrdiff_t>(xPosition));
}

void StripAligner::MergeSimilarNeighbours(IndexStrip& xStrip, double xThreshold) const
{
    size_t i = 0;
    while (i + 1 < xStrip.size()) {
        if (PatchDeltaE(Patch(xStrip[i]), Patch(xStrip[i + 1])) < xThreshold)
            xStrip.erase(xStrip.begin() + static_cast<std::ptrdiff_t>(i + 1));
        else
            ++i;
    }
}

double StripAligner::AlignStrip(IndexStrip& xStrip, double xWeight)
{
    const size_t width = mReference.size();
    double cost = FindBestOffset(xStrip, 0, xStrip.size(), 0, width).mScore
        + GetLengthPenalty(xStrip.size(), width, xWeight);
    for (int edit = 0; edit < kMaximalEdits; ++edit) {
        double best = kNoScore;
        size_t bestPosition = 0;
        bool insertion = false;
        const size_t size = xStrip.size();

        // Every candidate is made from the strip as it stands; the next one differs from the one
        // before in a single place. The first found wins on equal scores: removals before
        // insertions, lower positions first.
        if (size > 0) {
            const double penalty = GetLengthPenalty(size - 1, width, xWeight);
            mCandidate.assign(xStrip.begin() + 1, xStrip.end());
            for (size_t p = 0; p < size; ++p) {
                if (p > 0)
                    mCandidate[p - 1] = xStrip[p - 1];
                const double score = FindBestOffset(mCandidate, 0, size - 1, 0, width).mScore + penalty;
                if (score < best) {
                    best = score;
                    bestPosition = p;
                }
            }
        }
        const double penalty = GetLengthPenalty(size + 1, width, xWeight);
        mCandidate.assign(1, BlankIndex());
        mCandidate.insert(mCandidate.end(), xStrip.begin(), xStrip.end());
        for (size_t p = 0; p <= size; ++p) {
            if (p > 0) {
                mCandidate[p - 1] = xStrip[p - 1];
                mCandidate[p] = BlankIndex();
            }
            const double score = FindBestOffset(mCandidate, 0, size + 1, 0, width).mScore + penalty;
            if (score < best) {
                best = score;
                bestPosition = p;
                insertion = true;
            }
        }

        // An edit that leaves the cost as it is still applies; a cost that is not a number ends it all.
        if (!(cost >= best))
            break;
        if (insertion)
            InsertPatch(xStrip, BlankIndex(), bestPosition);
        else
            RemovePatch(xStrip, bestPosition);
        cost = best;
    }
    return cost;
}

bool StripAligner::CheckSegmentation(const IndexStrip& xAligned, size_t xCount)
{
    size_t errors = 0;
    for (size_t i = 1; i + 4 <= xCount; ++i) {
        const Match match = FindBestOffset(xAligned, i - 1, kWindowAligned, i, kWindowReference);
        if (match.mOffset != kWindowOwnOffset)
            ++errors;
    }
    return errors == 0;
}

bool StripAligner::BorderPatchesValid(const IndexStrip& xStrip) const
{
    return !xStrip.empty() && !Patch(xStrip.front()).IsBlank() && !Patch(xStrip.back()).IsBlank();
}

bool StripAligner::AllPatchesValid(const IndexStrip& xStrip) const
{
    return std::none_of(
        xStrip.begin(), xStrip.end(), [this](uint32_t xIndex) { return Patch(xIndex).IsBlank(); });
}

IndexStrip StripAligner::CorrelateStripWithRef(const IndexStrip& xStrip, double xWeight, double xThreshold)
{
    IndexStrip plain = xStrip;
    const double plainCost = AlignStrip(plain, xWeight);
    IndexStrip merged = xStrip;
    MergeSimilarNeighbours(merged, xThreshold);
    const double mergedCost = AlignStrip(merged, xWeight);
    const IndexStrip& result = plainCost > mergedCost ? merged : plain;

    const size_t width = mReference.size();
    if (result.size() != width)
        throw VeskException(RecognitionError::CorrelationFailed,
            std::string(kFailed) + "could not correlate from " + std::to_string(result.size()) + " with "
                + std::to_string(width) + " patches)",
            Here());
    if (!CheckSegmentation(result, width))
        throw VeskException(
            RecognitionError::CorrelationFailed, std::string(kFailed) + "Segmentation error)", Here());
    if (!BorderPatchesValid(result))
        throw VeskException(
            RecognitionError::CorrelationFailed, std::string(kFailed) + "Boarder patch error)", Here());
    if (!AllPatchesValid(result))
        throw VeskException(
            RecognitionError::CorrelationFailed, std::string(kFailed) + "Missing patches)", Here());
    return result;
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::Correlation
