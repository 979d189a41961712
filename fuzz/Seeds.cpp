// Writes the first corpus of each fuzzer: zenta_fuzz_seeds <folder> makes <folder>/flash,
// <folder>/scan and <folder>/options. The flash seeds are the simulated instrument's own flash in
// every layout; the scan seeds are strips of patches, clean and with odd values, in each colour
// space; the option seeds set up each measurement mode and some of the settings behind it.
#include "fuzz/FlashInput.h"
#include "fuzz/ScanInput.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Ostrel::Fuzz;

// Takes a byte vector or a text, since both have data and size. The folder is made first because a
// file stream creates none, and binary mode keeps line ends as they are. An existing file of that
// name is replaced.
template <typename Bytes>
void Write(const std::filesystem::path& xFolder, const std::string& xName, const Bytes& xBytes)
{
    std::filesystem::create_directories(xFolder);
    std::ofstream file(xFolder / xName, std::ios::binary);
    file.write(reinterpret_cast<const char*>(xBytes.data()), static_cast<std::streamsize>(xBytes.size()));
}

// Only the middle patch, index xPatches / 2, gets xOddBand. xOddKind goes into each patch but has
// no effect where the band is 36. With 4 patches the middle one is index 2: 27 records, level 126,
// slope 134.
std::vector<RunType> Strip(uint8_t xPatches, uint8_t xOddBand, uint8_t xOddKind)
{
    constexpr uint8_t kPaperLevel = 180;
    constexpr uint8_t kPaperRecords = 20;
    constexpr uint8_t kPatchRecords = 25;
    // Slope 128 is flat, so the paper reads as 180 / 200 = 0.9 in every band. The patches' level
    // bytes run from 20 to 169 and so stay below the paper's.
    std::vector<RunType> runs {{kPaperRecords, kPaperLevel, 128, 36, 0}};
    for (uint8_t i = 0; i < xPatches; ++i)
        runs.push_back({static_cast<uint8_t>(kPatchRecords + i % 7),
            static_cast<uint8_t>(20 + (i * 53) % 150), static_cast<uint8_t>(60 + (i * 37) % 136),
            i == xPatches / 2 ? xOddBand : uint8_t {36}, xOddKind});
    runs.push_back({kPaperRecords, kPaperLevel, 128, 36, 0});
    return runs;
}

} // namespace

int main(int xArgc, char** xArgv)
{
    if (xArgc != 2) {
        std::cerr << "usage: zenta_fuzz_seeds <folder>\n";
        return 2;
    }
    const std::filesystem::path folder = xArgv[1];
    for (uint16_t layout = 3; layout <= 6; ++layout)
        Write(folder / "flash", "layout" + std::to_string(layout), FlashSeed(layout));

    // These are input bytes, kept below 250 so that they read back unchanged; 255 for a full red
    // would come back as 1e30.
    const std::vector<std::vector<uint8_t>> lab {{50, 20, 30}, {80, 0, 0}, {30, 40, 10}, {60, 10, 60}};
    const std::vector<std::vector<uint8_t>> rgb {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 0, 0}};
    const std::vector<std::vector<uint8_t>> cmyk {{100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}};
    // The first number picks the colour space, the next the position step and the last the
    // formula: here ReferenceChartLab, no positions, CIELab.
    Write(folder / "scan", "lab", WriteScanCase(0, lab, 0, 0, Strip(4, 36, 0)));
    Write(folder / "scan", "rgb-positions", WriteScanCase(1, rgb, 12, 2, Strip(4, 36, 0)));
    // Kind 0 puts NaN in band 5 of the second of three patches; the seed after it puts infinity in
    // band 20 of the third of four.
    Write(folder / "scan", "cmyk-nan", WriteScanCase(2, cmyk, 0, 3, Strip(3, 5, 0)));
    Write(folder / "scan", "lab-infinity", WriteScanCase(0, lab, 0, 1, Strip(4, 20, 1)));
    // 40 patches against 4 reference entries make 1155 records with the paper, below the reader's
    // limit of 4000, so the closing paper run is kept.
    Write(folder / "scan", "long-strip", WriteScanCase(0, lab, 7, 0, Strip(40, 36, 0)));

    const std::vector<std::pair<std::string, std::string>> options {
        {"reflectance", "MeasurementMode=SingleReflectance\n"},
        {"colorimetry",
            "MeasurementMode=SingleReflectance\nColorimetric.Illumination=D65\nColorimetric.Observer="
            "TenDegree\n"
            "Colorimetric.WhiteBase=Paper\nColorimetric.DensityStandard=ANSIA\nColorimetric."
            "DensityFilterMode=Cyan\n"
            "ColorSpaceDescription.Type=CIELab\n"},
        {"integration",
            "MeasurementMode=SingleReflectance\nAutoIntegrationTime=no\nIntegrationTime=20\nMeasureCount=3\n"
            "NumberOfDarkSamples=2\nNumberOfBrightSamples=2\nCalibrationLifeTime=60\n"},
        {"emission", "MeasurementMode=SingleEmission\nNonReflBrightMeasureTime=50\nMaxIntegrationTime=400\n"},
        {"ambient", "MeasurementMode=SingleAmbientLight\nIgnoreSensorPosition=yes\n"},
        {"scan",
            "MeasurementMode=ScanningReflectance\nRecognition=RecognitionCorrelation\n"
            "ReferenceChartColorSpace=ReferenceChartLab\nMeasurementCountedScanCount=10\n"},
        {"questions",
            "SerialNumber\nLastErrorText\nIndicatorLED=50;7500;3;-1\nReset=Zenta\nMeasurementMode\n"},
    };
    // The names become file names, so of two equal ones only the later text would remain.
    for (const auto& [name, text] : options)
        Write(folder / "options", name, text);
    return 0;
}
