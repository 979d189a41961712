/*
 * Computes, per axis, the factors by which the bands of an instrument are multiplied and summed to
 * give a tristimulus value. The constructor runs the steps in a fixed order, each leaving members
 * the next ones read: grid, observer functions, illuminant, normalising factor K, weights and
 * white point. Observer and illuminant are first brought to 1 nm samples over the working range.
 * Instead of interpolating each measured spectrum, the code applies the interpolation once to the
 * weights, so a measurement later costs one dot product per axis.
 */
#include "Varlum/Internals/Weightfactors.h"

#include <algorithm>

#include "Utilities/Exceptions/Location.h"
#include "Varlum/Internals/HvIllumination.h"
#include "Varlum/Internals/SpectralGrid.h"
#include "Varlum/Internals/StandardFilter.h"
#include "Varlum/Internals/VarlumFilter.h"
#include "Varlum/Internals/VectorMath.h"
#include "Varlum/VarlumException.h"

namespace Ostrel::Varlum::Internals {

using Utilities::Exceptions::Located;

namespace {

// The working range: the colour-matching functions and the illuminant are summed at 1 nm over it.
constexpr uint16_t kWorkingStart = 360;
constexpr uint16_t kWorkingEnd = 780;
// Both ends count: 780 - 360 + 1 = 421 samples.
constexpr int32_t kSampleCount = kWorkingEnd - kWorkingStart + 1;
constexpr uint16_t kAxisCount = 3;
constexpr uint16_t kMinimumBandCount = 4;
// The node-weight scheme below needs at least five step intervals.
constexpr int32_t kMinimumIntervals = 5;
// Emission spectra are absolute: the photometric constant in lm/mW.
constexpr float kEmissionK = 0.683f;

const char* const kTooFewData = "Measure conditions: Too few measure data";
const char* const kCheckBandwidth = "Measure conditions: Check bandwidth of measure data";
const char* const kStepNotInteger
    = "Measure conditions: measure data bandwith conflicts Step size is not a integer.";
const char* const kGridConflict
    = "Measure conditions: measure data bandwith conflicts with internal calculation bandwith.";

using CoefficientsType = std::vector<std::vector<float>>;

// Single-precision quotient of two integer products, as the basis functions are defined.
float Quotient(int32_t xNumerator, int32_t xDenominator)
{
    // Both products are exact in float: their size is at most 6 * h^3, and the largest step that
    // still gives four nodes, 140, makes that 16464000, below 2^24.
    return static_cast<float>(xNumerator) / static_cast<float>(xDenominator);
}

// Gathers entry u of every basis function, so that the interpolation is one dot product.
void Column(const CoefficientsType& xCoefficients, int32_t xU, float* xOut)
{
    // xOut needs room for one value per basis function; the callers' array of four serves the
    // quadratic and the cubic sets.
    for (size_t r = 0; r < xCoefficients.size(); ++r)
        xOut[r] = xCoefficients[r][xU];
}

} // namespace

// The order matters: K needs the observer and the illuminant, the weights need K and the step, and
// the white point sums the finished weights. For emission no illuminant is set, and the later
// steps do not read it then.
Weightfactors::Weightfactors(const HvMeasureConditions& xConditions)
{
    Located(HerePoint(), [&] {
        SetInstrumentData(xConditions);
        SetObserver(xConditions.GetObserver());
        if (!mEmission)
            InterpolateIllumination(xConditions);
        SetKFactor();
        CalculateWeightfactors();
        CalculateWhitePoint();
    });
}

// The pointer leads into this object's own storage, with mCount values per axis, so it must not
// outlive the object.
const float* Weightfactors::operator[](uint16_t xAxis) const
{
    return Located(HerePoint(), [&] {
        if (xAxis >= kAxisCount)
            throw VarlumException("Invalid Axis", Here());
        return mWeights[xAxis].data();
    });
}

float Weightfactors::GetWhitePoint(uint16_t xIndex) const
{
    return xIndex < kAxisCount ? mWhitePoint[xIndex] : 0.0f;
}

void Weightfactors::SetInstrumentData(const HvMeasureConditions& xConditions)
{
    Located(HerePoint(), [&] {
        // Every set of conditions publishes the same fixed grid.
        const SpectralGridType& grid = GetSpectralGrid();
        mEmission = xConditions.GetIllumination().GetType() == HvIlluminationTYPE::Emission;
        mStep = CheckInstrumentGrid(grid.count, grid.first, grid.last);
        mCount = grid.count;
        mEnd = grid.last;
        mStart = grid.first;
    });
}

// Returns the band distance after checking that the bands fall on the step grid counted from 360
// nm. For 31 bands from 400 to 700 nm the step is 300 / 30 = 10; it divides 420, both ends lie a
// multiple of 10 from 360, and 42 intervals are enough.
uint16_t Weightfactors::CheckInstrumentGrid(uint16_t xCount, uint16_t xStart, uint16_t xEnd)
{
    if (xCount < kMinimumBandCount)
        throw VarlumException(kTooFewData, Here());
    // The count check above keeps the divisor at 3 or more. A reversed range can give a
    // meaningless step here, but the next test throws before it is used.
    const auto step = static_cast<uint16_t>((xEnd - xStart) / (xCount - 1));
    if (xEnd <= xStart || xEnd <= kWorkingStart || xStart >= kWorkingEnd)
        throw VarlumException(kCheckBandwidth, Here());
    // A span narrower than the band count has no whole step; it must not reach the divisions below.
    if (step == 0 || (kWorkingEnd - kWorkingStart) % step != 0)
        throw VarlumException(kStepNotInteger, Here());
    // The operands are promoted to int, so a start above 360 gives a negative difference; its
    // remainder is still 0 exactly on the grid.
    if ((kWorkingStart - xStart) % step != 0 || (kWorkingStart - xEnd) % step != 0)
        throw VarlumException(kGridConflict, Here());
    // The node weights need at least five intervals over the working range.
    if ((kWorkingEnd - kWorkingStart) / step < kMinimumIntervals)
        throw VarlumException(kGridConflict, Here());
    return step;
}

void Weightfactors::SetObserver(const HvObserverTYPE& xObserver)
{
    Located(HerePoint(), [&] {
        for (uint16_t c = 0; c < kAxisCount; ++c)
            mObserver[c] = AdjustObserverVector(VarlumFilter::GetObserverFilter(xObserver, c));
    });
}

// Spreads a table over the 421 working samples, leaving 0 where it has no value. Indexing by
// wavelength - s presumes a table at 1 nm.
std::vector<float> Weightfactors::AdjustObserverVector(const StandardFilter& xTable)
{
    return Located(HerePoint(), [&] {
        std::vector<float> samples(kSampleCount, 0.0f);
        const int32_t s = xTable.GetStart();
        const int32_t e = xTable.GetEnd();
        for (int32_t i = 0; i < kSampleCount; ++i) {
            const int32_t wavelength = kWorkingStart + i;
            if (s <= wavelength && wavelength <= e)
                samples[i] = xTable.GetValues()[wavelength - s];
        }
        return samples;
    });
}

// Brings an illuminant table to nodes from 360 to 780 nm at the table's own step. Missing ends
// repeat the nearest table value and surplus ends are cut off.
std::vector<float> Weightfactors::AdjustIlluminationVector(const StandardFilter& xTable)
{
    return Located(HerePoint(), [&] {
        const int32_t s = xTable.GetStart();
        const int32_t e = xTable.GetEnd();
        const int32_t h = xTable.GetStep();
        // The zero test comes first because the remainders after it divide by h.
        if (h == 0 || (kWorkingEnd - kWorkingStart) % h != 0 || (s - kWorkingStart) % h != 0
            || (e - kWorkingStart) % h != 0 || s > kWorkingEnd || e < kWorkingStart)
            throw VarlumException(kGridConflict, Here());
        const float* v = xTable.GetValues();
        const int32_t tableCount = (e - s) / h + 1;
        const int32_t nodeCount = (kWorkingEnd - kWorkingStart) / h + 1;
        std::vector<float> nodes(nodeCount, 0.0f);

        // Counts the nodes below the table and then serves as the position of the first copied
        // value. A table from 380 nm at step 10 gives d = 2.
        int32_t d = 0;
        if (s > kWorkingStart)
            for (; kWorkingStart + d * h < s; ++d)
                nodes[d] = v[0];
        // For a table ending at 700 nm with step 10, nodes 35 to 42 (710 to 780 nm) repeat its
        // last value.
        if (e < kWorkingEnd)
            for (int32_t k = nodeCount - (kWorkingEnd - e) / h; k < nodeCount; ++k)
                nodes[k] = v[tableCount - 1];
        // Index range of the table values inside the working range. A table from 300 to 830 nm at
        // step 5 gives a = 12 and b = 96, which fills all 85 nodes.
        const int32_t a = s < kWorkingStart ? (kWorkingStart - s) / h : 0;
        const int32_t b = e > kWorkingEnd ? tableCount - 1 - (e - kWorkingEnd) / h : tableCount - 1;
        for (int32_t i = a; i <= b; ++i)
            nodes[d + i - a] = v[i];
        return nodes;
    });
}

// Evaluates the four cubic basis functions on the nodes 0, h, 2h and 3h at h whole positions from
// xOffset. Each is 1 at its own node and 0 at the others. With h = 10, offset 10 and u = 5 they
// are -0.0625, 0.5625, 0.5625 and -0.0625, which sum to 1.
CoefficientsType Weightfactors::GetLagrange3Coeff(uint16_t xStep, uint16_t xOffset)
{
    return Located(HerePoint(), [&] {
        const int32_t h = xStep;
        CoefficientsType coefficients(4, std::vector<float>(h));
        for (int32_t u = 0; u < h; ++u) {
            const int32_t x = static_cast<uint16_t>(xOffset + u);
            coefficients[0][u] = Quotient((x - h) * (x - 2 * h) * (x - 3 * h), (-h) * (-2 * h) * (-3 * h));
            coefficients[1][u] = Quotient(x * (x - 2 * h) * (x - 3 * h), (h - 2 * h) * h * (h - 3 * h));
            coefficients[2][u] = Quotient(x * (x - h) * (x - 3 * h), (2 * h - h) * 2 * h * (2 * h - 3 * h));
            coefficients[3][u] = Quotient(x * (x - h) * (x - 2 * h), (3 * h - h) * 3 * h * (3 * h - 2 * h));
        }
        return coefficients;
    });
}

// The quadratic counterpart on the nodes 0, h and 2h. Offset 0 covers the first interval and
// offset h the second; with h = 10, offset 0 and u = 5 the values are 0.375, 0.75 and -0.125.
CoefficientsType Weightfactors::GetLagrange2Coeff(uint16_t xStep, uint16_t xOffset)
{
    return Located(HerePoint(), [&] {
        const int32_t h = xStep;
        CoefficientsType coefficients(3, std::vector<float>(h));
        for (int32_t u = 0; u < h; ++u) {
            const int32_t x = static_cast<uint16_t>(xOffset + u);
            coefficients[0][u] = Quotient((x - h) * (x - 2 * h), (-h) * (-2 * h));
            coefficients[1][u] = Quotient(x * (x - 2 * h), (h - 2 * h) * h);
            coefficients[2][u] = Quotient(x * (x - h), (2 * h - h) * 2 * h);
        }
        return coefficients;
    });
}

// Fills the 1 nm illuminant from the nodes. An inner interval uses two nodes on either side; the
// first and last intervals lack an outer neighbour and use a quadratic through the three nearest
// nodes.
void Weightfactors::InterpolateIllumination(const HvMeasureConditions& xConditions)
{
    Located(HerePoint(), [&] {
        StandardFilter table;
        const HvIlluminationTYPE type = xConditions.GetIllumination().GetType();
        if (type == HvIlluminationTYPE::Userdefined)
            table.SetUserIllumination(xConditions);
        else if (type == HvIlluminationTYPE::Dxx)
            table.SetDxxIllumination(xConditions);
        else
            table = VarlumFilter::GetIlluFilter(xConditions.GetIllumination());

        const uint16_t h = table.GetStep();
        const std::vector<float> node = AdjustIlluminationVector(table);
        const int32_t n = static_cast<int32_t>(node.size());
        // The reads at n - 4 and n - 3 below and the cubic itself need four nodes.
        if (n < 4)
            throw VarlumException(kGridConflict, Here());
        const CoefficientsType first = GetLagrange2Coeff(h, 0);
        const CoefficientsType inner = GetLagrange3Coeff(h, h);
        const CoefficientsType last = GetLagrange2Coeff(h, h);

        std::vector<float> samples(kSampleCount, 0.0f);
        float column[4];
        for (int32_t u = 0; u < h; ++u) {
            Column(first, u, column);
            samples[u] = DotProduct(column, node.data(), 3);
        }
        // j is the first of four nodes, and the interval filled lies between the second and third.
        // At step 10 there are 43 nodes: this loop fills samples 10 to 409, and the last quadratic
        // fills 410 to 419.
        for (int32_t j = 0; j <= n - 4; ++j)
            for (int32_t u = 0; u < h; ++u) {
                Column(inner, u, column);
                samples[(j + 1) * h + u] = DotProduct(column, node.data() + j, 4);
            }
        for (int32_t u = 0; u < h; ++u) {
            Column(last, u, column);
            samples[(n - 2) * h + u] = DotProduct(column, node.data() + n - 3, 3);
        }
        // Each interval leaves out its right end, so the sample at 780 nm is set on its own.
        samples[(n - 1) * h] = node[n - 1];
        mIlluminant = std::move(samples);
    });
}

// Scales the reflectance weights so that the y axis sums to kWhiteY. Emission keeps the absolute
// constant instead.
void Weightfactors::SetKFactor()
{
    Located(HerePoint(), [&] {
        if (mEmission)
            mK = kEmissionK;
        else
            mK = kWhiteY / DotProduct(mIlluminant.data(), mObserver[1].data(), kSampleCount);
    });
}

// Turns the 1 nm products of K, observer and illuminant into one weight per band. Node k receives
// a share from each interval whose interpolation uses it, with the same quadratic ends and cubic
// interior as the illuminant.
void Weightfactors::CalculateWeightfactors()
{
    Located(HerePoint(), [&] {
        const int32_t h = mStep;
        const int32_t m = (kWorkingEnd - kWorkingStart) / h;
        const CoefficientsType a = GetLagrange2Coeff(mStep, 0);
        const CoefficientsType c = GetLagrange3Coeff(mStep, mStep);
        const CoefficientsType b = GetLagrange2Coeff(mStep, mStep);
        std::vector<float> nodeWeights(m + 1);
        std::vector<float> products(kSampleCount);

        for (uint16_t axis = 0; axis < kAxisCount; ++axis) {
            const std::vector<float>& cbar = mObserver[axis];
            for (int32_t i = 0; i < kSampleCount; ++i)
                products[i] = mEmission ? cbar[i] * mK : (mIlluminant[i] * cbar[i]) * mK;

            // What coefficient array T contributes over interval q of the step grid.
            auto d = [&](const std::vector<float>& xT, int32_t xQ) {
                return DotProduct(xT.data(), products.data() + xQ * h, h);
            };
            std::vector<float>& n = nodeWeights;
            // The first three and last three nodes are written out because the quadratic end
            // intervals touch them. With the minimum of m = 5 they are exactly nodes 0 to 5 and
            // the loop between them does not run.
            n[0] = d(a[0], 0) + d(c[0], 1);
            n[1] = d(a[1], 0) + d(c[1], 1) + d(c[0], 2);
            n[2] = d(a[2], 0) + d(c[2], 1) + d(c[1], 2) + d(c[0], 3);
            // An inner node takes part in four intervals: node 5 is the fourth node for interval
            // 3, the third for 4, the second for 5 and the first for 6.
            for (int32_t k = 3; k <= m - 3; ++k)
                n[k] = d(c[3], k - 2) + d(c[2], k - 1) + d(c[1], k) + d(c[0], k + 1);
            n[m - 2] = d(c[3], m - 4) + d(c[2], m - 3) + d(c[1], m - 2) + d(b[0], m - 1);
            n[m - 1] = d(c[3], m - 3) + d(c[2], m - 2) + d(b[1], m - 1);
            // The sample at 780 nm belongs to no interval and depends on the last node alone, so
            // it is added whole.
            n[m] = d(c[3], m - 2) + d(b[2], m - 1) + products[kSampleCount - 1];

            // Fold the nodes onto the bands: nodes outside the instrument's range add into its first
            // and last band, bands outside the working range keep 0.
            std::vector<float> weights(mCount, 0.0f);
            // Position of the first band on the node grid, signed on purpose. A start at 400 nm
            // with step 10 gives 4, so nodes 0 to 4 go to band 0; a start at 340 nm gives -2, so
            // node 0 goes to band 2.
            const int32_t offset = (static_cast<int32_t>(mStart) - kWorkingStart) / h;
            const int32_t last = mCount - 1;
            for (int32_t k = 0; k <= m; ++k) {
                const int32_t j = std::clamp(k - offset, 0, last);
                if (j == 0 || j == last)
                    weights[j] += n[k];
                else
                    weights[j] = n[k];
            }
            mWeights[axis] = std::move(weights);
        }
    });
}

// Sums the weights of each axis, which is the response to a spectrum of 1 in every band.
void Weightfactors::CalculateWhitePoint()
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    for (uint16_t j = 0; j < mCount; ++j) {
        x += mWeights[0][j];
        y += mWeights[1][j];
        z += mWeights[2][j];
    }
    // Emission weights carry K = 0.683 and no illuminant, so they sum to about 73, not 100. The white
    // of a light is the equal-energy light at Y = 100: X and Z take the scale that brings Y there, or
    // no light would have the white's colour. Reflectance weights sum to 100 in Y already; their white
    // stays the plain sums.
    if (mEmission) {
        const float scale = kWhiteY / y;
        x = x * scale;
        z = z * scale;
    }
    mWhitePoint[0] = x;
    // Y is stored as the constant rather than the sum y, which carries float rounding.
    mWhitePoint[1] = kWhiteY;
    mWhitePoint[2] = z;
}

} // namespace Ostrel::Varlum::Internals
