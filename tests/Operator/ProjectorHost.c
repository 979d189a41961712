/*
 * A host that reads a light at the projector position: calibrates the emission mode on the white
 * tile, asks for the projector's light, and exits with 0 only when its luminance Y is well above
 * the dark reading's (about 0), that is when the operator's light reached the head through its
 * window.
 */
#define _POSIX_C_SOURCE 199309L

#include <zenta/Zenta.h>

#include <stdio.h>
#include <time.h>

/* Far above a dark reading and far below the light laid. */
static const float kLitY = 10.0F;

static int AwaitButton(const char* xPrompt)
{
    const struct timespec pause = {0, 50000000};
    ZENTA_ResultType button;
    (void)ZENTA_ButtonPressed();
    printf(">> %s Press the button.\n", xPrompt);
    while ((button = ZENTA_ButtonPressed()) == ZENTA_BUTTON_NOT_PRESSED)
        nanosleep(&pause, NULL);
    return button == ZENTA_BUTTON_PRESSED;
}

int main(void)
{
    float xyY[3];
    setvbuf(stdout, NULL, _IOLBF, 0);
    if (ZENTA_SetOption("MeasurementMode", "SingleEmission") != ZENTA_NO_ERROR
        || ZENTA_SetOption("ColorSpaceDescription.Type", "CIExyY") != ZENTA_NO_ERROR
        || !AwaitButton("Calibration: the white tile. Head: white tile.")
        || ZENTA_Calibrate() != ZENTA_NO_ERROR
        || !AwaitButton("Projector: the projector's light. Head: projector position.")
        || ZENTA_GetSensorPosition() != ZENTA_POSITION_PROJECTOR
        || ZENTA_TriggerMeasurement() != ZENTA_NO_ERROR || ZENTA_GetTriStimulus(xyY, 0) != ZENTA_NO_ERROR) {
        printf("failed: %s\n", ZENTA_GetOption("LastErrorText"));
        return 1;
    }
    printf("projector  Y %.2f  x %.4f  y %.4f\n", xyY[2], xyY[0], xyY[1]);
    return xyY[2] > kLitY ? 0 : 1;
}
