/* A host written in C99, linked against the shipped library: the public headers compile, the names
 * link, and a failure reaches the host as a code and a handler call. */
#include "zenta/VeskPrivate.h"
#include "zenta/Zenta.h"

#include <stdio.h>
#include <string.h>

static int gCalls = 0;
static ZENTA_ResultType gCode = ZENTA_NO_ERROR;
/* Static storage starts as zeros and OnError copies at most 63 bytes here, so the last byte still
   ends a longer name that was cut. */
static char gFunction[64];
static char gMessage[128];
static void* gUserData = NULL;

static void OnError(
    const char* xFunctionName, ZENTA_ResultType xResult, const char* xMessage, void* xUserData)
{
    ++gCalls;
    gCode = xResult;
    strncpy(gFunction, xFunctionName, sizeof gFunction - 1);
    strncpy(gMessage, xMessage, sizeof gMessage - 1);
    gUserData = xUserData;
}

/* Returns 1 for a failed condition, so main can add up the failures and still run the later
   checks. */
static int Check(int xCondition, const char* xWhat)
{
    if (!xCondition)
        fprintf(stderr, "failed: %s\n", xWhat);
    return xCondition ? 0 : 1;
}

int main(void)
{
    int failures = 0;
    /* Only its address matters: it must come back to OnError as the user data. */
    int marker = 0;
    VESK_OpenDeviceType open = {127, true};

    failures += Check(ZENTA_AddErrorHandler(OnError, &marker) == ZENTA_NO_ERROR, "adding a handler");
    /* Gives NULL although OnError was added just before, and the next failure must still reach
       OnError. */
    failures += Check(ZENTA_RegisterErrorHandler(NULL) == NULL, "no handler registered before");
    failures += Check(VESK_Private(VESK_OPEN_DEVICE, &open) == ZENTA_DEVICE_NOT_OPEN, "slot 127 refused");
    /* A count of exactly 1 also shows that the two calls before the refused one reported nothing. */
    failures
        += Check(gCalls == 1 && gCode == ZENTA_DEVICE_NOT_OPEN && gUserData == &marker, "handler heard it");
    failures += Check(strcmp(gFunction, "VESK_Private") == 0, "function name");
    failures += Check(strcmp(gMessage, "Invalid device number") == 0, "message");
    failures += Check(ZENTA_RemoveErrorHandler(NULL) == ZENTA_NO_ERROR, "removing the handlers");
    /* The call fails before gCalls is read, so a count still at 1 proves that OnError was not run. */
    failures += Check(VESK_Private(VESK_OPEN_DEVICE, NULL) == ZENTA_INVALID_ARGUMENT && gCalls == 1,
        "a removed handler hears nothing");
    return failures == 0 ? 0 : 1;
}
