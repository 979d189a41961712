// Patch recognition by colour edges: cuts the spectra of a reflectance scan, one per record in scan
// order, into patches and returns one averaged spectrum per patch.
//
// It looks at the CIEDE2000 difference of neighbouring spectra, finds the edges between patches
// against a threshold that follows the local level of the differences and the lightness, drops
// short and doubtful runs, and averages the steadiest part of each patch. Given one position per
// spectrum, it also splits spans that hold several patches of the usual size and drops runs that
// are too short for one, and turns the stretches before the first and after the last strong colour
// change into patches of their own.
//
// Its parameters live in its property set and are read when a step needs them, so a change applies
// to the next scan. Execute holds the object's lock from start to end, so two recognitions on one
// object never overlap; the property store and the colorimetry library are called without further
// locks, so the thread rules of those hold for the caller.
#pragma once

#include "DeviceDriver/Vesk/src/HighLevel/Recognition.h"
#include "Varlum/HvMeasureConditions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

/// One neighbouring pair of input spectra: element i belongs to spectra i and i + 1.
struct RecognitionBasicElement {
    /// 1: the pair lies inside a patch; 0: an edge, or outside any patch.
    uint8_t mLevel = 0;
    /// 1: the pair belongs to the recognised strip and its difference may be used; 0: not.
    uint8_t mUseful = 0;
};

class RecognitionBasic : public Recognition {
public:
    /// Receives one debug series: its id, the values (null when there are none, valid during the call
    /// only) and their count.
    using FloatObserverType = std::function<void(uint32_t xId, const float* xValues, uint32_t xCount)>;
    using IntegerObserverType = std::function<void(uint32_t xId, const int32_t* xValues, uint32_t xCount)>;

    /// Debug series ids and what they carry.
    enum DebugSeries : uint32_t {
        kSeriesLightness = 0, ///< L* of spectra 0 to n - 2
        kSeriesA = 1, ///< a* of spectra 0 to n - 2
        kSeriesB = 2, ///< b* of spectra 0 to n - 2
        kSeriesDifferences = 3, ///< the neighbour differences
        kSeriesEdgeLevels = 4, ///< the edge thresholds
        kSeriesPatchLightness = 5, ///< L* of each output spectrum
        kSeriesPatchA = 6, ///< a* of each output spectrum
        kSeriesPatchB = 7, ///< b* of each output spectrum
        kSeriesPatchCentres = 8, ///< integer: the patch centres
        kSeriesSpacingSpread = 9, ///< integer: one figure, the spread of the centre spacing
        kSeriesSpacing = 10, ///< integer: one figure, the centre spacing
    };

    /// The Recognition set with the eleven parameters at their defaults; no observers.
    explicit RecognitionBasic(Properties* xParent);
    ~RecognitionBasic() override;

    /// "RecognitionBasic".
    std::string GetName() const override;

    /// Cuts xInput into patches and puts one spectrum per patch, in scan order, into xOutput; true
    /// when it did (the output may then be empty: no patch kept a spectrum). Fewer than two spectra
    /// give false with xOutput untouched. Any failure of a step (no strong colour change, 0x2102; only
    /// one, 0x2103; a parameter missing or not of its type; a colorimetry error such as a spectrum
    /// without a lightness) gives false; xOutput is then untouched or holds the patches finished so
    /// far, for the caller to discard. xPositions, when it holds one value per spectrum, drives the
    /// two position-based steps; any other length skips them.
    bool Execute(const std::vector<Varlum::HvSpectrum>& xInput, std::vector<Varlum::HvSpectrum>& xOutput,
        const std::vector<uint16_t>& xPositions) override;

    /// Registers the debug observers; either may be empty, which removes it. Reports go out only
    /// while both are set, on the thread of Execute and under the object's lock: an observer must
    /// not call back into this object. Takes effect at the next Execute.
    void SetDebugObservers(FloatObserverType xFloatObserver, IntegerObserverType xIntegerObserver);

private:
    /// The working data of one Execute over n spectra, made anew for each call.
    struct WorkType {
        const std::vector<Varlum::HvSpectrum>& mInput;
        const std::vector<uint16_t>& mPositions;
        std::vector<Varlum::HvSpectrum>& mOutput;
        /// The recognition conditions: every colour value here is computed under them.
        Varlum::HvMeasureConditions mConditions;
        /// Per pair i: the difference of spectra i and i + 1, and the L*, a*, b* of spectrum i.
        std::vector<float> mDifferences;
        std::vector<float> mLightness;
        std::vector<float> mA;
        std::vector<float> mB;
        /// Per pair: the edge threshold.
        std::vector<float> mEdgeLevels;
        std::vector<RecognitionBasicElement> mElements;
        FloatObserverType mFloatObserver;
        IntegerObserverType mIntegerObserver;
        bool mDebugOn = false;

        size_t PairCount() const { return mElements.size(); }
        void Report(uint32_t xId, const std::vector<float>& xValues) const;
        void Report(uint32_t xId, const std::vector<int32_t>& xValues) const;
    };
    struct RunType {
        size_t mFirst;
        size_t mLength;
    };
    struct OffsetType {
        int32_t mOffset;
        uint16_t mNominal;
    };
    struct StatisticsType {
        float mSpread;
        uint16_t mNominal;
    };

    void CreateDifferenceProfiles(WorkType& xWork) const;
    void EliminateUselessDataAtTheBorder(WorkType& xWork) const;
    void CreateEdgeLevels(WorkType& xWork) const;
    void MarkLevels(WorkType& xWork) const;
    void KickOutPatches(WorkType& xWork) const;
    void CheckBrightness(WorkType& xWork) const;
    void CheckPatchSizes(WorkType& xWork) const;
    std::vector<RunType> GetPatchSizes(const WorkType& xWork) const;
    OffsetType FindPatchOffset(const WorkType& xWork, const std::vector<RunType>& xRuns) const;
    StatisticsType GetPatchSizeStatistics(
        const WorkType& xWork, const std::vector<RunType>& xRuns, int32_t xOffset) const;
    void RecheckBorders(WorkType& xWork) const;
    void BuildResult(WorkType& xWork) const;
    Varlum::HvSpectrum AverageUsefulSpectra(
        const WorkType& xWork, float xLimit, size_t xStart, size_t xCount) const;
    static Varlum::HvSpectrum AverageSpectra(
        const std::vector<Varlum::HvSpectrum>& xSpectra, const std::vector<size_t>& xTaken);
    static size_t GetFirstUsefulIndex(const WorkType& xWork);
    static size_t GetLastUsefulIndex(const WorkType& xWork);

    /// Lightness floor of the edge threshold for pair xIndex: low for light colours, where small
    /// differences are visible, high for dark ones, whose noise is larger in CIELAB.
    static float BrightnessFloor(
        const WorkType& xWork, size_t xIndex, float xLowestLimit, float xBrightnessFactor);
    /// Parameter xKey as T, read from the property store now.
    template <typename T> T Parameter(const char* xKey) const;

    std::mutex mLock;
    FloatObserverType mFloatObserver;
    IntegerObserverType mIntegerObserver;
};

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
