/*
 * Zenta: the C interface of the driver library for the handheld USB spectrophotometer.
 *
 * A host finds the instrument, has it calibrated, triggers measurements and reads back, per
 * measured sample, a spectrum of 36 values (380 to 730 nm in 10 nm steps), colour values and
 * densities. All settings are string options. Instrument events and error reports reach the host
 * through the callbacks below.
 *
 * Threads: make the calls from one thread at a time. Calibration and measurement block until
 * done. Error handlers run inside the failing call, on the calling thread; device-message handlers
 * run on the library's own threads.
 *
 * C99. Every integer that crosses this interface has a fixed width of 32 bits.
 */
#ifndef ZENTA_ZENTA_H
#define ZENTA_ZENTA_H

#include <stdint.h>

#if defined(__GNUC__)
#define ZENTA_API __attribute__((visibility("default")))
#else
#define ZENTA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Result code of the exported functions. 0 is success; 1000 to 1002 answer ZENTA_ButtonPressed,
 * 2000 to 2003 ZENTA_GetSensorPosition. Every failure also sets the options "LastError" (this
 * code), "LastErrorText" and "LastErrorNumber" (the library's internal error number).
 */
typedef enum ZENTA_ResultType {
    /* Success. */
    ZENTA_NO_ERROR = 0,
    /* The instrument failed to open, is not open, or its USB pipes failed to reset. */
    ZENTA_DEVICE_NOT_OPEN = 1,
    /* No instrument is connected. */
    ZENTA_NOT_CONNECTED = 2,
    /* A USB transfer failed, or raw data from the instrument is inconsistent. */
    ZENTA_DEVICE_COMMUNICATION_ERROR = 3,
    /* Flash contents, calibration data or chip id of the instrument are invalid. */
    ZENTA_INVALID_DEVICE_DATA = 4,
    /* No measurement mode is set. */
    ZENTA_NO_MEASUREMENT_MODE = 5,
    /* The instrument is not calibrated, or the calibration has expired. */
    ZENTA_NOT_CALIBRATED = 6,
    /* The sensor head is in the wrong position for the operation. */
    ZENTA_WRONG_SENSOR_POSITION = 7,
    /* A paper-relative value was asked for and no substrate was set. */
    ZENTA_NO_SUBSTRATE = 8,
    /* No usable patches were found in a scan. */
    ZENTA_STRIP_RECOGNITION_FAILED = 9,
    /* Too few or too many patches, a strip too short, or no alignment with the reference line. */
    ZENTA_CHART_CORRELATION_FAILED = 10,
    /* The reference chart line is missing or does not fit the patches. */
    ZENTA_NO_REFERENCE_DATA = 11,
    /* No measurement done, sample index out of range, missing user data, no bright samples. */
    ZENTA_DATA_NOT_AVAILABLE = 12,
    /* An argument, option key or option value is invalid. */
    ZENTA_INVALID_ARGUMENT = 13,
    /* Any other known failure. */
    ZENTA_OTHER_ERROR = 15,
    /* A failure without a known cause. */
    ZENTA_UNKNOWN_ERROR = 16,
    /* The instrument's button is pressed. */
    ZENTA_BUTTON_PRESSED = 1000,
    /* The button is not pressed. */
    ZENTA_BUTTON_NOT_PRESSED = 1001,
    /* The button is released now, but was pressed since the last query. */
    ZENTA_BUTTON_WAS_PRESSED = 1002,
    /* The sensor head is on the substrate position. */
    ZENTA_POSITION_SUBSTRATE = 2000,
    /* The sensor head is on the white tile. */
    ZENTA_POSITION_WHITE_TILE = 2001,
    /* The sensor head is in the projector position. */
    ZENTA_POSITION_PROJECTOR = 2002,
    /* The sensor head is in the ambient-light position. */
    ZENTA_POSITION_AMBIENT = 2003
} ZENTA_ResultType;

/*
 * An instrument event as passed to the device-message handlers, with a text: the instrument's
 * serial number, or empty for ZENTA_MSG_DEVICE_ATTACHED.
 */
typedef enum ZENTA_DeviceMessage {
    ZENTA_MSG_BUTTON_PRESSED = 0,
    ZENTA_MSG_BUTTON_RELEASED = 1,
    ZENTA_MSG_SENSOR_ROTATED = 2,
    /* The instrument is gone. */
    ZENTA_MSG_DEVICE_DISCONNECTED = 3,
    /* An instrument was attached to USB. */
    ZENTA_MSG_DEVICE_ATTACHED = 4
} ZENTA_DeviceMessage;

/*
 * Error handler: called with the name of the failing exported function, its result code and the
 * message of the failure. The texts are valid only during the call.
 */
typedef void (*ZENTA_ErrorHandler)(const char* xFunctionName, ZENTA_ResultType xResult, const char* xMessage);

/* Error handler with the user data given when it was added. */
typedef void (*ZENTA_ErrorHandlerEx)(
    const char* xFunctionName, ZENTA_ResultType xResult, const char* xMessage, void* xUserData);

/* Device-message handler: called with the message and its text, valid only during the call. */
typedef void (*ZENTA_DeviceMessageHandler)(ZENTA_DeviceMessage xMessage, const char* xText);

/* Device-message handler with the user data given when it was added. */
typedef void (*ZENTA_DeviceMessageHandlerEx)(
    ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData);

/* Sets the one registered error handler (NULL removes it); returns the previous one, NULL on error. */
ZENTA_API ZENTA_ErrorHandler ZENTA_RegisterErrorHandler(ZENTA_ErrorHandler xCallback);

/* Sets the one registered device-message handler (NULL removes it); returns the previous one,
 * NULL on error. */
ZENTA_API ZENTA_DeviceMessageHandler ZENTA_RegisterDeviceMessageHandler(ZENTA_DeviceMessageHandler xCallback);

/* The value of option xKey as text, valid until the next call of this function; "" on error. */
ZENTA_API const char* ZENTA_GetOption(const char* xKey);

/* The number of result spectra of the last measurement; 0 on error. */
ZENTA_API int32_t ZENTA_GetNumberOfAvailableSamples(void);

/* Adds an error handler, or replaces the user data of one already added. 13 for NULL. */
ZENTA_API ZENTA_ResultType ZENTA_AddErrorHandler(ZENTA_ErrorHandlerEx xCallback, void* xUserData);

/* Removes an added error handler; NULL removes all of them. */
ZENTA_API ZENTA_ResultType ZENTA_RemoveErrorHandler(ZENTA_ErrorHandlerEx xCallback);

/* Adds a device-message handler, or replaces the user data of one already added. 13 for NULL. */
ZENTA_API ZENTA_ResultType ZENTA_AddDeviceMessageHandler(
    ZENTA_DeviceMessageHandlerEx xCallback, void* xUserData);

/* Removes an added device-message handler; NULL removes all of them. */
ZENTA_API ZENTA_ResultType ZENTA_RemoveDeviceMessageHandler(ZENTA_DeviceMessageHandlerEx xCallback);

/* 0 when an instrument is connected, connecting it when needed; else the connection's failure. */
ZENTA_API ZENTA_ResultType ZENTA_IsConnected(void);

/* ZENTA_BUTTON_PRESSED, ZENTA_BUTTON_NOT_PRESSED or ZENTA_BUTTON_WAS_PRESSED. */
ZENTA_API ZENTA_ResultType ZENTA_ButtonPressed(void);

/* One of ZENTA_POSITION_SUBSTRATE to ZENTA_POSITION_AMBIENT. */
ZENTA_API ZENTA_ResultType ZENTA_GetSensorPosition(void);

/* Calibrates the instrument for the current measurement mode; blocks until done. */
ZENTA_API ZENTA_ResultType ZENTA_Calibrate(void);

/* Measures in the current measurement mode; blocks until done. */
ZENTA_API ZENTA_ResultType ZENTA_TriggerMeasurement(void);

/* Copies the 36 values of result spectrum xIndex into xSpectrum. */
ZENTA_API ZENTA_ResultType ZENTA_GetSpectrum(float* xSpectrum, int32_t xIndex);

/* Writes the 3 colour values of sample xIndex, in the colour space of option
 * "ColorSpaceDescription.Type". */
ZENTA_API ZENTA_ResultType ZENTA_GetTriStimulus(float* xTristimulus, int32_t xIndex);

/* Writes the 4 densities of sample xIndex and the index of the automatic channel. */
ZENTA_API ZENTA_ResultType ZENTA_GetDensities(float* xDensities, int32_t* xAutoDensityIndex, int32_t xIndex);

/* Writes the density of sample xIndex. */
ZENTA_API ZENTA_ResultType ZENTA_GetDensity(float* xDensity, int32_t xIndex);

/* Sets the substrate (paper white) from a spectrum of 36 values. */
ZENTA_API ZENTA_ResultType ZENTA_SetSubstrate(const float* xSpectrum);

/* Sets option xKey to the text xValue. */
ZENTA_API ZENTA_ResultType ZENTA_SetOption(const char* xKey, const char* xValue);

/* Sets the reference chart line: xLineSize floats, 3 per patch (Lab, RGB) or 4 (CMYK). */
ZENTA_API ZENTA_ResultType ZENTA_SetReferenceChartLine(const float* xReferenceChartLine, int32_t xLineSize);

#ifdef __cplusplus
}
#endif

#endif /* ZENTA_ZENTA_H */
