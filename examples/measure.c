/*
 * measure: a small host of the Zenta library, in plain C99.
 *
 * It walks the operator through one session with the instrument: calibrate on the white tile,
 * read a patch (spectrum, L*a*b*, densities), scan a strip against the chart it was printed from,
 * then read a display and the ambient light. Each step asks for the sensor head to be turned and
 * the button to be pressed, and waits for both through the C interface.
 *
 * Exits with 0 when every step succeeded, 1 when a step failed, and 2 when no instrument is
 * connected.
 */
#define _POSIX_C_SOURCE 199309L

#include <zenta/Zenta.h>

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

enum {
    kBands = 36,
    kFirstNm = 380,
    kStepNm = 10,
    kPollMs = 50,
    /* A person who has not acted after this long has walked away. */
    kWaitLimitMs = 120000,
    kExitFailed = 1,
    kExitNoInstrument = 2
};

/* The chart the strip was printed from, as L*a*b* (D50, 2 degree) in chart order. */
static const float kChart[][3] = {
    {73.17F, -44.89F, -23.71F},
    {66.47F, 54.35F, -34.10F},
    {89.91F, -8.98F, 78.12F},
    {20.04F, 0.00F, 0.00F},
    {53.72F, 59.45F, 46.38F},
    {57.47F, -68.14F, 29.65F},
    {34.07F, 24.78F, -66.26F},
    {61.65F, 0.00F, 0.00F},
};
static const char* const kChartNames[]
    = {"cyan", "magenta", "yellow", "black", "red", "green", "blue", "grey"};
enum { kChartPatches = sizeof kChart / sizeof kChart[0] };

/* The message of the last failure, as the library's error handler reported it. */
static char gLastMessage[512];

static void OnError(
    const char* xFunctionName, ZENTA_ResultType xResult, const char* xMessage, void* xUserData)
{
    (void)xFunctionName;
    (void)xResult;
    (void)xUserData;
    strncpy(gLastMessage, xMessage, sizeof gLastMessage - 1);
    gLastMessage[sizeof gLastMessage - 1] = '\0';
}

/* True when xResult is success; otherwise says which step failed and why. */
static int Succeeded(ZENTA_ResultType xResult, const char* xStep)
{
    if (xResult == ZENTA_NO_ERROR)
        return 1;
    printf("!! %s failed: code %d, %s\n", xStep, (int)xResult, gLastMessage);
    return 0;
}

static int SetOption(const char* xKey, const char* xValue)
{
    char step[128];
    snprintf(step, sizeof step, "setting %s to %s", xKey, xValue);
    return Succeeded(ZENTA_SetOption(xKey, xValue), step);
}

static void Pause(long xMilliseconds)
{
    struct timespec pause;
    pause.tv_sec = xMilliseconds / 1000;
    pause.tv_nsec = (xMilliseconds % 1000) * 1000000L;
    nanosleep(&pause, NULL);
}

static const char* PositionName(ZENTA_ResultType xPosition)
{
    switch (xPosition) {
    case ZENTA_POSITION_SUBSTRATE:
        return "measuring position";
    case ZENTA_POSITION_WHITE_TILE:
        return "white tile";
    case ZENTA_POSITION_PROJECTOR:
        return "projector position";
    case ZENTA_POSITION_AMBIENT:
        return "ambient diffuser";
    default:
        return "an unknown position";
    }
}

/*
 * Shows the prompt and waits until the button has been pressed with the head at xPosition. A
 * press with the head elsewhere is answered with a hint. 0 when the wait ended without that.
 */
static int AwaitOperator(ZENTA_ResultType xPosition, const char* xPrompt)
{
    long waited = 0;
    /* A press from before the prompt does not count, and a head that cannot be read ends the wait
     * before the operator is asked for anything. */
    ZENTA_ResultType position = ZENTA_GetSensorPosition();
    (void)ZENTA_ButtonPressed();
    if (position < ZENTA_POSITION_SUBSTRATE || position > ZENTA_POSITION_AMBIENT)
        return Succeeded(position, "reading the head's position");
    printf("\n>> %s Head: %s. Press the button when ready.\n", xPrompt, PositionName(xPosition));
    for (; waited < kWaitLimitMs; waited += kPollMs) {
        ZENTA_ResultType button = ZENTA_ButtonPressed();
        if (button == ZENTA_BUTTON_PRESSED || button == ZENTA_BUTTON_WAS_PRESSED) {
            position = ZENTA_GetSensorPosition();
            if (position == xPosition)
                return 1;
            if (position >= ZENTA_POSITION_SUBSTRATE && position <= ZENTA_POSITION_AMBIENT)
                printf(">> The head is at the %s. Turn it to the %s and press the button again.\n",
                    PositionName(position), PositionName(xPosition));
            else
                return Succeeded(position, "reading the head's position");
        } else if (button != ZENTA_BUTTON_NOT_PRESSED) {
            return Succeeded(button, "reading the button");
        }
        Pause(kPollMs);
    }
    printf("!! Nobody pressed the button within %d s.\n", kWaitLimitMs / 1000);
    return 0;
}

static int Calibrate(const char* xMode)
{
    if (!SetOption("MeasurementMode", xMode)
        || !AwaitOperator(ZENTA_POSITION_WHITE_TILE, "Calibration: put the instrument on its white tile.")
        || !Succeeded(ZENTA_Calibrate(), "calibration"))
        return 0;
    printf("   calibrated for %s\n", xMode);
    return 1;
}

