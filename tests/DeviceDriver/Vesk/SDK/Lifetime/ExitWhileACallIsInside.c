/* A host linked with the library (so that the process ends the library where it ends its other
 * libraries, not where it ends the objects of a plug-in) whose registered handler ends the process
 * at a press while the host's own thread is inside a call: that call's error handler holds it there
 * until the process is gone. It prints "ready" once its thread is inside. */
#define _POSIX_C_SOURCE 200809L

#include "zenta/Zenta.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

/* A host that never hears what it waits for ends itself instead of the test. */
#define END_LIMIT_SECONDS 30

static void OnError(const char* xFunctionName, ZENTA_ResultType xResult, const char* xMessage)
{
    (void)xFunctionName;
    (void)xResult;
    (void)xMessage;
    if (puts("ready") < 0 || fflush(stdout) != 0)
        _exit(3);
    for (;;)
        pause();
}

static void OnMessage(ZENTA_DeviceMessage xMessage, const char* xText)
{
    (void)xText;
    if (xMessage == ZENTA_MSG_BUTTON_PRESSED)
        exit(0);
}

static void* CallInside(void* xArgument)
{
    (void)xArgument;
    (void)ZENTA_GetOption("NoSuchOption");
    return NULL;
}

int main(void)
{
    pthread_t inside;
    alarm(END_LIMIT_SECONDS);
    /* The instrument may still hold the rest of an answer that an earlier host, ended in the middle
     * of a transfer, never read: the first connection then fails its read and clears the pipe. */
    if (ZENTA_IsConnected() != ZENTA_NO_ERROR && ZENTA_IsConnected() != ZENTA_NO_ERROR) {
        fprintf(stderr, "cannot connect: %s\n", ZENTA_GetOption("LastErrorText"));
        return 2;
    }
    ZENTA_RegisterDeviceMessageHandler(OnMessage);
    ZENTA_RegisterErrorHandler(OnError);
    if (pthread_create(&inside, NULL, CallInside, NULL) != 0)
        return 4;
    for (;;)
        pause();
}
