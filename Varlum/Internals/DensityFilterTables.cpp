// The density weightings of the built-in standards: DIN 16536 (broad and narrow band), ISO 5-3 status A,
// E, I and T, and SPI. Each run of weights starts at the wavelength named with it; every band outside
// the runs weighs 0. The small negative weights at the flanks belong to the published tables.

#include "Varlum/Internals/DensityFilterTables.h"

#include <cstddef>
#include <span>

namespace Ostrel::Varlum::Internals {

namespace {

using ChannelType = DensityFilterTables::ChannelType;
using TableType = DensityFilterTables::TableType;

// Wavelength of band 0. Write subtracts it, so no run may start below it.
constexpr std::uint16_t kFirstWavelength = 380;
constexpr std::uint16_t kWavelengthStep = 10;

// The order matches the codes of HvDensFilterTYPE: red is read for cyan, green for magenta and
// blue for yellow. The enum is unscoped so that its names index a table without a cast.
enum Channel : std::size_t { kVisual = 0, kRed = 1, kGreen = 2, kBlue = 3 };

// ISO 5-3 visual density from 400 nm: CIE 1931 y-bar times illuminant A, scaled to a sum of 100.
constexpr float kVisual400[] = {0.0005454f, 0.00196655f, 0.00778611f, 0.02652581f, 0.06118588f, 0.11655257f,
    0.2102807f, 0.3616066f, 0.62153214f, 1.0393795f, 1.7921762f, 3.079981f, 4.771312f, 6.322516f, 7.6003876f,
    8.568938f, 9.222837f, 9.457845f, 9.228659f, 8.541516f, 7.5473623f, 6.3571815f, 5.072025f, 3.7051337f,
    2.562605f, 1.6367719f, 0.9722966f, 0.5302566f, 0.2921934f, 0.14588082f, 0.07534604f, 0.03978899f,
    0.01949865f, 0.01001628f};

// DIN broad band, (1.5, 4, 8, 10, 8, 4, 1.5) / 37 over seven bands about the centre.
constexpr float kDinBroadBand[]
    = {0.04054054f, 0.10810811f, 0.21621622f, 0.27027026f, 0.21621622f, 0.10810811f, 0.04054054f};
// A single weight of 1 makes the weighted sum equal to one band, so a value of 0.01 there gives a
// density of 2.
constexpr float kNarrowBand[] = {1.0f};

// Sixteen weights from 580 nm end exactly at 730 nm, the last band; one more would make Write
// throw.
constexpr float kStatusARed580[]
    = {-0.000004f, -0.001077f, -0.002997f, 0.161662f, 0.337973f, 0.253121f, 0.138622f, 0.065315f, 0.02723f,
        0.011853f, 0.004975f, 0.002006f, 0.000813f, 0.000314f, 0.000119f, 0.000075f};
constexpr float kStatusAGreen480[] = {-0.000001f, -0.00012f, -0.002564f, 0.02887f, 0.191351f, 0.314337f,
    0.258404f, 0.141437f, 0.053654f, 0.012955f, 0.001659f, 0.000035f, -0.000015f, -0.000001f};
constexpr float kStatusABlue400[] = {-0.000034f, -0.003725f, 0.027628f, 0.208478f, 0.323954f, 0.266839f,
    0.137112f, 0.037233f, 0.002752f, -0.000217f, -0.000019f, -0.000001f};

constexpr float kStatusERed540[] = {0.000001f, 0.000004f, 0.000027f, -0.000419f, -0.003728f, 0.114921f,
    0.30713f, 0.272826f, 0.173613f, 0.080369f, 0.031981f, 0.015211f, 0.004947f, 0.001529f, 0.000911f,
    0.000479f, 0.00016f, 0.000031f, 0.000005f, 0.000001f};
constexpr float kStatusEGreen460[]
    = {-0.000013f, -0.000095f, 0.001724f, 0.00964f, 0.054663f, 0.128802f, 0.175928f, 0.189941f, 0.167862f,
        0.125972f, 0.080105f, 0.042078f, 0.017152f, 0.004815f, 0.001252f, 0.000163f, 0.000009f, 0.000001f};
constexpr float kStatusEBlue380[]
    = {0.000357f, 0.005362f, 0.024215f, 0.05837f, 0.111997f, 0.157929f, 0.187024f, 0.174636f, 0.143432f,
        0.088859f, 0.035169f, 0.011061f, 0.001589f, -0.000013f, 0.000008f, 0.000004f, 0.000001f};

// Status I: the red and green channels share one narrow-band shape, 90 nm apart.
constexpr float kStatusINarrow[] = {-0.002876f, -0.012818f, 0.515694f, 0.515694f, -0.012818f, -0.002876f};
// Symmetric about 430 nm, the fourth of its seven bands.
constexpr float kStatusIBlue400[]
    = {-0.000064f, -0.018503f, 0.156734f, 0.723666f, 0.156734f, -0.018503f, -0.000064f};

// Status T reads red as status E does.
constexpr float kStatusTGreen460[]
    = {-0.000013f, -0.000096f, 0.001727f, 0.00964f, 0.054663f, 0.128804f, 0.175926f, 0.189941f, 0.167862f,
        0.125972f, 0.080105f, 0.042078f, 0.017152f, 0.004815f, 0.001252f, 0.000163f, 0.000009f, 0.000001f};
// Broader and lower than the status E blue run: it peaks at 460 nm with 0.140388, where status E
// peaks at 440 nm with 0.187024.
constexpr float kStatusTBlue380[] = {0.000555f, 0.0021f, 0.008323f, 0.024537f, 0.055297f, 0.085297f,
    0.114476f, 0.132614f, 0.140388f, 0.136479f, 0.119318f, 0.091433f, 0.05602f, 0.025683f, 0.007408f,
    0.000055f, 0.000001f, 0.000013f, 0.000003f, 0.000001f};

constexpr float kSpiRed590[] = {
    0.00076974f, 0.00378494f, 0.05486815f, 0.46867895f, 0.42483968f, 0.04224447f, 0.00414065f, 0.00067339f};
constexpr float kSpiGreen500[] = {
    0.00036493f, 0.00292893f, 0.03309005f, 0.39563477f, 0.49147895f, 0.06993199f, 0.00531376f, 0.00125661f};
constexpr float kSpiBlue390[] = {0.0001496f, 0.0008944f, 0.003028f, 0.12305775f, 0.48156747f, 0.3657375f,
    0.02073189f, 0.00403653f, 0.00079683f};

// Keeps a run's start wavelength together with its weights, so that one shape can be placed at
// several wavelengths.
struct RunType {
    std::uint16_t mFirstWavelength;
    // Refers to the weights without owning them; the constant arrays above outlive every run built
    // from them.
    std::span<const float> mWeights;
};

void Write(ChannelType& xChannel, const RunType& xRun)
{
    // The start must lie on the 10 nm grid, since the division truncates: 590 gives (590 - 380) /
    // 10 = 21, but 585 would give 20 and shift the run to 580 nm.
    std::size_t band = (xRun.mFirstWavelength - kFirstWavelength) / kWavelengthStep;
    // The checked access throws std::out_of_range when a run goes past the last band, instead of
    // writing into the next channel.
    for (const float weight : xRun.mWeights)
        xChannel.at(band++) = weight;
}

// The three runs have the same type, so the compiler does not notice swapped arguments; callers
// must keep the order red, green, blue.
void WriteChannels(TableType& xTable, const RunType& xRed, const RunType& xGreen, const RunType& xBlue)
{
    // The visual weighting does not depend on the standard. Its 34 weights fill bands 2 to 35.
    Write(xTable[kVisual], {400, kVisual400});
    Write(xTable[kRed], xRed);
    Write(xTable[kGreen], xGreen);
    Write(xTable[kBlue], xBlue);
}

} // namespace

DensityFilterTables::TableType DensityFilterTables::Build(HvDensityStdTYPE xStandard)
{
    // The braces zero every weight. Write sets only the bands of its run, so the rest would be
    // indeterminate without them.
    TableType table {};
    switch (xStandard) {
    case HvDensityStdTYPE::DIN:
        // Each start is 30 nm below the centre of the seven-band shape, which puts the centres at
        // 620, 530 and 430 nm, the same bands that DINNB reads alone.
        WriteChannels(table, {590, kDinBroadBand}, {500, kDinBroadBand}, {400, kDinBroadBand});
        break;
    case HvDensityStdTYPE::DINNB:
        WriteChannels(table, {620, kNarrowBand}, {530, kNarrowBand}, {430, kNarrowBand});
        break;
    case HvDensityStdTYPE::ANSIA:
        WriteChannels(table, {580, kStatusARed580}, {480, kStatusAGreen480}, {400, kStatusABlue400});
        break;
    case HvDensityStdTYPE::ANSIE:
        WriteChannels(table, {540, kStatusERed540}, {460, kStatusEGreen460}, {380, kStatusEBlue380});
        break;
    case HvDensityStdTYPE::ANSII:
        // The shared six-band shape has two equal peaks, here at 620 and 630 nm for red and at 530
        // and 540 nm for green.
        WriteChannels(table, {600, kStatusINarrow}, {510, kStatusINarrow}, {400, kStatusIBlue400});
        break;
    case HvDensityStdTYPE::ANSIT:
        WriteChannels(table, {540, kStatusERed540}, {460, kStatusTGreen460}, {380, kStatusTBlue380});
        break;
    case HvDensityStdTYPE::SPI:
        WriteChannels(table, {590, kSpiRed590}, {500, kSpiGreen500}, {390, kSpiBlue390});
        break;
    // Even the visual channel stays zero here, so no weighted sum is positive and GetDensityVector
    // marks all four channels as failed.
    default:
        // User and Undefined have no built-in weights.
        break;
    }
    return table;
}

} // namespace Ostrel::Varlum::Internals
