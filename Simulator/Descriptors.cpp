#include "Simulator/Descriptors.h"

namespace Ostrel::Simulator {

namespace {

constexpr uint8_t kDeviceType = 1;
constexpr uint8_t kConfigurationType = 2;
constexpr uint8_t kStringType = 3;
constexpr uint8_t kInterfaceType = 4;
constexpr uint8_t kEndpointType = 5;
constexpr uint8_t kVendorClass = 0xFF;
constexpr uint8_t kBulk = 2;
constexpr uint8_t kInterrupt = 3;
constexpr uint8_t kEventInterval = 4; // 2^(4-1) microframes: 1 ms
constexpr uint8_t kControlPacketSize = 64;
constexpr uint8_t kMaxPowerUnits = 250; // 500 mA in units of 2 mA
constexpr uint16_t kLanguageUsEnglish = 0x0409;

const char* const kManufacturer = "Zenta";
const char* const kProduct = "Simulated spectrophotometer";

uint8_t Bcd(uint32_t xValue)
{
    return static_cast<uint8_t>(((xValue / 10) % 10) << 4 | (xValue % 10));
}

void PutU16(ByteVector& xOut, uint16_t xValue)
{
    xOut.push_back(static_cast<uint8_t>(xValue & 0xFF));
    xOut.push_back(static_cast<uint8_t>(xValue >> 8));
}

void PutEndpoint(ByteVector& xOut, uint8_t xAddress, uint8_t xType, uint16_t xPacketSize, uint8_t xInterval)
{
    xOut.insert(xOut.end(), {7, kEndpointType, xAddress, xType});
    PutU16(xOut, xPacketSize);
    xOut.push_back(xInterval);
}

} // namespace

ByteVector MakeDeviceDescriptor(uint32_t xMajorVersion, uint32_t xMinorVersion)
{
    ByteVector out {18, kDeviceType};
    PutU16(out, 0x0200); // USB 2.0
    out.insert(out.end(), {0, 0, 0, kControlPacketSize}); // class given per interface
    PutU16(out, kVendorId);
    PutU16(out, kProductId);
    out.push_back(Bcd(xMinorVersion));
    out.push_back(Bcd(xMajorVersion));
    out.insert(out.end(), {1, 2, 3, 1}); // strings, one configuration
    return out;
}

ByteVector MakeConfigurationDescriptor()
{
    ByteVector out {9, kConfigurationType, 0, 0, 1, kConfigurationValue, 0, 0x80, kMaxPowerUnits};
    out.insert(out.end(), {9, kInterfaceType, 0, 0, 3, kVendorClass, 0, 0, 0});
    PutEndpoint(out, kDataEndpoint, kBulk, kBulkPacketSize, 0);
    PutEndpoint(out, kOutEndpoint, kBulk, kBulkPacketSize, 0);
    PutEndpoint(out, kEventEndpoint, kInterrupt, kEventPacketSize, kEventInterval);
    out[2] = static_cast<uint8_t>(out.size() & 0xFF);
    out[3] = static_cast<uint8_t>(out.size() >> 8);
    return out;
}

ByteVector MakeStringDescriptor(uint8_t xIndex, const std::string& xSerialNumber)
{
    std::string text;
    switch (xIndex) {
    case 0: {
        ByteVector out {4, kStringType};
        PutU16(out, kLanguageUsEnglish);
        return out;
    }
    case 1:
        text = kManufacturer;
        break;
    case 2:
        text = kProduct;
        break;
    case 3:
        text = xSerialNumber;
        break;
    default:
        return {};
    }
    ByteVector out {static_cast<uint8_t>(2 + 2 * text.size()), kStringType};
    for (char c : text)
        PutU16(out, static_cast<uint8_t>(c));
    return out;
}

} // namespace Ostrel::Simulator
