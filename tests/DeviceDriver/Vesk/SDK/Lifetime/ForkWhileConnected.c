/* A host linked with the library, connected, with a registered and an added handler, that forks once
 * the test tells it to (SIGUSR1): the child calls the library and ends with exit, as a host that
 * daemonises or whose exec failed would. It prints "ready" once it is connected and its handlers are
 * set, then how its child ended and what the child's call gave, and afterwards "registered" and
 * "added" for each press that its handlers hear. */
#define _POSIX_C_SOURCE 200809L

#include "zenta/Zenta.h"

#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

/* A host that never hears what it waits for ends itself instead of the test; a child that does not
 * end within its own limit is ended by it, which the host reports. */
#define END_LIMIT_SECONDS 60
#define CHILD_LIMIT_SECONDS 10

static void Print(const char* xLine)
{
    if (puts(xLine) < 0 || fflush(stdout) != 0)
        _exit(3);
}

static void OnMessage(ZENTA_DeviceMessage xMessage, const char* xText)
{
    (void)xText;
    if (xMessage == ZENTA_MSG_BUTTON_PRESSED)
        Print("registered");
}

static void OnMessageEx(ZENTA_DeviceMessage xMessage, const char* xText, void* xContext)
{
    (void)xText;
    (void)xContext;
    if (xMessage == ZENTA_MSG_BUTTON_PRESSED)
        Print("added");
}

int main(void)
{
    sigset_t go;
    int received = 0;
    int status = 0;
    pid_t child;
    alarm(END_LIMIT_SECONDS);
    /* Blocked before the library starts its threads, which inherit the mask. */
    sigemptyset(&go);
    sigaddset(&go, SIGUSR1);
    if (pthread_sigmask(SIG_BLOCK, &go, NULL) != 0)
        return 4;
    /* The instrument may still hold the rest of an answer that an earlier host, ended in the middle
     * of a transfer, never read: the first connection then fails its read and clears the pipe. */
    if (ZENTA_IsConnected() != ZENTA_NO_ERROR && ZENTA_IsConnected() != ZENTA_NO_ERROR) {
        fprintf(stderr, "cannot connect: %s\n", ZENTA_GetOption("LastErrorText"));
        return 2;
    }
    ZENTA_RegisterDeviceMessageHandler(OnMessage);
    if (ZENTA_AddDeviceMessageHandler(OnMessageEx, NULL) != ZENTA_NO_ERROR)
        return 5;
    Print("ready");
    if (sigwait(&go, &received) != 0)
        return 6;
    child = fork();
    if (child < 0)
        return 7;
    if (child == 0) {
        alarm(CHILD_LIMIT_SECONDS);
        /* What the child's call gave is its exit code. */
        exit((int)ZENTA_IsConnected());
    }
    if (waitpid(child, &status, 0) != child)
        return 8;
    if (WIFSIGNALED(status))
        printf("child: signal %d\n", WTERMSIG(status));
    else
        printf("child: exit %d\n", WEXITSTATUS(status));
    if (fflush(stdout) != 0)
        return 3;
    for (;;)
        pause();
}
