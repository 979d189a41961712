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

// Differences added to a candidate's sum in one step.
constexpr size_t kTermsAtOnce = 4;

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

StripAligner::PartialType StripAligner::Accumulate(
    PartialType xPartial, const uint32_t* xStrip, size_t xReferenceBegin, size_t xCount)
{
    const double* row = mDifferences.data() + xReferenceBegin;
    const size_t width = mReference.size();
    for (size_t j = 0; j < xCount; ++j) {
        double difference = row[xStrip[j] * width + j];
        if (difference < 0.0) {
            if (difference == kSkipped)
                continue;
            difference = Difference(xStrip[j], xReferenceBegin + j);
        }
        xPartial.mSum += difference;
        ++xPartial.mCounted;
    }
    return xPartial;
}

double StripAligner::Finish(const PartialType& xPartial, size_t xCount)
{
    if (xPartial.mCounted == 0)
        return 0.0;
    // The mean over the pairs counted, scaled to all of them.
    if (xPartial.mCounted < xCount)
        return xPartial.mSum * static_cast<double>(xCount) / static_cast<double>(xPartial.mCounted);
    return xPartial.mSum;
}

double StripAligner::Score(const uint32_t* xStrip, size_t xReferenceBegin, size_t xCount)
{
    return Finish(Accumulate(PartialType(), xStrip, xReferenceBegin, xCount), xCount);
}

double StripAligner::CorrelateStrips(
    const IndexStrip& xStrip, size_t xStripBegin, size_t xReferenceBegin, size_t xCount)
{
    if (xStripBegin + xCount > xStrip.size() || xReferenceBegin + xCount > mReference.size())
        throw VeskException(RecognitionError::StripTooSmall, "Strip too small", Here());
    return Score(xStrip.data() + xStripBegin, xReferenceBegin, xCount);
}

