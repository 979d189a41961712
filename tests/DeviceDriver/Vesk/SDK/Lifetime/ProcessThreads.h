// The threads of the test process that the library answers for, told from the test equipment's by the
// names the library gives them. Lifetime and endurance tests only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <string>

namespace Ostrel::DeviceDriver::Vesk::SDK::Testing {

/// How many threads of each name the library's threads bear; a name that no thread bears is left out.
using LibraryThreadsType = std::map<std::string, std::size_t>;

/// The names of the library's threads: the instrument's event thread, the attach watcher, the message
/// thread and the USB event thread.
inline constexpr const char* kDeviceThread = "zenta-device";
inline constexpr const char* kAttachThread = "zenta-attach";
inline constexpr const char* kMessageThread = "zenta-message";
inline constexpr const char* kUsbThread = "zenta-usb";

/// The process's threads that bear one of the library's names. A thread that one of them starts bears
/// its starter's name until it names itself; the tests' handlers start none.
inline LibraryThreadsType LibraryThreads()
{
    static const std::set<std::string> smNames = {kDeviceThread, kAttachThread, kMessageThread, kUsbThread};
    LibraryThreadsType threads;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (smNames.count(name) != 0)
            ++threads[name];
    }
    return threads;
}

/// Whether xThreads are just xRunning, each running, and none that the library let go is left: one of
/// each, but the USB event thread, of which the attach watcher and the connection may run one each.
inline bool RunJust(const LibraryThreadsType& xThreads, std::initializer_list<const char*> xRunning)
{
    constexpr std::size_t kMostUsbThreads = 2;
    std::size_t running = 0;
    for (const char* name : xRunning) {
        const auto found = xThreads.find(name);
        if (found == xThreads.end()
            || found->second > (name == std::string(kUsbThread) ? kMostUsbThreads : 1))
            return false;
        ++running;
    }
    return running == xThreads.size();
}

/// For a test's message: how many of each.
inline std::string Describe(const LibraryThreadsType& xThreads)
{
    std::string text = "{";
    for (const auto& [name, count] : xThreads)
        text += " " + name + ": " + std::to_string(count);
    return text + " }";
}

} // namespace Ostrel::DeviceDriver::Vesk::SDK::Testing
