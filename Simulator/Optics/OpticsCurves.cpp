#include "Simulator/Optics/OpticsCurves.h"

#include <cmath>

namespace Ostrel::Simulator::Curves {

namespace {

constexpr double kFirstPixelNm = 360.0;
constexpr double kNmPerPixel = 3.0;
constexpr double kFirstBandNm = 380.0;
constexpr double kBandStepNm = 10.0;

double Bell(double xNm, double xCentre, double xWidth)
{
    const double u = (xNm - xCentre) / xWidth;
    return std::exp(-u * u);
}

// 0 at the short end of the bands, 1 at the long end.
double AlongBands(double xNm)
{
    return (xNm - 380.0) / 350.0;
}

} // namespace

double PixelWavelength(double xPixel)
{
    return kFirstPixelNm + kNmPerPixel * xPixel;
}

double WavelengthPixel(double xNm)
{
    return (xNm - kFirstPixelNm) / kNmPerPixel;
}

double BandWavelength(int xBand)
{
    return kFirstBandNm + kBandStepNm * xBand;
}

// A phosphor-converted white LED with a violet helper: a blue peak, a broad phosphor hump and
// enough light at both ends that every band is well exposed.
double LampPower(double xNm)
{
    return 0.42 + 0.5 * Bell(xNm, 452.0, 22.0) + 0.9 * Bell(xNm, 585.0, 90.0) + 0.2 * Bell(xNm, 395.0, 20.0);
}

double LampTemperatureCoefficient(double xNm)
{
    return -0.003 - 0.002 * AlongBands(xNm);
}

double QuantumEfficiency(double xNm)
{
    return 0.38 + 0.57 * Bell(xNm, 640.0, 210.0);
}

double WhiteTileReflectance(double xNm)
{
    return 0.905 + 0.035 * AlongBands(xNm) - 0.06 * Bell(xNm, 385.0, 25.0);
}

double WindowTransmission(double xNm)
{
    return 0.842 + 0.034 * AlongBands(xNm) - 0.2 * Bell(xNm, 370.0, 14.0);
}

double DiffuserTransmission(double xNm)
{
    return 0.31 + 0.045 * AlongBands(xNm);
}

} // namespace Ostrel::Simulator::Curves
