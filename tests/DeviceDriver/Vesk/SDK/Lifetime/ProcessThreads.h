// The threads of the test process that the library can answer for. Lifetime tests only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace Ostrel::DeviceDriver::Vesk::SDK::Testing {

/// The process's threads but GLib's worker, which the simulator's USB stand-in starts when it first
/// needs it, at a moment of its own.
inline std::size_t CountProcessThreads()
{
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "gmain")
            ++count;
    }
    return count;
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK::Testing
