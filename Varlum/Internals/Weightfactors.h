// CIE tristimulus weight factors of one illumination and one observer on the instrument's band grid,
// with their white point. Applying the weights to the band values gives what interpolating the bands to
// 1 nm (Lagrange: quadratic in the first and last interval, cubic elsewhere) and summing the 1 nm
// products over 360 to 780 nm would give. The weights are normalised so that the y weights sum to 100;
// emission uses K = 0.683 and no illuminant.
// Complete once constructed and never changed after: any thread may read a built object.
#pragma once

#include <cstdint>
#include <vector>

#include "Varlum/HvMeasureConditions.h"

namespace Ostrel::Varlum::Internals {

class StandardFilter;

class Weightfactors {
public:
    /// Builds the weights for the conditions' illumination, observer and band grid. Throws
    /// VarlumException for a band grid that does not fit the working grid (the message names the test
    /// that failed) and for an illumination or observer without a table; NullPointerException for a
    /// user-defined illumination without a spectrum.
    explicit Weightfactors(const HvMeasureConditions& xConditions);
    Weightfactors(const Weightfactors&) = delete;
    Weightfactors& operator=(const Weightfactors&) = delete;

    /// The weights of axis 0 (x), 1 (y) or 2 (z), one per band. Throws VarlumException "Invalid Axis"
    /// for an axis above 2.
    const float* operator[](uint16_t xAxis) const;

    /// Y of the white: every white point has it, and but for emission the y weights sum to it.
    static constexpr float kWhiteY = 100.0f;

    /// White point component xIndex (X, 100, Z); 0 for an index above 2. X and Z are the sums of the x
    /// and z weights; for emission, scaled by 100 over the sum of the y weights, which makes the white
    /// the equal-energy light.
    float GetWhitePoint(uint16_t xIndex) const;

    /// The band spacing of an instrument grid of xCount bands from xStart to xEnd nm, after the tests that
    /// the grid fits the working grid 360 + k * step and overlaps 360 to 780 nm with at least five steps.
    /// Throws VarlumException "Measure conditions: ..." naming the first test that fails.
    static uint16_t CheckInstrumentGrid(uint16_t xCount, uint16_t xStart, uint16_t xEnd);

    /// The table resampled onto the 421 samples of 360 to 780 nm; 0 outside the table. The table must be
    /// at 1 nm.
    static std::vector<float> AdjustObserverVector(const StandardFilter& xTable);
    /// The table's values at the nodes 360 + k * step, k = 0 to 420 / step, continued with its end
    /// values outside its own range. The table must lie on that grid.
    static std::vector<float> AdjustIlluminationVector(const StandardFilter& xTable);
    /// Cubic Lagrange basis on the nodes 0, h, 2h, 3h at x = xOffset + u, u = 0 to h - 1: array r
    /// holds basis function r.
    static std::vector<std::vector<float>> GetLagrange3Coeff(uint16_t xStep, uint16_t xOffset);
    /// Quadratic Lagrange basis on the nodes 0, h, 2h, likewise.
    static std::vector<std::vector<float>> GetLagrange2Coeff(uint16_t xStep, uint16_t xOffset);

private:
    void SetInstrumentData(const HvMeasureConditions& xConditions);
    void SetObserver(const HvObserverTYPE& xObserver);
    void InterpolateIllumination(const HvMeasureConditions& xConditions);
    void SetKFactor();
    void CalculateWeightfactors();
    void CalculateWhitePoint();

    std::vector<float> mIlluminant; // empty for emission
    std::vector<float> mObserver[3];
    float mK = 0.0f;
    std::vector<float> mWeights[3];
    uint16_t mCount = 0;
    uint16_t mStart = 0;
    uint16_t mEnd = 0;
    uint16_t mStep = 0;
    float mWhitePoint[3] = {0.0f, 0.0f, 0.0f};
    bool mEmission = false;
};

} // namespace Ostrel::Varlum::Internals