static void PrintSpectrum(const float* xSpectrum)
{
    int band;
    for (band = 0; band < kBands; ++band) {
        if (band % 9 == 0)
            printf("%s   %d nm ", band == 0 ? "" : "\n", kFirstNm + band * kStepNm);
        printf(" %5.3f", xSpectrum[band]);
    }
    printf("\n");
}

static int ReadPatch(void)
{
    static const char* const channels[] = {"C", "M", "Y", "K"};
    float spectrum[kBands];
    float lab[3];
    float densities[4];
    int32_t automatic = -1;
    if (!SetOption("MeasurementMode", "SingleReflectance")
        || !AwaitOperator(ZENTA_POSITION_SUBSTRATE, "Patch: put the instrument on the patch.")
        || !Succeeded(ZENTA_TriggerMeasurement(), "measuring the patch")
        || !Succeeded(ZENTA_GetSpectrum(spectrum, 0), "reading the spectrum")
        || !Succeeded(ZENTA_GetTriStimulus(lab, 0), "reading L*a*b*")
        || !Succeeded(ZENTA_GetDensities(densities, &automatic, 0), "reading the densities"))
        return 0;
    printf("   Patch  L* %6.2f  a* %6.2f  b* %6.2f   (D50, 2 degree)\n", lab[0], lab[1], lab[2]);
    printf("   Densities (%s)  C %.2f  M %.2f  Y %.2f  K %.2f   auto: %s\n",
        ZENTA_GetOption("Colorimetric.DensityStandard"), densities[0], densities[1], densities[2],
        densities[3], automatic >= 0 && automatic < 4 ? channels[automatic] : "none");
    printf("   Reflectance\n");
    PrintSpectrum(spectrum);
    return 1;
}

static int ScanStrip(void)
{
    int32_t patches;
    int32_t i;
    float worst = 0.0F;
    if (!SetOption("MeasurementMode", "ScanningReflectance")
        || !SetOption("Recognition", "RecognitionCorrelation")
        || !SetOption("ReferenceChartColorSpace", "ReferenceChartLab")
        || !Succeeded(ZENTA_SetReferenceChartLine(&kChart[0][0], kChartPatches), "setting the chart")
        || !AwaitOperator(ZENTA_POSITION_SUBSTRATE,
            "Strip: put the instrument on the paper before the first patch; after the press, slide it along "
            "the strip.")
        || !Succeeded(ZENTA_TriggerMeasurement(), "scanning the strip"))
        return 0;
    patches = ZENTA_GetNumberOfAvailableSamples();
    printf("   Strip  %d patches, in chart order\n", (int)patches);
    printf("   %-2s %-11s %7s %7s %7s   %5s\n", "#", "patch", "L*", "a*", "b*", "dE76");
    for (i = 0; i < patches && i < kChartPatches; ++i) {
        float lab[3];
        float dL, da, db, dE;
        if (!Succeeded(ZENTA_GetTriStimulus(lab, i), "reading a patch"))
            return 0;
        dL = lab[0] - kChart[i][0];
        da = lab[1] - kChart[i][1];
        db = lab[2] - kChart[i][2];
        dE = sqrtf(dL * dL + da * da + db * db);
        worst = dE > worst ? dE : worst;
        printf("   %-2d %-11s %7.2f %7.2f %7.2f   %5.2f\n", (int)i + 1, kChartNames[i], lab[0], lab[1],
            lab[2], dE);
    }
    printf("   largest difference to the chart: dE76 %.2f\n", worst);
    return 1;
}

/* Measures in a non-reflectance mode and prints x, y and Y. */
static int ReadLight(const char* xMode, ZENTA_ResultType xPosition, const char* xPrompt, const char* xWhat)
{
    float xyY[3];
    int ok = Calibrate(xMode) && SetOption("ColorSpaceDescription.Type", "CIExyY")
        && AwaitOperator(xPosition, xPrompt) && Succeeded(ZENTA_TriggerMeasurement(), "measuring the light")
        && Succeeded(ZENTA_GetTriStimulus(xyY, 0), "reading x, y, Y");
    if (ok)
        printf("   %s  Y %8.2f   x %.4f  y %.4f\n", xWhat, xyY[2], xyY[0], xyY[1]);
    /* Reflectance values are asked for as L*a*b* again. */
    return SetOption("ColorSpaceDescription.Type", "CIELab") && ok;
}

int main(void)
{
    ZENTA_ResultType connected;
    int ok;
    /* Prompts must reach a reader at once, also through a pipe. */
    setvbuf(stdout, NULL, _IOLBF, 0);
    ZENTA_AddErrorHandler(OnError, NULL);

    connected = ZENTA_IsConnected();
    if (connected != ZENTA_NO_ERROR) {
        printf("No instrument found (code %d, %s). Connect it and run measure again.\n", (int)connected,
            gLastMessage);
        return kExitNoInstrument;
    }
    /* Each text of ZENTA_GetOption lasts only until this thread's next call of it. */
    printf("Library     Zenta %s\n", ZENTA_GetOption("SDKVersion"));
    printf("Instrument  %s\n", ZENTA_GetOption("SerialNumber"));

    ok = Calibrate("SingleReflectance") && ReadPatch() && ScanStrip()
        && ReadLight("SingleEmission", ZENTA_POSITION_SUBSTRATE,
            "Display: hold the instrument flat on the screen.", "Display")
        && ReadLight("SingleAmbientLight", ZENTA_POSITION_AMBIENT,
            "Ambient light: hold the instrument where the light is to be measured.", "Ambient");
    printf(ok ? "\nAll measurements done.\n" : "\nStopped.\n");
    /* Ends the connection: the library's threads stop and the indicator goes dark. */
    ZENTA_SetOption("Reset", "All");
    return ok ? 0 : kExitFailed;
}
