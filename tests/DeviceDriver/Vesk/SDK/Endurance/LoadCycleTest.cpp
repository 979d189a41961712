// The shipped library over real libusb, loaded, connected and unloaded by a host again and again:
// the heap in use, the threads and the file descriptors stay where they were after a few cycles,
// and nothing is left for the leak checker at exit.
#include "Simulator/Bus.h"
#include "tests/DeviceDriver/Vesk/SDK/Endurance/Footprint.h"
#include "tests/Platform/Usb/Bench/Connection.h"
#include "zenta/Zenta.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace Ostrel::DeviceDriver::Vesk::SDK {
namespace {

using Simulator::Bus;

constexpr int kLoadCycles = 100;
constexpr int kLoadWarmUp = 5;

TEST(LoadCycles, LoadingConnectingAndUnloadingLeavesTheProcessAsItWas)
{
    Tests::UseConnector();
    const auto instrument = Bus::Instance().Plug();
    const int cycles = Tests::EnduranceRounds(kLoadCycles, kLoadWarmUp);
    Tests::FootprintType before {};
    for (int cycle = 0; cycle < cycles; ++cycle) {
        if (cycle == kLoadWarmUp)
            before = Tests::MeasureFootprint();
        // The simulated instrument logs every request it hears; that log is the bench's, not ours.
        instrument->ClearRequestLog();
        void* library = dlopen(ZENTA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        const auto isConnected
            = reinterpret_cast<ZENTA_ResultType (*)()>(dlsym(library, "ZENTA_IsConnected"));
        ASSERT_NE(isConnected, nullptr);
        ASSERT_EQ(isConnected(), ZENTA_NO_ERROR) << "cycle " << cycle;
        // The text of this thread, which the library keeps until it goes.
        const auto getOption
            = reinterpret_cast<const char* (*)(const char*)>(dlsym(library, "ZENTA_GetOption"));
        ASSERT_NE(getOption, nullptr);
        ASSERT_STREQ(getOption("SerialNumber"), instrument->GetSerialNumber().c_str()) << "cycle " << cycle;
        ASSERT_EQ(dlclose(library), 0);
        ASSERT_EQ(dlopen(ZENTA_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "cycle " << cycle;
    }
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer registers an exit handler of its own, never run, after each one the library
    // registers, so the places the library's handlers leave cannot be taken again and glibc's list of
    // them grows a block per load. Here the leak checker, at exit, speaks for the heap.
    constexpr bool kCompareHeap = false;
#else
    constexpr bool kCompareHeap = true;
#endif
    Tests::ExpectFootprintKept(before, cycles - kLoadWarmUp, kCompareHeap);
    Bus::Instance().UnplugAll();
}

} // namespace
} // namespace Ostrel::DeviceDriver::Vesk::SDK
