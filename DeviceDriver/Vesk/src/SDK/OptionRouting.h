// Who answers an option of ZENTA_GetOption and ZENTA_SetOption: the connected device, which sees the
// options of its handlers, of its own set, of its group and the global ones, or the global set alone
// when the key is global and no instrument can be connected. Also keeps the result text of
// ZENTA_GetOption, and destroys the device manager on "Reset" = "All".
//
// Manager is the device manager: static Instance() gives a shared pointer to it (creating it),
// static Destroy() drops it, Connect(false) gives 0 once an instrument is connected, ActiveDevice()
// gives the connected device, whose GetOption(const char*) gives the text of an option and whose
// SetOption(const char*, const char*) sets one and gives its result code.
//
// Threads: any, one call at a time (the frame's call gate); each thread has its own result text.
#pragma once

#include <memory>
#include <string>

#include "DeviceDriver/Vesk/src/SDK/ErrorHandler.h"
#include "zenta/Zenta.h"

namespace Ostrel::DeviceDriver::Vesk::SDK {

namespace OptionRoutingDetail {
/// The calling thread's result text of ZENTA_GetOption, created empty on first use and kept until the
/// same thread's next read or its end, at the latest until unload. No other thread changes or frees it
/// while the thread lives.
std::string& ResultText();
/// Throws 0x3005 for a NULL or empty key, and for a NULL value.
void CheckKey(const char* xKey);
void CheckValue(const char* xValue);
/// "LastError", "LastErrorText" and "LastErrorNumber": reading them leaves the last error alone.
bool IsErrorOption(const std::string& xKey);
/// Whether the global set holds xKey.
bool IsGlobal(const std::string& xKey);
std::string GlobalValue(const std::string& xKey);
void SetGlobalValue(const std::string& xKey, const char* xValue);
/// "Reset" = "All".
bool IsResetAll(const std::string& xKey, const std::string& xValue);
} // namespace OptionRoutingDetail

template <typename Manager> class OptionRouting {
public:
    /// The body of ZENTA_GetOption, run by a frame that does not clear: the value of xKey as text in
    /// the calling thread's result text, which stays valid until that thread's next read. The key may point
    /// into the result text. Reading one of the three error options neither clears nor records anything of
    /// its own.
    static const char* GetOption(const char* xKey)
    {
        namespace Detail = OptionRoutingDetail;
        // Taken before the result text is emptied, which the key may point into.
        const std::string key = xKey == nullptr ? std::string() : std::string(xKey);
        std::string& text = Detail::ResultText();
        text.clear();
        Detail::CheckKey(xKey == nullptr ? nullptr : key.c_str());
        const auto manager = Manager::Instance();
        if (!Detail::IsErrorOption(key))
            ErrorHandler::Instance()->ClearLastError();
        if (GlobalAnswers(*manager, key))
            text = Detail::GlobalValue(key);
        else
            text = manager->ActiveDevice()->GetOption(key.c_str());
        return text.c_str();
    }

    /// The body of ZENTA_SetOption, run by a frame that clears first.
    static ZENTA_ResultType SetOption(const char* xKey, const char* xValue)
    {
        namespace Detail = OptionRoutingDetail;
        Detail::CheckKey(xKey);
        Detail::CheckValue(xValue);
        if (Detail::IsResetAll(xKey, xValue)) {
            Manager::Destroy();
            return ZENTA_NO_ERROR;
        }
        const auto manager = Manager::Instance();
        if (!GlobalAnswers(*manager, xKey))
            return manager->ActiveDevice()->SetOption(xKey, xValue);
        Detail::SetGlobalValue(xKey, xValue);
        return ZENTA_NO_ERROR;
    }

private:
    /// A global key is answered by the device when one can be connected (which connects it), every
    /// other key always by the device.
    template <typename ManagerObject>
    static bool GlobalAnswers(ManagerObject& xManager, const std::string& xKey)
    {
        if (!OptionRoutingDetail::IsGlobal(xKey))
            return false;
        return xManager.Connect(false) != ZENTA_NO_ERROR;
    }
};

} // namespace Ostrel::DeviceDriver::Vesk::SDK
