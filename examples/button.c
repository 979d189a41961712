/*
 * button: a host that acts on the instrument's button through a device-message handler, in C99.
 *
 * The handler runs on one of the library's threads. It makes no call into the library and waits for
 * nothing: it copies the message into a pipe and returns. The host's own thread reads the pipe and
 * makes the calls, which never wait for a handler's thread. A handler never calls the library in a
 * loop until a call is not refused: the thread inside may be waiting for that very handler.
 *
 * Calibrates at the first press, measures at the second. Exits with 0 when both succeeded, 1 when
 * a step failed, 2 when no instrument is connected.
 */
#define _POSIX_C_SOURCE 200809L

#include <zenta/Zenta.h>

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { kWaitLimitMs = 120000, kExitFailed = 1, kExitNoInstrument = 2 };

/* One message as the handler hands it over; its text is valid only during the call, so it is copied.
 * A write of this size to a pipe is never split. */
typedef struct {
    ZENTA_DeviceMessage message;
    char serialNumber[32];
} Handover;

static int gPipe[2];

static void OnMessage(ZENTA_DeviceMessage xMessage, const char* xText)
{
    Handover handover;
    ssize_t written;
    memset(&handover, 0, sizeof handover);
    handover.message = xMessage;
    strncpy(handover.serialNumber, xText, sizeof handover.serialNumber - 1);
    /* The write end does not block: should the pipe ever be full, the message is lost, not waited for. */
    written = write(gPipe[1], &handover, sizeof handover);
    (void)written;
}

/* On the host's thread: waits for the next press. 0 when none came in time. */
static int AwaitPress(const char* xPrompt)
{
    Handover handover;
    struct pollfd pipeEnd;
    pipeEnd.fd = gPipe[0];
    pipeEnd.events = POLLIN;
    printf("\n>> %s Press the button when ready.\n", xPrompt);
    fflush(stdout);
    while (poll(&pipeEnd, 1, kWaitLimitMs) == 1 && read(gPipe[0], &handover, sizeof handover) > 0) {
        if (handover.message == ZENTA_MSG_BUTTON_PRESSED) {
            printf("   pressed on %s\n", handover.serialNumber);
            return 1;
        }
    }
    printf("!! Nobody pressed the button.\n");
    return 0;
}

static int Succeeded(ZENTA_ResultType xResult, const char* xStep)
{
    if (xResult != ZENTA_NO_ERROR)
        printf("!! %s failed: code %d\n", xStep, (int)xResult);
    return xResult == ZENTA_NO_ERROR;
}

int main(void)
{
    float lab[3];
    int done;
    const ZENTA_ResultType connected = ZENTA_IsConnected();
    if (connected != ZENTA_NO_ERROR) {
        printf("!! No instrument found (code %d)\n", (int)connected);
        return kExitNoInstrument;
    }
    if (pipe(gPipe) != 0 || fcntl(gPipe[1], F_SETFL, O_NONBLOCK) != 0)
        return kExitFailed;
    ZENTA_RegisterDeviceMessageHandler(OnMessage);
    done = Succeeded(ZENTA_SetOption("MeasurementMode", "SingleReflectance"), "setting the mode")
        && AwaitPress("Calibration: put the instrument on its white tile. Head: white tile.")
        && Succeeded(ZENTA_Calibrate(), "calibration")
        && AwaitPress("Patch: put the instrument on the patch. Head: measuring position.")
        && Succeeded(ZENTA_TriggerMeasurement(), "measuring")
        && Succeeded(ZENTA_GetTriStimulus(lab, 0), "reading L*a*b*");
    if (done)
        printf("   L* %.2f  a* %.2f  b* %.2f\n", lab[0], lab[1], lab[2]);
    /* Ends the library's threads, and so waits for a handler still running, before the pipe goes. */
    ZENTA_SetOption("Reset", "All");
    close(gPipe[0]);
    close(gPipe[1]);
    return done ? 0 : kExitFailed;
}
