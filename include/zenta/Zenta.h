/*
 * Zenta: the C interface of the driver library for the handheld USB spectrophotometer.
 *
 * A host finds the instrument, has it calibrated, triggers measurements and reads back, per
 * measured sample, a spectrum of 36 values (380 to 730 nm in 10 nm steps), colour values and
 * densities. All settings are string options. Instrument events and error reports reach the host
 * through the callbacks below.
 *
 * Threads: any thread may call, and the calls run one at a time: a call that comes while another
 * thread is inside the library waits until that call has returned, so every call also waits for a
 * call that a handler makes (a measurement from a handler holds the host's thread for its second,
 * "Say" for seconds a character). Calibration and measurement block until done. Error handlers run
 * inside the failing call, on its thread, and may call in at once. Device-message handlers run on the
 * library's own threads; a call from one of them that finds another thread inside is refused at
 * once instead of waiting, since that thread may be waiting for the handler's: it returns
 * ZENTA_LIBRARY_BUSY, or "", NULL or 0 where the function returns a text, a handler or a count (so
 * from a handler those may mean refused, and the handler's own read of "LastError" is refused too),
 * does nothing else (it leaves the last error alone and calls no error handler) and logs one line at
 * level 4. No code that the library calls (device-message handlers, error handlers on its threads,
 * the logging library) may wait for a thread that calls the library, nor for a lock that such a
 * thread holds around a call, nor for a thread that may end the process. Nor does a handler retry a
 * refused call in a loop: the thread inside may be waiting for that very handler. The safe handler
 * hands its message over to the host's own thread without waiting (a flag, a pipe or a queue) and
 * returns; the host's thread, which is never refused, makes the calls (examples/button.c).
 *
 * Some calls wait for a handler that is running to return. "Reset", a call that needs the
 * instrument after ZENTA_MSG_DEVICE_DISCONNECTED, and the end of the process wait for the
 * registered handler on the instrument's event thread; if it blocks, they stall about 5.3 s, after
 * which its thread is let go, to be joined at a later call once it has ended. Until such a handler
 * returns, its thread holds the instrument, and calls that need it fail: ZENTA_IsConnected with
 * ZENTA_DEVICE_NOT_OPEN ("Device already open by other process"), the others with
 * ZENTA_NOT_CONNECTED. Unloading the library waits for it to return, holding the system's loader
 * lock, so that meanwhile every other thread's dlopen and dlsym wait too; the unload hangs for good
 * if the handler loads or looks up a library (dlopen, dlsym, dladdr, iconv_open, name look-ups
 * through plug-in modules), first uses a thread-local object with a destructor, waits for the
 * unloading thread or for a lock that it holds around dlclose, or retries a refused call in a loop.
 * Changing the device-message handlers, "Reset" = "All", unloading and the end of the process wait
 * for an added handler or an attach handler, and if one blocks they hang for good.
 *
 * Unloading (the last dlclose) does what "Reset" = "All" does, once the call inside has returned, and
 * waits for every thread that the library let go. A host unloads only when none of its other threads
 * is inside a call or about to enter one, and never from a handler, an error handler or any code that
 * the library calls: a call that runs after the library's code is unmapped cannot be made safe. The
 * end of the process is no unload: on a host thread it waits for the call inside and does what
 * "Reset" = "All" does (on one of the library's threads, when a handler ends the process, only if no
 * call is inside), but a thread let go that still runs is not waited for (the process ends it), so a
 * host whose handler blocks while it quits still ends after the stall above. From the moment the end
 * or the unload begins, every call on any thread returns at once ZENTA_NOT_CONNECTED, or "", NULL or
 * 0 where the function returns a text, a handler or a count: it connects nothing, logs nothing,
 * leaves the last error alone and calls no error handler. Only the thread of the call inside still
 * gets in again (its error handler calling back), so the end waits for that one call, not for a
 * thread that calls again and again. The end comes where the process ends the objects made at the
 * first call that takes the device manager (any call but the error-handler functions and
 * VESK_Private), and without such a call where the process ends the library itself: exit handlers and
 * global objects made after that call still find the library whole, those made before it get that
 * code. The ones that find it whole come before the end and call as any call does: theirs wait for
 * the call inside, also behind a thread that calls back to back without pause. Nor may an exit
 * handler call the library after main has ended with pthread_exit: the system then runs the exit
 * handlers on the last thread to end, the call starts threads of the library, and the end of one of
 * them starts the process's end once more, which waits for the first: the process hangs. An unload
 * that comes after the end (an exit handler of a plug-in host that unloads) waits for nothing: when
 * the end left something of the library running (a thread let go, or the call inside that a handler's
 * end left alone), the library stays mapped for the rest of the process and dlclose only drops the
 * host's reference; otherwise it unloads. A handler blocked inside the system's loader (in dlopen,
 * say) holds up the end of the process whatever the library does: the system's exit waits for the
 * loader's lock.
 *
 * A child that the host forks holds a copy of the library and shares the instrument's connection, but
 * has none of the library's threads: there every call returns at once ZENTA_NOT_CONNECTED, or "",
 * NULL or 0, and connects nothing, and the child's end and an unload in it do nothing, so the
 * parent's instrument is left as it is. A child that wants the instrument starts anew after exec. A
 * child that lives on without exec keeps the parent's open connection: once the parent has ended
 * normally, which gives the instrument up, that is harmless; but when the parent was killed, or its
 * end left the instrument to a call inside, the instrument stays claimed until that child ends, and
 * the next host's ZENTA_IsConnected fails meanwhile with ZENTA_DEVICE_NOT_OPEN ("Device already open
 * by other process").
 *
 * The last error is one for the whole process: with several threads, an error handler, which runs
 * inside the failing call, is the way to learn a failure's text.
 *
 * C99. Integers crossing this interface have fixed widths (stdint.h); enumerations are 32 bits.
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

/* C99 names its types with typedef. NOLINTBEGIN(modernize-use-using) */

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
    /* No instrument is connected, or the process is ending. */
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
    /* A paper-relative density was asked for and no substrate was set. (Paper-relative colour
     * values without a substrate fail with ZENTA_UNKNOWN_ERROR.) */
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
    /* Refused: called from a device-message handler while another thread was inside the library.
     * Nothing was done, and the last error is that of the other thread's call. */
    ZENTA_LIBRARY_BUSY = 14,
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
 * Error handler: called once for every failing exported call, with the name of that function, its
 * result code and the message of the failure. It runs on the thread that made the failing call,
 * before that call returns; the added handlers run first, in ascending order of their addresses,
 * then the registered one. The texts are valid only during the call.
 *
 * A handler may call the library. ZENTA_GetOption of "LastError", "LastErrorText" or
 * "LastErrorNumber" then shows the failure being reported; other calls clear or replace the last
 * error meanwhile, but the failing call still returns its own code and leaves its own error to be
 * read when it returns. A handler may add and remove error handlers: one removed is not called
 * any more, one added is called in the same round if its address comes later. An exception thrown
 * by a C++ handler is dropped.
 */
