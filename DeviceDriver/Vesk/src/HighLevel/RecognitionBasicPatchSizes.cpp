// The two steps that use the positions of the spectra: patch sizes against the usual patch size,
// and the stretches outside the strip's first and last strong colour change.
#include "DeviceDriver/Vesk/src/HighLevel/RecognitionBasic.h"

#include "DeviceDriver/Vesk/src/HighLevel/RecognitionBasicKeys.h"

#include <algorithm>
#include <cmath>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

namespace Keys = RecognitionBasicKeys;

namespace {

// Fewer patches than this say too little about the usual patch size.
constexpr size_t kMinimalRunsForSizes = 10;

// The offsets between patch starts and positions that are tried, in the order tried.
constexpr int32_t kFirstOffset = -90;
constexpr int32_t kLastOffset = 100;
constexpr int32_t kOffsetStep = 10;

// The spread of an offset whose positions do not exist, and the bound a usable spread stays below.
constexpr float kNoSpread = 10000.0f;

uint16_t PositionDifference(const std::vector<uint16_t>& xPositions, size_t xFrom, size_t xTo)
{
    return xPositions[xTo] >= xPositions[xFrom] ? static_cast<uint16_t>(xPositions[xTo] - xPositions[xFrom])
                                                : 0;
}

// An index moved by an offset that the caller has found to stay inside the positions.
size_t Shifted(size_t xIndex, int32_t xOffset)
{
    return static_cast<size_t>(static_cast<int64_t>(xIndex) + xOffset);
}

} // namespace

void RecognitionBasic::CheckPatchSizes(WorkType& xWork) const
{
    const std::vector<RunType> runs = GetPatchSizes(xWork);
    if (runs.size() < kMinimalRunsForSizes)
        return;
    const OffsetType offset = FindPatchOffset(xWork, runs);

    std::vector<size_t> lengths;
    lengths.reserve(runs.size());
    for (const RunType& run : runs)
        lengths.push_back(run.mLength);
    std::sort(lengths.begin(), lengths.end());
    const size_t half = lengths[runs.size() / 2] / 2;

    // Without a usual size there is nothing to measure against. This also keeps an offset whose
    // positions do not exist from being read.
    if (offset.mNominal == 0)
        return;
    const float minimal = Parameter<float>(Keys::MinimalPatchSize);
    const float nominal = offset.mNominal;
    std::vector<RecognitionBasicElement>& elements = xWork.mElements;
    for (size_t j = 0; j + 1 < runs.size(); ++j) {
        const size_t a = runs[j].mFirst;
        const size_t b = runs[j + 1].mFirst;
        const uint16_t size
            = PositionDifference(xWork.mPositions, Shifted(a, offset.mOffset), Shifted(b, offset.mOffset));
        const float ratio = static_cast<float>(size) / nominal;
        // Too short for a patch: the patch and the edge after it go.
        if (minimal > ratio) {
            for (size_t i = a; i < b; ++i)
                elements[i].mLevel = 0;
        }
        // A span of c usual sizes holds c patches: cut it at c - 1 evenly spread places.
        const auto parts = static_cast<uint16_t>(ratio + 0.5f);
        for (size_t p = 2; p <= parts; ++p) {
            const size_t cut = a + ((p - 1) * (b - a)) / parts;
            for (size_t i = cut; i > 0 && i + half > cut; --i)
                elements[i - 1].mLevel = 0;
        }
    }
}

RecognitionBasic::OffsetType RecognitionBasic::FindPatchOffset(
    const WorkType& xWork, const std::vector<RunType>& xRuns) const
{
    OffsetType best {kFirstOffset, GetPatchSizeStatistics(xWork, xRuns, kFirstOffset).mNominal};
    float bestSpread = kNoSpread;
    for (int32_t o = kFirstOffset; o <= kLastOffset; o += kOffsetStep) {
        const StatisticsType statistics = GetPatchSizeStatistics(xWork, xRuns, o);
        if (statistics.mSpread < bestSpread) {
            bestSpread = statistics.mSpread;
            best = OffsetType {o, statistics.mNominal};
        }
    }
    return best;
}

RecognitionBasic::StatisticsType RecognitionBasic::GetPatchSizeStatistics(
    const WorkType& xWork, const std::vector<RunType>& xRuns, int32_t xOffset) const
{
    const auto count = static_cast<int64_t>(xWork.mInput.size());
    std::vector<uint16_t> differences;
    differences.reserve(xRuns.size());
    for (size_t j = 0; j + 1 < xRuns.size(); ++j) {
        const int64_t a = static_cast<int64_t>(xRuns[j].mFirst) + xOffset;
        const int64_t b = static_cast<int64_t>(xRuns[j + 1].mFirst) + xOffset;
        if (a < 0 || b < 0 || a >= count || b >= count)
            return StatisticsType {kNoSpread, 0};
        differences.push_back(
            PositionDifference(xWork.mPositions, static_cast<size_t>(a), static_cast<size_t>(b)));
    }
    std::sort(differences.begin(), differences.end());
    // The mean of the middle third: robust against a few split or merged patches.
    const size_t m = differences.size();
    double sum = 0.0;
    for (size_t i = m / 3; i < (2 * m) / 3; ++i)
        sum += differences[i];
    const double mean = sum / static_cast<double>((2 * m) / 3 - m / 3);
    double squares = 0.0;
    for (const uint16_t d : differences)
        squares += (d - mean) * (d - mean);
    return StatisticsType {static_cast<float>(std::sqrt(squares)), static_cast<uint16_t>(mean + 0.5)};
}

void RecognitionBasic::RecheckBorders(WorkType& xWork) const
{
    const float limit = Parameter<float>(Keys::UselessLimit);
    std::vector<RecognitionBasicElement>& elements = xWork.mElements;
    const size_t pairs = xWork.PairCount();
    for (size_t i = 0; i < pairs && xWork.mDifferences[i] <= limit; ++i)
        elements[i] = RecognitionBasicElement {1, 1};
    for (size_t i = pairs; i > 0 && xWork.mDifferences[i - 1] <= limit; --i)
        elements[i - 1] = RecognitionBasicElement {1, 1};
    elements.front().mLevel = 0;
    elements.back().mLevel = 0;
}

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
