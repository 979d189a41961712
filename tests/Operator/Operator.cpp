// The operator of the demo: plays the person at the instrument for a host program that knows only
// the C interface. It shows a simulated instrument to real libusb through umockdev, starts the
// host as a child in the same test bed, passes the host's output on, and acts on each prompt of
// the form ">> <Step>: ... Head: <position>. ...": it turns the head there, lays what the step
// measures, and presses the button.
//
//     umockdev-wrapper zenta_operator [--unplugged] <host> [argument...]
//
// With --unplugged no instrument is attached, then or later. Exits with the host's exit status
// (128 + signal when the host was killed), or 3 when it cannot set up.
#include "Simulator/Bus.h"
#include "Simulator/Instrument.h"
#include "tests/Operator/ChartSpectra.h"
#include "tests/Platform/Usb/Umockdev/UmockdevConnector.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace Ostrel::Tests::Operator {
namespace {

using Simulator::HeadPosition;
using Simulator::Instrument_ptr;

constexpr int kSetupFailed = 3;
constexpr int kSignalBase = 128;
// A host that is still running after this long is stuck; it is ended.
constexpr auto kSessionLimit = std::chrono::minutes(5);

constexpr const char* kPromptMark = ">> ";
constexpr const char* kHeadMark = "Head: ";

// The position names in the host's prompts.
const std::map<std::string, HeadPosition>& PositionNames()
{
    static const std::map<std::string, HeadPosition> smNames {{"measuring position", HeadPosition::Substrate},
        {"white tile", HeadPosition::WhiteTile}, {"projector position", HeadPosition::Projector},
        {"ambient diffuser", HeadPosition::Ambient}};
    return smNames;
}

/// What the operator adds when a light is laid where the head does not look.
std::string Unseen(HeadPosition xHead, HeadPosition xLight)
{
    return xHead == xLight ? "" : ", which the head does not see from there";
}

/// Lays what the step measures and says what was laid; nothing for a calibration. A display is
/// laid at the measuring position, a projector's light at the projector position and a lamp at the
/// ambient diffuser, wherever the head is.
std::string LayScene(Simulator::Instrument& xInstrument, const std::string& xStep, HeadPosition xHead)
{
    xInstrument.ClearScene();
    if (xStep == "Patch") {
        const NamedBandsType patch = Patch();
        xInstrument.LaySample(patch.bands);
        return "lays " + patch.name + ", ";
    }
    if (xStep == "Strip") {
        Simulator::StripType strip;
        strip.paper = StripPaper();
        std::string names;
        for (const NamedBandsType& patch : StripPatches()) {
            strip.patches.push_back({7.0, patch.bands});
            names += (names.empty() ? "" : ", ") + patch.name;
        }
        xInstrument.LayStrip(strip);
        return "lays a strip (" + names + "), ";
    }
    if (xStep == "Display") {
        const NamedBandsType light = DisplayWhite();
        xInstrument.LayLight(HeadPosition::Substrate, light.bands);
        return "holds it on " + light.name + Unseen(xHead, HeadPosition::Substrate) + ", ";
    }
    if (xStep == "Projector") {
        const NamedBandsType light = ProjectorWhite();
        xInstrument.LayLight(HeadPosition::Projector, light.bands);
        return "shines " + light.name + " on its window" + Unseen(xHead, HeadPosition::Projector) + ", ";
    }
    if (xStep == "Ambient light") {
        const NamedBandsType light = RoomLight();
        xInstrument.LayLight(HeadPosition::Ambient, light.bands);
        return "lets in the light of " + light.name + Unseen(xHead, HeadPosition::Ambient) + ", ";
    }
    return "";
}

/// Acts on one line of the host's output, without its line end, when it is a prompt.
void Act(Simulator::Instrument& xInstrument, const std::string& xLine)
{
    const std::size_t head = xLine.find(kHeadMark);
    const std::size_t colon = xLine.find(':');
    if (xLine.rfind(kPromptMark, 0) != 0 || head == std::string::npos || colon == std::string::npos)
        return;
    const std::size_t nameStart = head + std::strlen(kHeadMark);
    const std::string position = xLine.substr(nameStart, xLine.find('.', nameStart) - nameStart);
    const auto found = PositionNames().find(position);
    if (found == PositionNames().end()) {
        std::printf("   [operator] does not know the position \"%s\"\n", position.c_str());
        return;
    }
    const std::string step = xLine.substr(std::strlen(kPromptMark), colon - std::strlen(kPromptMark));
    xInstrument.RotateHead(found->second);
    const std::string laid = LayScene(xInstrument, step, found->second);
    std::printf(
        "   [operator] turns the head to the %s, %spresses the button\n", position.c_str(), laid.c_str());
    std::fflush(stdout);
    xInstrument.PressButton();
    xInstrument.ReleaseButton();
}

/// Ends the child when the session runs over its limit.
class Watchdog {
public:
    explicit Watchdog(pid_t xChild)
        : mThread([this, xChild] {
            std::unique_lock lock(mMutex);
            if (!mDone.wait_for(lock, kSessionLimit, [this] { return mFinished; })) {
                std::printf("   [operator] the host is still running after %lld s; ending it\n",
                    static_cast<long long>(std::chrono::seconds(kSessionLimit).count()));
                std::fflush(stdout);
                kill(xChild, SIGKILL);
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard lock(mMutex);
            mFinished = true;
        }
        mDone.notify_all();
        mThread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    bool mFinished = false;
    std::thread mThread; ///< last, so that it starts after the rest exists
};

int Run(int xArgc, char** xArgv)
{
    int first = 1;
    const bool unplugged = xArgc > 1 && std::strcmp(xArgv[1], "--unplugged") == 0;
    first += unplugged ? 1 : 0;
    if (first >= xArgc) {
        std::fprintf(stderr, "usage: %s [--unplugged] <host> [argument...]\n", xArgv[0]);
        return kSetupFailed;
    }
    if (!Simulator::Umockdev::UmockdevConnector::IsAvailable()) {
        std::fprintf(stderr, "%s: run it under umockdev-wrapper\n", xArgv[0]);
        return kSetupFailed;
    }
    // The test bed exists before the host starts, and its environment passes to the host.
    const Simulator::Umockdev::UmockdevConnector connector;
    Instrument_ptr instrument;
    if (!unplugged)
        instrument = Simulator::Bus::Instance().Plug();

    int output[2];
    if (pipe(output) != 0) {
        std::perror("pipe");
        return kSetupFailed;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, output[1]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, xArgv[first], &actions, nullptr, &xArgv[first], environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", xArgv[first], std::strerror(spawned));
        close(output[0]);
        return kSetupFailed;
    }

    int status = 0;
    {
        const Watchdog watchdog(child);
        FILE* from = fdopen(output[0], "r");
        char* line = nullptr;
        std::size_t capacity = 0;
        ssize_t length = 0;
        while ((length = getline(&line, &capacity, from)) > 0) {
            std::fwrite(line, 1, static_cast<std::size_t>(length), stdout);
            std::fflush(stdout);
            // A prompt without its final "." names the position up to the line's end.
            std::string text(line, static_cast<std::size_t>(length));
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            if (instrument)
                Act(*instrument, text);
        }
        std::free(line);
        std::fclose(from);
        waitpid(child, &status, 0);
    }
    Simulator::Bus::Instance().UnplugAll();
    if (WIFSIGNALED(status))
        return kSignalBase + WTERMSIG(status);
    return WEXITSTATUS(status);
}

} // namespace
} // namespace Ostrel::Tests::Operator

int main(int xArgc, char** xArgv)
{
    try {
        return Ostrel::Tests::Operator::Run(xArgc, xArgv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "operator: %s\n", error.what());
        return Ostrel::Tests::Operator::kSetupFailed;
    }
}