typedef void (*ZENTA_ErrorHandler)(const char* xFunctionName, ZENTA_ResultType xResult, const char* xMessage);

/* Error handler with the user data given when it was added. */
typedef void (*ZENTA_ErrorHandlerEx)(
    const char* xFunctionName, ZENTA_ResultType xResult, const char* xMessage, void* xUserData);

/*
 * Device-message handler: called with the message and its text, which is valid only during the
 * call. It runs on one of the library's threads, never on the host's calling thread, and holds up
 * the delivery of later messages while it runs, so it should return quickly.
 *
 * The registered handler runs on the thread that noticed the event (the instrument's event thread,
 * or the thread that watches for attached instruments). The added handlers run on the library's
 * message thread, in ascending order of their addresses.
 *
 * A handler may call the library, adding and removing device-message handlers and setting "Reset"
 * included: one removed is not called any more, one added hears the next message at the latest.
 * "Reset", or a call that needs the instrument after ZENTA_MSG_DEVICE_DISCONNECTED, lets the
 * instrument go before the call returns (its LED goes off), and the next call that needs the
 * instrument connects it anew. While another thread is inside the library, a handler's call is
 * refused with ZENTA_LIBRARY_BUSY (see "Threads" above); a handler does not retry it, but hands the
 * message over to the host's thread, which makes the call.
 *
 * An exception thrown by a C++ handler is dropped.
 */
typedef void (*ZENTA_DeviceMessageHandler)(ZENTA_DeviceMessage xMessage, const char* xText);

/* Device-message handler with the user data given when it was added. */
typedef void (*ZENTA_DeviceMessageHandlerEx)(
    ZENTA_DeviceMessage xMessage, const char* xText, void* xUserData);

/*
 * Every function below records its failure: it sets the options "LastError", "LastErrorText" and
 * "LastErrorNumber", calls the error handlers, and returns the value given for an error. Every call
 * but ZENTA_GetOption of one of those three options first clears the last error. No function
 * throws. Functions other than the three error-handler functions and VESK_Private connect the
 * instrument when they need it; without one, those that need it fail with ZENTA_NOT_CONNECTED.
 */

