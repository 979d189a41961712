// Aligns a scanned strip of patches with a reference strip: greedy single insertions of blanks and
// single removals of patches, each scored by the best sliding colour-difference match with the
// reference plus a penalty for any difference in length, until the cost stops falling; then checks
// that the result lines up with the reference window by window and holds no blank.
//
// A strip here is a list of indices into the scanned patches (one more index, BlankIndex, stands
// for a blank), so an edit copies indices, never spectra. The colour difference of a scanned patch
// and a reference patch is computed the first time it is asked for and kept for the aligner's
// lifetime; blanks never reach the colorimetry library. The results, ties included, are those of
// scoring copies of the strips themselves.
//
// Holds references to the two strips it was made with, which must outlive it. One thread at a time.
#pragma once

#include "DeviceDriver/Vesk/src/HighLevel/Correlation/CorrelationBasicElement.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel::Correlation {

/// A strip as indices into the scanned patches.
using IndexStrip = std::vector<uint32_t>;

class StripAligner {
public:
    /// A score and the offset of the shorter strip along the longer one at which it was found.
    struct MatchType {
        double mScore;
        size_t mOffset;
    };

    /// xPatches are the scanned patches in scan order, xReference the chart line.
    StripAligner(const Strip& xPatches, const Strip& xReference);

    /// The index that stands for a blank.
    uint32_t BlankIndex() const { return static_cast<uint32_t>(mPatches.size()); }
    size_t PatchCount() const { return mPatches.size(); }
    size_t ReferenceCount() const { return mReference.size(); }
    /// The patch of an index.
    const CorrelationBasicElement& Patch(uint32_t xIndex) const;
    /// The scanned patches in scan order, and in the opposite order.
    IndexStrip ScanOrder() const;
    IndexStrip ReversedScanOrder() const;

    /// The aligned strip of one scan direction: the better of xStrip and of xStrip with similar
    /// neighbours merged, each aligned. Throws VeskException 0x2125 when the result has not as many
    /// patches as the reference, a window lines up elsewhere than at its own place, or it holds a
    /// blank; colorimetry failures pass through.
    IndexStrip CorrelateStripWithRef(const IndexStrip& xStrip, double xWeight, double xThreshold);

    /// Score of xCount patches of xStrip from xStripBegin against as many of the reference from
    /// xReferenceBegin: the sum of the colour differences of the pairs without a blank, scaled to
    /// xCount pairs when some had one; 0 when none is left. Throws VeskException 0x2127 "Strip too
    /// small" when either strip ends before.
    double CorrelateStrips(
        const IndexStrip& xStrip, size_t xStripBegin, size_t xReferenceBegin, size_t xCount);

    /// The best score of the shorter of the two windows slid along the longer, and its offset; the
    /// earliest offset on equal scores, and a score that is not a number never counts. Two empty
    /// windows score 0 at offset 0.
    MatchType FindBestOffset(const IndexStrip& xStrip, size_t xStripBegin, size_t xStripCount,
        size_t xReferenceBegin, size_t xReferenceCount);

    /// xWeight for each patch of difference between the two lengths.
    static double GetLengthPenalty(size_t xFirst, size_t xSecond, double xWeight);

    /// Inserts xPatch before xPosition (xPosition = size appends); beyond: VeskException 0x2126.
    static void InsertPatch(IndexStrip& xStrip, uint32_t xPatch, size_t xPosition);
    /// Removes the patch at xPosition; at or beyond the size: VeskException 0x2126.
    static void RemovePatch(IndexStrip& xStrip, size_t xPosition);

    /// Collapses each run of neighbours closer than xThreshold to its first patch, each later patch
    /// of the run compared with that first one.
    void MergeSimilarNeighbours(IndexStrip& xStrip, double xThreshold) const;

    /// Edits xStrip towards the reference, at most 20 edits; returns the final cost.
    double AlignStrip(IndexStrip& xStrip, double xWeight);

    /// Whether every window of three reference patches matches the aligned strip best at its own
    /// place rather than one earlier or later. Always so for a reference of 4 patches or fewer.
    bool CheckSegmentation(const IndexStrip& xAligned, size_t xCount);

    /// Not empty, and neither the first nor the last patch blank.
    bool BorderPatchesValid(const IndexStrip& xStrip) const;
    /// No patch blank.
    bool AllPatchesValid(const IndexStrip& xStrip) const;

private:
    /// A score under way: the sum of the differences so far, in pair order, and how many pairs counted.
    struct PartialType {
        double mSum = 0.0;
        size_t mCounted = 0;
    };
    /// The candidates of one kind of edit (removal or insertion) at every position of xStrip, scored
    /// against the reference; updates xBest and xBestPosition on a strictly smaller score.
    void ScoreEdits(
        const IndexStrip& xStrip, bool xInsertion, double xWeight, double& xBest, size_t& xBestPosition);

    /// Adds the shared terms to the sums of the first xCandidates candidates, each from its first term on.
    void AddTerms(size_t xCandidates);
    /// xPartial continued over xCount pairs: strip indices from xStrip on, reference from xReferenceBegin.
    PartialType Accumulate(
        PartialType xPartial, const uint32_t* xStrip, size_t xReferenceBegin, size_t xCount);
    /// The score of xCount pairs of which xPartial holds all.
    static double Finish(const PartialType& xPartial, size_t xCount);
    double Score(const uint32_t* xStrip, size_t xReferenceBegin, size_t xCount);
    double Difference(uint32_t xPatch, size_t xReference);

    const Strip& mPatches;
    const Strip& mReference;
    const CorrelationBasicElement mBlank;
    /// Per scanned patch (and the blank) and reference patch, in rows of the reference's length:
    /// the colour difference, or a negative mark for a pair with a blank or one not yet computed.
    std::vector<double> mDifferences;
    // Reused by ScoreEdits: the partial scores of the strip's own first pairs at one offset; per
    // candidate, its partial score at that offset, the first pair and the first shared difference
    // after its edit, and its best score; the shared differences of the offset.
    std::vector<PartialType> mPrefix;
    std::vector<double> mSums;
    std::vector<uint32_t> mCounts;
    std::vector<size_t> mFirstShifted;
    std::vector<size_t> mFirstTerm;
    std::vector<double> mTerms;
    std::vector<double> mBestScores;
};

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::Correlation
