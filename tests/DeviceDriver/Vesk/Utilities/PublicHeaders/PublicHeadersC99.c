/* The public headers are plain C99: a host written in C compiles them alone, warning-free. */
#include "zenta/VeskPrivate.h"
#include "zenta/Zenta.h"

/* Every enumeration crosses the interface as 32 bits. */
typedef char ResultTypeIs32Bits[sizeof(ZENTA_ResultType) == 4 ? 1 : -1];
typedef char DeviceMessageIs32Bits[sizeof(ZENTA_DeviceMessage) == 4 ? 1 : -1];
typedef char PrivateKeyIs32Bits[sizeof(VESK_Private_Key) == 4 ? 1 : -1];

static void OnError(const char* xFunctionName, ZENTA_ResultType xResult, const char* xMessage)
{
    (void)xFunctionName;
    (void)xResult;
    (void)xMessage;
}

/* The handler types accept host functions of the documented shape. */
ZENTA_ErrorHandler PublicHeadersC99Handler(void);
ZENTA_ErrorHandler PublicHeadersC99Handler(void)
{
    return OnError;
}