/* Puts xCallback in place of the registered error handler (NULL removes it) and returns the one it
 * replaces, NULL when there was none or on error. Touches no instrument. */
ZENTA_API ZENTA_ErrorHandler ZENTA_RegisterErrorHandler(ZENTA_ErrorHandler xCallback);

/* Adds an error handler with xUserData, or gives one already added the new user data. Returns 0,
 * or ZENTA_INVALID_ARGUMENT for NULL (which is not recorded as an error). Touches no instrument. */
ZENTA_API ZENTA_ResultType ZENTA_AddErrorHandler(ZENTA_ErrorHandlerEx xCallback, void* xUserData);

/* Removes an added error handler; NULL removes all of them. The registered handler stays. Returns
 * 0, also when it was not added. Touches no instrument. */
ZENTA_API ZENTA_ResultType ZENTA_RemoveErrorHandler(ZENTA_ErrorHandlerEx xCallback);

/* Puts xCallback in place of the registered device-message handler (NULL removes it) and returns
 * the one it replaces, NULL on error. A handler set starts the attach messages: one
 * ZENTA_MSG_DEVICE_ATTACHED for each instrument attached from then on (instruments already attached
 * give none: poll ZENTA_IsConnected for those). NULL ends them, for the added handlers too. */
ZENTA_API ZENTA_DeviceMessageHandler ZENTA_RegisterDeviceMessageHandler(ZENTA_DeviceMessageHandler xCallback);

/* Adds a device-message handler with xUserData, or gives one already added the new user data, and
 * starts the message thread and the attach messages. Returns 0, or ZENTA_INVALID_ARGUMENT for NULL
 * (which is not recorded as an error). */
ZENTA_API ZENTA_ResultType ZENTA_AddDeviceMessageHandler(
    ZENTA_DeviceMessageHandlerEx xCallback, void* xUserData);

/* Removes an added device-message handler; NULL removes all of them. When none is left, the message
 * thread stops, messages still waiting are dropped, and the attach messages end, for the registered
 * handler too. Returns 0, also when it was not added. */
ZENTA_API ZENTA_ResultType ZENTA_RemoveDeviceMessageHandler(ZENTA_DeviceMessageHandlerEx xCallback);

/*
 * Sets option xKey to the text xValue. Neither may be NULL, and xKey not empty (an empty value is
 * fine). Returns 0, or for example ZENTA_INVALID_ARGUMENT for a read-only option, an unknown
 * measurement mode or, with an instrument connected, a key that no set holds. A global option is
 * set in the global options when no instrument can be connected; otherwise the instrument's options
 * are searched first. Without an instrument every other key fails with ZENTA_NOT_CONNECTED: a key
 * that only an instrument has, and a misspelt one ("NoSuchKey", "Colorimetric.NoSuch") too.
 *
 * Only what the option's type needs is checked here. A numeric setting that does not convert whole
 * ("abc" or "" for "IntegrationTime", "2.5" for a count) fails with ZENTA_UNKNOWN_ERROR and the text
 * "bad lexical cast: ...", which does not name the option; a number that converts but makes no sense
 * ("IntegrationTime" "-5", "NumberOfDarkSamples" "0") is taken, and the next calibration or
 * measurement fails. "MeasurementMode" and "Recognition" are checked at once. The illuminant,
 * observer, white base, density standard, density filter mode and colour space are stored whatever
 * their text ("d65", "10", "sRGB", "D65 " all return 0): a bad one fails every later
 * ZENTA_GetTriStimulus, ZENTA_GetDensity and ZENTA_GetDensities with ZENTA_UNKNOWN_ERROR until it is
 * set right, except an illuminant or colour space that reads but has no table or conversion ("F13",
 * "CMYK"), which fails ZENTA_GetTriStimulus alone. A bad LED pattern fails the next calibration or
 * measurement with ZENTA_INVALID_ARGUMENT, and a bad "IndicatorLEDOpen" the next connection.
 *
 * "Reset" = "All" ends the instrument's connection and the library's threads (the LED goes off),
 * drops the device-message handlers, the registered one and the added ones (so the attach messages
 * end too), and puts the global options back to their defaults at the next call; the error handlers
 * stay, and the last error is that of the reset itself, as after any call. "Reset" = "Zenta" drops
 * the connected instrument with its options, which is connected anew at the next call that needs
 * it, uncalibrated and with the options of the device and of the measurement handlers at their
 * defaults ("MeasurementMode" undefined, "ReflectanceIlluminationKeyBackup" "D50"): the host sets
 * them again; the global options stay, so after a reset in a light mode "Colorimetric.Illumination"
 * is still "Emission", and a light mode chosen before any reflectance mode keeps that aside as the
 * reflectance illuminant: choose a reflectance mode first, or set the illuminant again after it.
 * Any other value fails with ZENTA_INVALID_ARGUMENT; without an instrument every value but "All"
 * fails with ZENTA_NOT_CONNECTED.
 * "Say" blinks the text in Morse code on the LED (capital letters, digits and . , ? : - @; any other
 * character is a pause) and returns when done, 1 to 6 seconds per character.
 */
