/*
 * Aligns a scanned strip of patches to a reference strip by trying every candidate, both in scan
 * order and reversed. For each direction the strip is edited by deletions and insertions of
 * blanks, once as it came and once with similar neighbours merged, and the cheaper result must
 * pass checks on length, segmentation and blanks. A failed check travels as an exception to the
 * entry point, which turns it into an empty strip. If neither direction reaches the reference's
 * length, the caller gets a text instead of a strip.
 */
#include "tests/DeviceDriver/Vesk/HighLevel/LiteralCorrelation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing {

namespace {

using Correlation::CorrelationBasicElement;
using Correlation::Strip;

// The mark is compared exactly, so a patch counts as blank only at precisely -1000 in mL.
bool Blank(const CorrelationBasicElement& xPatch)
{
    return xPatch.mL == -1000.0f;
}

// Pairs with a blank are left out and the sum is scaled up to the full count, which keeps strips
// with and without blanks comparable: 3 of 4 pairs with a sum of 6 give 6 * 4 / 3 = 8. If no pair
// can be compared, the score is 0.
double CorrelateStrips(const Strip& xA, const Strip& xB, size_t xCount)
{
    if (xA.size() < xCount || xB.size() < xCount)
        throw std::logic_error("Strip too small");
    if (xCount == 0)
        return 0.0;
    double sum = 0.0;
    size_t counted = 0;
    for (size_t i = 0; i < xCount; ++i) {
        if (!Blank(xA[i]) && !Blank(xB[i])) {
            sum += Correlation::PatchDeltaE(xA[i], xB[i]);
            ++counted;
        }
    }
    if (counted > 0 && counted < xCount)
        return sum * static_cast<double>(xCount) / static_cast<double>(counted);
    if (counted == xCount)
        return sum;
    return 0.0;
}

Strip From(const Strip& xStrip, size_t xFirst)
{
    return Strip(xStrip.begin() + static_cast<std::ptrdiff_t>(xFirst), xStrip.end());
}

// Slides the shorter strip along the longer one; sizes 7 and 5 give the offsets 0 to 2. Only a
// strictly lower score replaces the best, so the lowest offset wins a tie. xOffset counts into the
// longer strip, whichever argument that is.
double FindBestOffset(const Strip& xA, const Strip& xB, size_t& xOffset)
{
    const size_t d = xA.size() >= xB.size() ? xA.size() - xB.size() : xB.size() - xA.size();
    double best = std::numeric_limits<double>::max();
    xOffset = 0;
    for (size_t k = 0; k <= d; ++k) {
        const double score = xA.size() >= xB.size() ? CorrelateStrips(From(xA, k), xB, xB.size())
                                                    : CorrelateStrips(From(xB, k), xA, xA.size());
        if (score < best) {
            best = score;
            xOffset = k;
        }
    }
    return best;
}

double FindBestOffset(const Strip& xA, const Strip& xB)
{
    size_t offset = 0;
    return FindBestOffset(xA, xB, offset);
}

// The larger size comes first in the subtraction because size_t would wrap around below zero.
double Penalty(size_t xM, size_t xN, double xWeight)
{
    return xWeight * static_cast<double>(xM > xN ? xM - xN : xN - xM);
}

// Greedy search that edits xStrip in place: each round prices every single deletion and every
// insertion of a blank, then applies the cheapest. It ends when the cheapest edit would raise the
// cost, or after 20 edits; an edit of equal cost is still made.
double AlignStrip(Strip& xStrip, const Strip& xReference, double xWeight)
{
    double cost = FindBestOffset(xStrip, xReference) + Penalty(xStrip.size(), xReference.size(), xWeight);
    for (int edit = 0; edit < 20; ++edit) {
        double best = std::numeric_limits<double>::max();
        size_t position = 0;
        bool insertion = false;
        for (size_t p = 0; p < xStrip.size(); ++p) {
            Strip copy = xStrip;
            copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(p));
            const double score
                = FindBestOffset(copy, xReference) + Penalty(copy.size(), xReference.size(), xWeight);
            if (score < best) {
                best = score;
                position = p;
                insertion = false;
            }
        }
        // Runs up to and including the size, so that a blank can also go behind the last patch.
        for (size_t p = 0; p <= xStrip.size(); ++p) {
            Strip copy = xStrip;
            copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(p), Correlation::MakeBlankPatch());
            const double score
                = FindBestOffset(copy, xReference) + Penalty(copy.size(), xReference.size(), xWeight);
            if (score < best) {
                best = score;
                position = p;
                insertion = true;
            }
        }
        if (cost < best || std::isnan(cost) || std::isnan(best))
            break;
        if (insertion) {
            xStrip.insert(
                xStrip.begin() + static_cast<std::ptrdiff_t>(position), Correlation::MakeBlankPatch());
        } else {
            if (position >= xStrip.size())
                throw std::logic_error("Invalid remove position");
            xStrip.erase(xStrip.begin() + static_cast<std::ptrdiff_t>(position));
        }
        cost = best;
    }
    return cost;
}

