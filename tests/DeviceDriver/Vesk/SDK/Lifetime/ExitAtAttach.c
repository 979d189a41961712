/* A host whose attach handler ends the process at once, while the host's own thread connects the
 * instrument that has just been plugged in again: nothing of the host runs after that moment, wherever
 * its threads are, as after a crash. It prints "ready" once it is connected and its handler is set,
 * "pressed" when it hears the button and "attached" as it ends. */
#define _POSIX_C_SOURCE 200809L

#include "zenta/Zenta.h"

#include <stdio.h>
#include <unistd.h>

/* A host that never hears what it waits for ends itself instead of the test. */
#define END_LIMIT_SECONDS 30

/* Read by ThreadSanitizer, when it is there. Ended as after a crash, the host joins nothing: a thread
 * of the library that has ended but was not joined yet, as a loaded machine leaves one now and then, is
 * what any crash leaves, not a leak, and its report would change the host's exit code. */
__attribute__((visibility("default"))) const char* __tsan_default_options(void);
const char* __tsan_default_options(void)
{
    return "report_thread_leaks=0";
}

static void OnMessage(ZENTA_DeviceMessage xMessage, const char* xText)
{
    (void)xText;
    if (xMessage == ZENTA_MSG_BUTTON_PRESSED) {
        puts("pressed");
        fflush(stdout);
    } else if (xMessage == ZENTA_MSG_DEVICE_ATTACHED) {
        puts("attached");
        fflush(stdout);
        _exit(0);
    }
}

int main(void)
{
    alarm(END_LIMIT_SECONDS);
    /* The instrument may still hold the rest of an answer that an earlier host, ended in the middle
     * of a transfer, never read: the connection drops it first. */
    if (ZENTA_IsConnected() != ZENTA_NO_ERROR) {
        fprintf(stderr, "cannot connect: %s\n", ZENTA_GetOption("LastErrorText"));
        return 2;
    }
    ZENTA_RegisterDeviceMessageHandler(OnMessage);
    if (puts("ready") < 0 || fflush(stdout) != 0)
        return 3;
    for (;;)
        (void)ZENTA_IsConnected();
}
