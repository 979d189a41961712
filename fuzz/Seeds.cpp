// Writes the first corpus of each fuzzer: zenta_fuzz_seeds <folder> makes <folder>/flash and
// <folder>/scan. The flash seeds are the simulated instrument's own flash in every layout; the
// scan seeds are strips of patches, clean and with odd values, in each colour space.
#include "fuzz/FlashInput.h"
#include "fuzz/ScanInput.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace Ostrel::Fuzz;

void Write(const std::filesystem::path& xFolder, const std::string& xName, const std::vector<uint8_t>& xBytes)
{
    std::filesystem::create_directories(xFolder);
    std::ofstream file(xFolder / xName, std::ios::binary);
    file.write(reinterpret_cast<const char*>(xBytes.data()), static_cast<std::streamsize>(xBytes.size()));
}

std::vector<RunType> Strip(uint8_t xPatches, uint8_t xOddBand, uint8_t xOddKind)
{
    constexpr uint8_t kPaperLevel = 180;
    constexpr uint8_t kPaperRecords = 20;
    constexpr uint8_t kPatchRecords = 25;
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

    const std::vector<std::vector<uint8_t>> lab {{50, 20, 30}, {80, 0, 0}, {30, 40, 10}, {60, 10, 60}};
    const std::vector<std::vector<uint8_t>> rgb {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 0, 0}};
    const std::vector<std::vector<uint8_t>> cmyk {{100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}};
    Write(folder / "scan", "lab", WriteScanCase(0, lab, 0, 0, Strip(4, 36, 0)));
    Write(folder / "scan", "rgb-positions", WriteScanCase(1, rgb, 12, 2, Strip(4, 36, 0)));
    Write(folder / "scan", "cmyk-nan", WriteScanCase(2, cmyk, 0, 3, Strip(3, 5, 0)));
    Write(folder / "scan", "lab-infinity", WriteScanCase(0, lab, 0, 1, Strip(4, 20, 1)));
    Write(folder / "scan", "long-strip", WriteScanCase(0, lab, 7, 0, Strip(40, 36, 0)));
    return 0;
}
