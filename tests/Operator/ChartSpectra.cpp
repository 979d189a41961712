#include "tests/Operator/ChartSpectra.h"

#include <cmath>
#include <cstddef>

namespace Ostrel::Tests::Operator {

namespace {

constexpr double kFirstNm = 380.0;
constexpr double kStepNm = 10.0;
constexpr double kInkFloor = 0.05; ///< what a full ink still reflects

// Planck's radiation law, second radiation constant in m K (CIE 15).
constexpr double kC2 = 1.4388e-2;
constexpr double kNormalisingNm = 560.0;
constexpr double kDisplayKelvin = 6500.0;
constexpr double kDisplayLevel = 1.6;
constexpr double kProjectorLevel = 0.8;
constexpr double kRoomKelvin = 2856.0;
constexpr double kRoomLevel = 0.5;

template <typename Curve> Simulator::BandArray Sample(Curve xCurve)
{
    Simulator::BandArray bands {};
    for (std::size_t band = 0; band < bands.size(); ++band)
        bands[band] = xCurve(kFirstNm + kStepNm * static_cast<double>(band));
    return bands;
}

/// Rises from kInkFloor to xTop around xEdgeNm over about xWidthNm (falls for a negative width).
auto Edge(double xEdgeNm, double xWidthNm, double xTop)
{
    return [=](double xNm) {
        return kInkFloor + (xTop - kInkFloor) / (1.0 + std::exp(-(xNm - xEdgeNm) / xWidthNm));
    };
}

/// xTop with a dip (xDepth below it) or, for a negative depth, a band centred on xCentreNm.
auto Band(double xCentreNm, double xWidthNm, double xTop, double xDepth)
{
    return [=](double xNm) {
        const double z = (xNm - xCentreNm) / xWidthNm;
        return xTop - xDepth * std::exp(-z * z);
    };
}

auto Flat(double xLevel)
{
    return [=](double) { return xLevel; };
}

/// A black body's radiance at xKelvin, 1 at kNormalisingNm, times xLevel.
Simulator::BandArray Planck(double xKelvin, double xLevel)
{
    const auto radiance = [xKelvin](double xNm) {
        const double metres = xNm * 1e-9;
        return 1.0 / (std::pow(metres, 5.0) * (std::exp(kC2 / (metres * xKelvin)) - 1.0));
    };
    const double norm = radiance(kNormalisingNm);
    return Sample([&](double xNm) { return xLevel * radiance(xNm) / norm; });
}

} // namespace

NamedBandsType Patch()
{
    return {"an orange patch", Sample(Edge(575.0, 18.0, 0.80))};
}

Simulator::BandArray StripPaper()
{
    return Sample(Flat(0.88));
}

std::vector<NamedBandsType> StripPatches()
{
    return {
        {"cyan", Sample(Edge(575.0, -15.0, 0.70))},
        {"magenta", Sample(Band(540.0, 45.0, 0.75, 0.68))},
        {"yellow", Sample(Edge(495.0, 12.0, 0.82))},
        {"black", Sample(Flat(0.03))},
        {"red", Sample(Edge(595.0, 12.0, 0.78))},
        {"green", Sample(Band(525.0, 40.0, kInkFloor, -0.45))},
        {"blue", Sample(Edge(485.0, -15.0, 0.55))},
        {"grey", Sample(Flat(0.30))},
    };
}

NamedBandsType DisplayWhite()
{
    return {"a display showing white at 6500 K", Planck(kDisplayKelvin, kDisplayLevel)};
}

NamedBandsType ProjectorWhite()
{
    return {"a projector's white at 6500 K", Planck(kDisplayKelvin, kProjectorLevel)};
}

NamedBandsType RoomLight()
{
    return {"a tungsten lamp at 2856 K", Planck(kRoomKelvin, kRoomLevel)};
}

} // namespace Ostrel::Tests::Operator
