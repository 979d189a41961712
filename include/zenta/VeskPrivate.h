/*
 * The private diagnostic entry point: raw access to the instruments on USB, past the device
 * manager and the measurement engine. A tool opens an instrument by its USB index, reads its
 * firmware parameters and chip id, and runs measurements with explicit settings whose sensor
 * records come back unprocessed.
 *
 * The records below belong to the host, which fills them in. Calls run one at a time with every
 * other call of the library, as Zenta.h says.
 *
 * C99.
 */
#ifndef ZENTA_VESKPRIVATE_H
#define ZENTA_VESKPRIVATE_H

#include <stdbool.h>
#include <stdint.h>

#include "zenta/Zenta.h"

#ifdef __cplusplus
extern "C" {
#endif

/* C99 names its types with typedef. NOLINTBEGIN(modernize-use-using) */

/* Selects the operation of VESK_Private and the record that xData points to. */
typedef enum VESK_Private_Key {
    /* Open or close a slot: VESK_OpenDeviceType. */
    VESK_OPEN_DEVICE = 0,
    /* Read the firmware parameters and the chip id: VESK_GetFirmwareDataType. */
    VESK_GET_FIRMWARE_DATA = 1,
    /* Raw measurement: VESK_RawMeasureSettingsType. */
    VESK_RAW_MEASURE = 2
} VESK_Private_Key;

/* Opens or closes one slot. */
typedef struct VESK_OpenDeviceType {
    /* Slot number and USB index among the attached instruments, 0 to 126. */
    int32_t deviceNumber;
    /* true opens the slot (once; a second open does nothing), false closes it. An open drops what
     * the instrument still holds from a process that died before it (some 50 ms of quiet); a dead
     * process's answer still being produced then comes ahead of the slot's first raw measurement,
     * which fails with ZENTA_DEVICE_COMMUNICATION_ERROR instead of returning those records, and the
     * next one gets its own. To tell, that first measurement waits once more for as long as its
     * records take to integrate. While the instrument keeps sending for seconds (a dead process's scan)
     * the open fails with ZENTA_DEVICE_NOT_OPEN and leaves the slot empty. */
    bool open;
} VESK_OpenDeviceType;

/* Receives the firmware parameters and the chip id of an open slot. */
typedef struct VESK_GetFirmwareDataType {
    /* Slot number, 0 to 126. */
    int32_t deviceNumber;
    /* Each of the six receives its value unless NULL. */
    uint32_t* majorVersion;
    uint32_t* minorVersion;
    /* Microseconds per integration tick. */
    uint32_t* tickDuration;
    uint32_t* minimalIntegrationTickCount;
    uint32_t* numberOfFlashBlocks;
    /* Bytes per flash block. */
    uint32_t* flashBlockSize;
    /* The instrument's chip id, byte for byte. */
    uint8_t chipId[8];
} VESK_GetFirmwareDataType;

/* One raw measurement on an open slot. */
typedef struct VESK_RawMeasureSettingsType {
    /* Slot number, 0 to 126. */
    int32_t deviceNumber;
    /* Non-zero: lamp on. */
    uint8_t isLampOn;
    /* Non-zero: read until the instrument ends the scan; zero: measureCount records. */
    uint8_t isScanMode;
    /* Non-zero: high gain. */
    uint8_t isHighGain;
    /* Passed to the instrument unchanged. */
    uint8_t ledHoldTemperatureDuty;
    /* Integration time in instrument ticks. */
    uint32_t integrationTicks;
    /* Number of records of a single measurement. */
    uint32_t measureCount;
    /* In: the number of buffers in samples. Out: the number of records written; records beyond
     * the buffers are dropped. */
    uint32_t* sampleCount;
    /* *sampleCount buffers (NULL allowed when that is 0), one per record, each of 137 values: word i
     * of the record, widened with zeros, at position i (0 to 5 header, 6 to 133 the 128 pixels, 134
     * to 136 trailer). */
    uint32_t** samples;
} VESK_RawMeasureSettingsType;

/*
 * Runs the operation that xKey selects on the record xData points to; any other key does nothing,
 * reads no record and returns 0. Touches no instrument of the ZENTA_ functions and no option: the
 * slots are the tool's own, kept until the library is unloaded, "Reset" included, and nothing
 * coordinates them with the instrument that the ZENTA_ functions connect.
 *
 * Returns 0 on success, else the code of the failure, recorded and reported like that of every
 * exported function:
 *   ZENTA_INVALID_ARGUMENT     a NULL record or sampleCount, or a NULL samples or buffer among the
 *                              *sampleCount buffers; nothing is measured then
 *   ZENTA_DEVICE_NOT_OPEN      a deviceNumber outside 0 to 126, a slot that holds no open
 *                              instrument, or an instrument that cannot be opened
 *   ZENTA_NOT_CONNECTED        no attached instrument with that USB index to open; the slot stays
 *                              empty, so a later open tries again
 *   ZENTA_DEVICE_COMMUNICATION_ERROR  a transfer failed, or the records do not fit the request
 * Runs on the calling thread; a measurement blocks it until the records are in.
 */
ZENTA_API ZENTA_ResultType VESK_Private(VESK_Private_Key xKey, void* xData);

/* NOLINTEND(modernize-use-using) */

#ifdef __cplusplus
}
#endif

#endif /* ZENTA_VESKPRIVATE_H */
