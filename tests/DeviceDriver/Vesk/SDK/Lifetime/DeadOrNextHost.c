/* A host on the shipped library in the test's umockdev test bed, in one of two parts.
 *
 * As the one that dies (argument "connect", "calibrate", "read", "scan" or "private"), it does that
 * without end, from the moment it prints "ready", until the test kills it: connects and drops the
 * device again; calibrates; reads the sample; scans; or takes dark raw records through a private slot.
 * For "read" and "scan" it calibrates first, prints "calibrated" and waits for the head on the
 * substrate.
 *
 * As the next host (argument "next" or "next-private"), it prints every call's code and what the call
 * gave back, one line each, and at the end the device messages it heard: "next" connects, calibrates
 * on the white tile, prints "calibrated", waits until it has heard the head turn to the substrate,
 * and reads the sample; "next-private" opens a slot and takes raw records with the lamp on, then
 * dark ones. Of a raw record only the words that a host interprets are printed (the dark pixels, the
 * sensor pixels and the temperature), so that no word the instrument leaves undefined tells two
 * records apart. */
#define _POSIX_C_SOURCE 200809L

#include "zenta/VeskPrivate.h"
#include "zenta/Zenta.h"

#include <stdatomic.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* A host that never gets what it waits for ends itself instead of the test. */
#define END_LIMIT_SECONDS 60
#define BAND_COUNT 36
#define RECORD_WORDS 137
#define RECORDS_ASKED 5
#define WAIT_STEPS 20000

/* Counted on the library's event thread, read on the host's. */
static atomic_int smPresses;
static atomic_int smReleases;
static atomic_int smRotations;
static atomic_int smDisconnections;

static void OnMessage(ZENTA_DeviceMessage xMessage, const char* xText)
{
    (void)xText;
    if (xMessage == ZENTA_MSG_BUTTON_PRESSED)
        atomic_fetch_add(&smPresses, 1);
    else if (xMessage == ZENTA_MSG_BUTTON_RELEASED)
        atomic_fetch_add(&smReleases, 1);
    else if (xMessage == ZENTA_MSG_SENSOR_ROTATED)
        atomic_fetch_add(&smRotations, 1);
    else if (xMessage == ZENTA_MSG_DEVICE_DISCONNECTED)
        atomic_fetch_add(&smDisconnections, 1);
}

static void Pause(void)
{
    const struct timespec step = {0, 1000000};
    nanosleep(&step, NULL);
}

static void Say(const char* xLine)
{
    puts(xLine);
    fflush(stdout);
}

static int WaitForSubstrate(void)
{
    int step;
    for (step = 0; step < WAIT_STEPS; ++step) {
        if (ZENTA_GetSensorPosition() == ZENTA_POSITION_SUBSTRATE)
            return 1;
        Pause();
    }
    return 0;
}

static int Calibrate(const char* xMode)
{
    return ZENTA_IsConnected() == ZENTA_NO_ERROR
        && ZENTA_SetOption("MeasurementMode", xMode) == ZENTA_NO_ERROR && ZENTA_Calibrate() == ZENTA_NO_ERROR;
}

static ZENTA_ResultType RawMeasure(
    uint8_t xLampOn, uint32_t xTicks, uint32_t xCount, uint32_t* xWritten, uint32_t (*xRecords)[RECORD_WORDS])
{
    uint32_t* samples[RECORDS_ASKED];
    VESK_RawMeasureSettingsType settings;
    uint32_t i;
    for (i = 0; i < RECORDS_ASKED; ++i)
        samples[i] = xRecords[i];
    memset(&settings, 0, sizeof settings);
    settings.deviceNumber = 0;
    settings.isLampOn = xLampOn;
    settings.integrationTicks = xTicks;
    settings.measureCount = xCount;
    *xWritten = RECORDS_ASKED;
    settings.sampleCount = xWritten;
    settings.samples = samples;
    return VESK_Private(VESK_RAW_MEASURE, &settings);
}

static ZENTA_ResultType OpenSlot(void)
{
    VESK_OpenDeviceType open;
    open.deviceNumber = 0;
    open.open = true;
    return VESK_Private(VESK_OPEN_DEVICE, &open);
}