StripAligner::MatchType StripAligner::FindBestOffset(const IndexStrip& xStrip, size_t xStripBegin,
    size_t xStripCount, size_t xReferenceBegin, size_t xReferenceCount)
{
    MatchType best {kNoScore, 0};
    const bool stripLonger = xStripCount >= xReferenceCount;
    const size_t offsets = (stripLonger ? xStripCount - xReferenceCount : xReferenceCount - xStripCount) + 1;
    for (size_t k = 0; k < offsets; ++k) {
        const double score = stripLonger
            ? CorrelateStrips(xStrip, xStripBegin + k, xReferenceBegin, xReferenceCount)
            : CorrelateStrips(xStrip, xStripBegin, xReferenceBegin + k, xStripCount);
        if (score < best.mScore)
            best = MatchType {score, k};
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

void StripAligner::ScoreEdits(
    const IndexStrip& xStrip, bool xInsertion, double xWeight, double& xBest, size_t& xBestPosition)
{
    // A candidate differs from the strip at one position p only: before p it holds the strip's own
    // patches, after p those one place further on (a removal) or back (an insertion, which puts a
    // blank at p). At one offset, the pairs before p are therefore the strip's own, whose partial
    // score serves every candidate, and the pairs after p are the same for every candidate: each
    // candidate's sum goes on from its own start over one shared list of differences. The sums of
    // all candidates advance side by side, each in its own pair order, so the results are those of
    // scoring whole copies one by one.
    const size_t size = xStrip.size();
    if (!xInsertion && size == 0)
        return;
    const size_t candidateSize = xInsertion ? size + 1 : size - 1;
    const size_t width = mReference.size();
    const bool candidateLonger = candidateSize >= width;
    const size_t pairs = std::min(candidateSize, width);
    const size_t offsets = (candidateLonger ? candidateSize - width : width - candidateSize) + 1;
    const size_t candidates = xInsertion ? size + 1 : size;

    mBestScores.assign(candidates, kNoScore);
    mSums.resize(candidates);
    mCounts.resize(candidates);
    mFirstShifted.resize(candidates);
    mFirstTerm.resize(candidates);
    for (size_t k = 0; k < offsets; ++k) {
        const size_t stripBegin = candidateLonger ? k : 0;
        const size_t referenceBegin = candidateLonger ? 0 : k;

        const size_t ownPairs = std::min(pairs, size - std::min(size, stripBegin));
        mPrefix.assign(1, PartialType());
        for (size_t t = 0; t < ownPairs; ++t)
            mPrefix.push_back(
                Accumulate(mPrefix.back(), xStrip.data() + stripBegin + t, referenceBegin + t, 1));

        for (size_t p = 0; p < candidates; ++p) {
            const size_t own = p > stripBegin ? std::min(p - stripBegin, pairs) : 0;
            const bool blank = xInsertion && p >= stripBegin && own < pairs;
            mSums[p] = mPrefix[own].mSum;
            mCounts[p] = static_cast<uint32_t>(mPrefix[own].mCounted);
            mFirstShifted[p] = blank ? own + 1 : own;
        }
        // The shifted differences that count, in pair order, and for each candidate the first of
        // them that it takes.
        mTerms.clear();
        size_t taken = 0;
        for (size_t j = mFirstShifted[0]; j < pairs; ++j) {
            while (taken < candidates && mFirstShifted[taken] <= j)
                mFirstTerm[taken++] = mTerms.size();
            const size_t stripIndex = xInsertion ? stripBegin + j - 1 : stripBegin + j + 1;
            const PartialType term
                = Accumulate(PartialType(), xStrip.data() + stripIndex, referenceBegin + j, 1);
            if (term.mCounted != 0)
                mTerms.push_back(term.mSum);
        }
        while (taken < candidates)
            mFirstTerm[taken++] = mTerms.size();
        for (size_t p = 0; p < candidates; ++p)
            mCounts[p] += static_cast<uint32_t>(mTerms.size() - mFirstTerm[p]);
        AddTerms(candidates);
        for (size_t p = 0; p < candidates; ++p) {
            const double score = Finish(PartialType {mSums[p], mCounts[p]}, pairs);
            if (score < mBestScores[p])
                mBestScores[p] = score;
        }
    }

    const double penalty = GetLengthPenalty(candidateSize, width, xWeight);
    for (size_t p = 0; p < candidates; ++p) {
        const double score = mBestScores[p] + penalty;
        if (score < xBest) {
            xBest = score;
            xBestPosition = p;
        }
    }
}

void StripAligner::AddTerms(size_t xCandidates)
{
    // Candidate p adds terms mFirstTerm[p] onwards to its sum, in order. Four terms at a time are
    // added to a sum held in a register; the candidates that start within those four take their
    // share of them.
    const size_t terms = mTerms.size();
    const double* term = mTerms.data();
    double* sums = mSums.data();
    size_t started[kTermsAtOnce] = {};
    size_t q = 0;
    for (; q + kTermsAtOnce <= terms; q += kTermsAtOnce) {
        for (size_t i = 0; i < kTermsAtOnce; ++i) {
            size_t& count = started[i];
            count = i == 0 ? count : std::max(count, started[i - 1]);
            while (count < xCandidates && mFirstTerm[count] <= q + i)
                ++count;
        }
        for (size_t p = 0; p < started[0]; ++p) {
            double sum = sums[p];
            sum += term[q];
            sum += term[q + 1];
            sum += term[q + 2];
            sum += term[q + 3];
            sums[p] = sum;
        }
        for (size_t i = 1; i < kTermsAtOnce; ++i) {
            for (size_t p = started[i - 1]; p < started[i]; ++p) {
                for (size_t r = q + i; r < q + kTermsAtOnce; ++r)
                    sums[p] += term[r];
            }
        }
    }
    size_t count = 0;
    for (; q < terms; ++q) {
        while (count < xCandidates && mFirstTerm[count] <= q)
            ++count;
        for (size_t p = 0; p < count; ++p)
            sums[p] += term[q];
    }
}

double StripAligner::AlignStrip(IndexStrip& xStrip, double xWeight)
{
    const size_t width = mReference.size();
    double cost = FindBestOffset(xStrip, 0, xStrip.size(), 0, width).mScore
        + GetLengthPenalty(xStrip.size(), width, xWeight);
    for (int edit = 0; edit < kMaximalEdits; ++edit) {
        // Every candidate is made from the strip as it stands. The first found wins on equal
        // scores: removals before insertions, lower positions first.
        double best = kNoScore;
        size_t bestPosition = 0;
        ScoreEdits(xStrip, false, xWeight, best, bestPosition);
        const double bestRemoval = best;
        ScoreEdits(xStrip, true, xWeight, best, bestPosition);
        const bool insertion = best < bestRemoval;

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
        const MatchType match = FindBestOffset(xAligned, i - 1, kWindowAligned, i, kWindowReference);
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
