/* A host linked with the library whose registered handler, at a press, resets the device from the
 * instrument's event thread and then stays there: the library keeps that thread, still running, to be
 * joined once it has ended, and every call looks for it. While one of the host's threads calls back to
 * back, the host forks child after child, each of which only ends with exit, as a host that
 * daemonises or whose exec failed would. It prints "ready" once its handler is set, then either how
 * many children ended or how the first that did not end in time was ended. */
#define _POSIX_C_SOURCE 200809L

#include "zenta/Zenta.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

/* A host that never hears what it waits for ends itself instead of the test; a child that does not
 * end within its own limit is ended by it, which the host reports. */
#define END_LIMIT_SECONDS 120
#define CHILD_LIMIT_SECONDS 10
#define CHILDREN 300

static int smKept[2];
static volatile int smStop = 0;

static void Print(const char* xLine)
{
    if (puts(xLine) < 0 || fflush(stdout) != 0)
        _exit(3);
}

static void OnMessage(ZENTA_DeviceMessage xMessage, const char* xText)
{
    (void)xText;
    if (xMessage != ZENTA_MSG_BUTTON_PRESSED)
        return;
    /* Releasing the device stops this very thread, which cannot wait for itself: it is kept. */
    (void)ZENTA_SetOption("Reset", "Zenta");
    if (write(smKept[1], "k", 1) != 1)
        _exit(9);
    for (;;)
        pause();
}

/* Each call joins the kept threads that have ended, under the keeper's lock. */
static void* CallBackToBack(void* xArgument)
{
    (void)xArgument;
    while (!smStop)
        (void)ZENTA_RegisterErrorHandler(NULL);
    return NULL;
}

int main(void)
{
    char kept = 0;
    int status = 0;
    int count = 0;
    pid_t child;
    pthread_t caller;
    alarm(END_LIMIT_SECONDS);
    if (pipe(smKept) != 0)
        return 4;
    /* The instrument may still hold the rest of an answer that an earlier host, ended in the middle
     * of a transfer, never read: the first connection then fails its read and clears the pipe. */
    if (ZENTA_IsConnected() != ZENTA_NO_ERROR && ZENTA_IsConnected() != ZENTA_NO_ERROR) {
        fprintf(stderr, "cannot connect: %s\n", ZENTA_GetOption("LastErrorText"));
        return 2;
    }
    ZENTA_RegisterDeviceMessageHandler(OnMessage);
    Print("ready");
    if (read(smKept[0], &kept, 1) != 1)
        return 5;
    if (pthread_create(&caller, NULL, CallBackToBack, NULL) != 0)
        return 6;
    for (count = 0; count < CHILDREN; ++count) {
        child = fork();
        if (child < 0)
            return 7;
        if (child == 0) {
            alarm(CHILD_LIMIT_SECONDS);
            exit(0);
        }
        if (waitpid(child, &status, 0) != child)
            return 8;
        if (WIFSIGNALED(status)) {
            printf("child %d: signal %d\n", count, WTERMSIG(status));
            break;
        }
    }
    if (count == CHILDREN)
        printf("children: %d ended\n", count);
    if (fflush(stdout) != 0)
        return 3;
    smStop = 1;
    pthread_join(caller, NULL);
    for (;;)
        pause();
}