// After an erase i stays, so the kept patch meets its next neighbour and a run of similar patches
// shrinks to its first one.
void Merge(Strip& xStrip, double xThreshold)
{
    size_t i = 0;
    while (i + 1 < xStrip.size()) {
        if (Correlation::PatchDeltaE(xStrip[i], xStrip[i + 1]) < xThreshold)
            xStrip.erase(xStrip.begin() + static_cast<std::ptrdiff_t>(i + 1));
        else
            ++i;
    }
}

// Looks for each reference triple i to i + 2 in the aligned patches i - 1 to i + 3. It must fit
// best in the middle, at offset 1; offset 0 or 2 means that the strip is shifted by a patch there.
// Below five patches there is no window and the check passes. Both strips need at least xN
// patches.
bool CheckSegmentation(const Strip& xAligned, const Strip& xReference, size_t xN)
{
    int errors = 0;
    for (size_t i = 1; i + 4 <= xN; ++i) {
        const Strip reference(xReference.begin() + static_cast<std::ptrdiff_t>(i),
            xReference.begin() + static_cast<std::ptrdiff_t>(i + 3));
        const Strip aligned(xAligned.begin() + static_cast<std::ptrdiff_t>(i - 1),
            xAligned.begin() + static_cast<std::ptrdiff_t>(i + 4));
        size_t offset = 0;
        FindBestOffset(reference, aligned, offset);
        if (offset != 1)
            ++errors;
    }
    return errors == 0;
}

Strip CorrelateStripWithRef(const Strip& xStrip, const Strip& xReference, double xWeight, double xThreshold)
{
    Strip plain = xStrip;
    const double c1 = AlignStrip(plain, xReference, xWeight);
    Strip merged = xStrip;
    Merge(merged, xThreshold);
    const double c2 = AlignStrip(merged, xReference, xWeight);
    Strip result = c1 > c2 ? merged : plain;
    // Must come before the segmentation check, which indexes the result by the reference's size.
    if (result.size() != xReference.size())
        throw std::runtime_error("size");
    if (!CheckSegmentation(result, xReference, xReference.size()))
        throw std::runtime_error("segmentation");
    if (result.empty() || Blank(result.front()) || Blank(result.back()))
        throw std::runtime_error("border");
    if (std::any_of(result.begin(), result.end(), Blank))
        throw std::runtime_error("missing");
    return result;
}

} // namespace

LiteralOutcome LiteralCorrelateForwardBackward(
    const Strip& xStrip, const Strip& xReference, double xWeight, double xThreshold)
{
    Strip forward;
    Strip backward;
    try {
        forward = CorrelateStripWithRef(xStrip, xReference, xWeight, xThreshold);
    } catch (...) {
        forward.clear();
    }
    try {
        Strip reversed(xStrip.rbegin(), xStrip.rend());
        backward = CorrelateStripWithRef(reversed, xReference, xWeight, xThreshold);
    } catch (...) {
        backward.clear();
    }
    const size_t n = xReference.size();
    if (forward.size() == n && backward.size() == n) {
        const double cF = CorrelateStrips(forward, xReference, n);
        const double cB = CorrelateStrips(backward, xReference, n);
        // On equal scores the reversed scan is returned.
        return cB > cF ? forward : backward;
    }
    if (forward.size() == n)
        return forward;
    if (backward.size() == n)
        return backward;
    return "Correlation failed (could not correlate " + std::to_string(n) + " with "
        + std::to_string(xStrip.size()) + " patches)";
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::Testing