ZENTA_API ZENTA_ResultType ZENTA_SetOption(const char* xKey, const char* xValue);

/*
 * The value of option xKey as text. The text belongs to the library and stays valid until the same
 * thread calls this function again or ends, and at the latest until the library is unloaded; a
 * device-message handler's text is therefore valid only until the handler returns: copy what is to
 * be kept. Each thread has its own, and while a thread lives no other thread changes or frees it. A
 * host thread's text stays after the thread ends, unused, until a thread with the same id reads an
 * option or the library is unloaded. Returns "" on error; read "LastError" afterwards to tell an
 * error from an empty value (a handler's read of it is refused too while another thread is inside:
 * leave that to the host's thread). Reading "LastError", "LastErrorText" or "LastErrorNumber" gives
 * the error of the call before and changes nothing. Reading a global option connects the instrument
 * when one is attached, and the instrument's options then answer first.
 */
ZENTA_API const char* ZENTA_GetOption(const char* xKey);

/* 0 when an instrument is connected, connecting the first attached one when needed; else the code of
 * the connection's failure: ZENTA_NOT_CONNECTED without an instrument, ZENTA_DEVICE_NOT_OPEN when it
 * cannot be opened, ZENTA_INVALID_DEVICE_DATA for calibration data that are damaged or not its own.
 *
 * After a host that died (killed, crashed, _exit) amid its work, the instrument may still hold, or
 * still be producing, an answer or events that nobody will read: the system gives up a dead process's
 * claim without telling the device. A connection therefore begins by reading and dropping what the
 * instrument holds until its pipes stay quiet for some 50 ms (which every connection costs once), so
 * that presses, releases and head turns made before it are never heard. An answer still being
 * produced then comes ahead of the connection's first one, which shows it: that first call fails with
 * ZENTA_DEVICE_COMMUNICATION_ERROR (the answer waited out and dropped), and the next one connects.
 * While the instrument keeps sending for seconds (a dead host's scan) the connection fails with
 * ZENTA_DEVICE_NOT_OPEN. No value of a dead host's answer is returned as this host's: this rests on
 * an instrument that answers requests in the order it received them. The calibration is the host's
 * own and never inherited; the LED shows what the dead host set until this one connects. */
ZENTA_API ZENTA_ResultType ZENTA_IsConnected(void);

/* Whether the button was pressed since the last query: ZENTA_BUTTON_PRESSED or
 * ZENTA_BUTTON_NOT_PRESSED. With option "UseAdvancedButtonPressMode" other than "no" it asks the
 * instrument: ZENTA_BUTTON_PRESSED while it is held down, ZENTA_BUTTON_WAS_PRESSED once after a
 * press that has ended. Each query forgets the press it reports. */
ZENTA_API ZENTA_ResultType ZENTA_ButtonPressed(void);

/* Where the sensor head stands: ZENTA_POSITION_SUBSTRATE, ZENTA_POSITION_WHITE_TILE,
 * ZENTA_POSITION_AMBIENT or ZENTA_POSITION_PROJECTOR; asks the instrument. */
ZENTA_API ZENTA_ResultType ZENTA_GetSensorPosition(void);

/* Calibrates for the option "MeasurementMode"; blocks until done. Fails with
 * ZENTA_NO_MEASUREMENT_MODE without a mode, ZENTA_WRONG_SENSOR_POSITION when the head is not where
 * the calibration needs it, ZENTA_OTHER_ERROR when the head was turned meanwhile. */
ZENTA_API ZENTA_ResultType ZENTA_Calibrate(void);

/* Measures in the option "MeasurementMode" and keeps the samples until the next measurement or mode
 * change; blocks until done. Fails with ZENTA_NO_MEASUREMENT_MODE, ZENTA_NOT_CALIBRATED (also when
 * the calibration has expired, and when a calibration with "CalibrateAmbientOnRobot" "yes" was made
 * at another integration time than the reading's), ZENTA_WRONG_SENSOR_POSITION, and in scans with
 * ZENTA_STRIP_RECOGNITION_FAILED, ZENTA_CHART_CORRELATION_FAILED or ZENTA_NO_REFERENCE_DATA. When
 * the head was turned meanwhile it fails with ZENTA_OTHER_ERROR, and the samples stay readable. */