static int Die(const char* xPart)
{
    static uint32_t records[RECORDS_ASKED][RECORD_WORDS];
    uint32_t written = 0;
    const int scan = strcmp(xPart, "scan") == 0;
    if (strcmp(xPart, "read") == 0 || scan) {
        if (!Calibrate(scan ? "ScanningReflectance" : "SingleReflectance"))
            return 2;
        if (scan)
            ZENTA_SetOption("Recognition", "RecognitionBasic");
        Say("calibrated");
        if (!WaitForSubstrate())
            return 2;
    } else if (strcmp(xPart, "calibrate") == 0) {
        if (ZENTA_IsConnected() != ZENTA_NO_ERROR
            || ZENTA_SetOption("MeasurementMode", "SingleReflectance") != ZENTA_NO_ERROR)
            return 2;
    } else if (strcmp(xPart, "private") == 0) {
        if (OpenSlot() != ZENTA_NO_ERROR)
            return 2;
    } else if (strcmp(xPart, "connect") != 0) {
        return 2;
    }
    Say("ready");
    for (;;) {
        if (strcmp(xPart, "connect") == 0) {
            (void)ZENTA_IsConnected();
            (void)ZENTA_SetOption("Reset", "Zenta");
        } else if (strcmp(xPart, "calibrate") == 0) {
            (void)ZENTA_Calibrate();
        } else if (strcmp(xPart, "private") == 0) {
            (void)RawMeasure(0, 87, 10, &written, records);
        } else {
            (void)ZENTA_TriggerMeasurement();
        }
    }
}

static void PrintValues(const char* xName, ZENTA_ResultType xCode, const float* xValues, int xCount)
{
    int i;
    printf("%s %d", xName, (int)xCode);
    for (i = 0; i < xCount; ++i)
        printf(" %.9g", (double)xValues[i]);
    printf("\n");
}

static int Next(void)
{
    float spectrum[BAND_COUNT];
    float colour[3];
    int step;
    ZENTA_RegisterDeviceMessageHandler(OnMessage);
    printf("connect %d\n", (int)ZENTA_IsConnected());
    printf("mode %d\n", (int)ZENTA_SetOption("MeasurementMode", "SingleReflectance"));
    printf("calibrate %d\n", (int)ZENTA_Calibrate());
    Say("calibrated");
    for (step = 0; step < WAIT_STEPS && atomic_load(&smRotations) == 0; ++step)
        Pause();
    printf("substrate %d\n", ZENTA_GetSensorPosition() == ZENTA_POSITION_SUBSTRATE ? 0 : 1);
    printf("measure %d\n", (int)ZENTA_TriggerMeasurement());
    memset(spectrum, 0, sizeof spectrum);
    PrintValues("spectrum", ZENTA_GetSpectrum(spectrum, 0), spectrum, BAND_COUNT);
    memset(colour, 0, sizeof colour);
    PrintValues("colour", ZENTA_GetTriStimulus(colour, 0), colour, 3);
    return 0;
}

static void PrintRecords(ZENTA_ResultType xCode, uint32_t xWritten, uint32_t (*xRecords)[RECORD_WORDS])
{
    uint32_t r;
    int word;
    printf("raw %d %u", (int)xCode, (unsigned)xWritten);
    for (r = 0; r < xWritten && r < RECORDS_ASKED; ++r) {
        printf(" |");
        for (word = 0; word < RECORD_WORDS; ++word)
            if (word == 2 || word == 3 || (word >= 6 && word <= 133) || word == 136)
                printf(" %u", (unsigned)xRecords[r][word]);
    }
    printf("\n");
}

static int NextPrivate(void)
{
    static uint32_t records[RECORDS_ASKED][RECORD_WORDS];
    uint32_t written = 0;
    ZENTA_ResultType code;
    printf("open %d\n", (int)OpenSlot());
    memset(records, 0, sizeof records);
    code = RawMeasure(1, 71, RECORDS_ASKED, &written, records);
    PrintRecords(code, written, records);
    memset(records, 0, sizeof records);
    code = RawMeasure(0, 87, RECORDS_ASKED, &written, records);
    PrintRecords(code, written, records);
    return 0;
}

int main(int argc, char** argv)
{
    int result;
    alarm(END_LIMIT_SECONDS);
    if (argc != 2)
        return 2;
    if (strcmp(argv[1], "next") == 0)
        result = Next();
    else if (strcmp(argv[1], "next-private") == 0)
        result = NextPrivate();
    else
        return Die(argv[1]);
    printf("heard %d presses, %d releases, %d disconnections\n", atomic_load(&smPresses),
        atomic_load(&smReleases), atomic_load(&smDisconnections));
    Say("end");
    return result;
}
