// Test bench: a host program in a process of its own, in the test's umockdev test bed (its environment
// passes to the host), whose standard output the test reads line by line. Used by one thread.
#pragma once

#include "tests/Platform/Usb/Bench/Connection.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

extern char** environ;

namespace Ostrel::DeviceDriver::Vesk::SDK::Testing {

/// A host process whose standard output the test reads.
class HostProcess {
public:
    /// Starts the program at xPath, with xArgument as its one argument if given.
    explicit HostProcess(const char* xPath, const char* xArgument = nullptr)
    {
        int output[2];
        if (pipe(output) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        posix_spawn_file_actions_addclose(&actions, output[1]);
        char* arguments[] = {const_cast<char*>(xPath), const_cast<char*>(xArgument), nullptr};
        if (posix_spawn(&mPid, xPath, &actions, nullptr, arguments, environ) != 0)
            mPid = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        mOutput = fdopen(output[0], "r");
    }
    ~HostProcess()
    {
        if (mPid != 0 && !mEnded) {
            kill(mPid, SIGKILL);
            waitpid(mPid, &mStatus, 0);
        }
        if (mOutput != nullptr)
            std::fclose(mOutput);
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    /// The next line the host prints, without its end; empty once the host has closed its output.
    std::string ReadLine()
    {
        std::string text;
        if (mOutput == nullptr)
            return text;
        for (int c = std::fgetc(mOutput); c != EOF && c != '\n'; c = std::fgetc(mOutput))
            text.push_back(static_cast<char>(c));
        return text;
    }

    /// Whether the host has printed a line that was not read yet, or closed its output, within xLimit.
    /// Reads nothing.
    bool HasSaid(std::chrono::milliseconds xLimit) const
    {
        pollfd output {mOutput != nullptr ? fileno(mOutput) : -1, POLLIN, 0};
        return mOutput != nullptr && poll(&output, 1, static_cast<int>(xLimit.count())) > 0;
    }

    /// Ends the host at once, as a crash would: nothing of it runs any more.
    void Kill() const { kill(mPid, SIGKILL); }
    /// Tells the host to go on, for a host that waits to be told.
    void Tell() const { kill(mPid, SIGUSR1); }

    /// Waits until the host has ended; false when it has not within xLimit.
    bool WaitForEnd(std::chrono::milliseconds xLimit = std::chrono::seconds(10))
    {
        mEnded = mEnded
            || (mPid != 0
                && Tests::WaitUntil([&] { return waitpid(mPid, &mStatus, WNOHANG) == mPid; }, xLimit));
        return mEnded;
    }

    /// How the host ended: "exit N" or "signal N".
    std::string Ending() const
    {
        if (WIFSIGNALED(mStatus))
            return "signal " + std::to_string(WTERMSIG(mStatus));
        return "exit " + std::to_string(WEXITSTATUS(mStatus));
    }

private:
    pid_t mPid = 0;
    FILE* mOutput = nullptr;
    bool mEnded = false;
    int mStatus = 0;
};

} // namespace Ostrel::DeviceDriver::Vesk::SDK::Testing