ZENTA_API ZENTA_ResultType ZENTA_TriggerMeasurement(void);

/* The number of samples of the last measurement. Returns 0 on error, and so also before any
 * measurement, when it records ZENTA_DATA_NOT_AVAILABLE as the last error ("No measurement done"),
 * and without an instrument, when it records ZENTA_NOT_CONNECTED. */
ZENTA_API int32_t ZENTA_GetNumberOfAvailableSamples(void);

/*
 * The result getters below take the index of a sample, 0 to ZENTA_GetNumberOfAvailableSamples() - 1,
 * and write to a buffer of the host of the size given; the size is not checked. A NULL buffer fails
 * with ZENTA_INVALID_ARGUMENT, an index outside the samples with ZENTA_DATA_NOT_AVAILABLE; nothing is
 * written then. Colour values and densities follow the options "Colorimetric.Illumination",
 * "Colorimetric.Observer", "Colorimetric.WhiteBase", "Colorimetric.DensityStandard",
 * "Colorimetric.DensityFilterMode" and "ColorSpaceDescription.Type" at the time of the call.
 */

/* Writes the 36 values of the spectrum of sample xIndex, 380 to 730 nm in 10 nm steps, to
 * xSpectrum[0..35]. */
ZENTA_API ZENTA_ResultType ZENTA_GetSpectrum(float* xSpectrum, int32_t xIndex);

/* Writes 3 colour values of sample xIndex to xTristimulus[0..2], in the colour space of option
 * "ColorSpaceDescription.Type" (CIELab: L*, a*, b*). With the white base "Paper" it needs a
 * substrate, and fails without one with ZENTA_UNKNOWN_ERROR and the text "VarlumCalculator", not
 * with ZENTA_NO_SUBSTRATE; "Automatic" colour values need none. */
ZENTA_API ZENTA_ResultType ZENTA_GetTriStimulus(float* xTristimulus, int32_t xIndex);

/* Writes the cyan, magenta, yellow and black densities of sample xIndex to xDensities[0..3], and,
 * unless xAutoDensityIndex is NULL, the position among them of the channel that the automatic choice
 * takes (-1 for none) to *xAutoDensityIndex. With the white base "Paper" or "Automatic" it needs a
 * substrate: ZENTA_NO_SUBSTRATE without one. A channel that fails leaves it and the later ones
 * unwritten. */
ZENTA_API ZENTA_ResultType ZENTA_GetDensities(float* xDensities, int32_t* xAutoDensityIndex, int32_t xIndex);

/* Writes the density of sample xIndex in the channel of option "Colorimetric.DensityFilterMode" to
 * *xDensity. With the white base "Paper" or "Automatic" it needs a substrate: ZENTA_NO_SUBSTRATE
 * without one. */
ZENTA_API ZENTA_ResultType ZENTA_GetDensity(float* xDensity, int32_t xIndex);

/* Sets the substrate (the paper white of relative densities) from the 36 values of a spectrum,
 * xSpectrum[0..35], 380 to 730 nm; NULL fails with ZENTA_INVALID_ARGUMENT. It stays set while the
 * library is loaded, across "Reset" and new connections. */
ZENTA_API ZENTA_ResultType ZENTA_SetSubstrate(const float* xSpectrum);

/*
 * Sets the reference chart line that correlated scans align their patches with: xLineSize patches
 * (not floats), 0 to the option "ChartCorrelationMaxPatches" (100 unless set), each of 3 floats
 * (option "ReferenceChartColorSpace" "ReferenceChartLab": L*, a*, b*; "ReferenceChartRGB": R, G, B
 * from 0 to 255) or 4 ("ReferenceChartCMYK": C, M, Y, K from 0 to 100), so xLineSize times 3 or 4
 * floats in all. The line is copied before the call returns. 0 patches clears it; the pointer may
 * then be NULL. Needs a reflectance mode with the option "Recognition" = "RecognitionCorrelation":
 * without any mode it fails with ZENTA_NO_MEASUREMENT_MODE, in another mode or with another
 * recognition with ZENTA_INVALID_ARGUMENT, as it does for a size out of range, a NULL line or an
 * unknown "ReferenceChartColorSpace". A value that is not a finite number fails with
 * ZENTA_NO_REFERENCE_DATA.
 */
ZENTA_API ZENTA_ResultType ZENTA_SetReferenceChartLine(const float* xReferenceChartLine, int32_t xLineSize);

/* NOLINTEND(modernize-use-using) */

#ifdef __cplusplus
}
#endif

#endif /* ZENTA_ZENTA_H */
