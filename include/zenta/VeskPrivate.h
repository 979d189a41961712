/*
 * The private diagnostic entry point: raw access to the instruments on USB, past the device
 * manager and the measurement engine. A tool opens an instrument by its USB index, reads its
 * firmware parameters and chip id, and runs measurements with explicit settings whose sensor
 * records come back unprocessed.
 *
 * The records below belong to the host, which fills them in. Call from one thread at a time per
 * slot; requests to one open slot from several threads are serialised by the library.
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
    /* true opens the slot (once; a second open does nothing), false closes it. */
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
    /* One buffer per record, each of 137 values: word i of the record, widened with zeros, at
     * position i (0 to 5 header, 6 to 133 the 128 pixels, 134 to 136 trailer). */
    uint32_t** samples;
} VESK_RawMeasureSettingsType;

/* Runs the operation that xKey selects on the record xData points to; any other key does nothing.
 * Returns 0 on success, else the result code of the failure (recorded like every exported call). */
ZENTA_API ZENTA_ResultType VESK_Private(VESK_Private_Key xKey, void* xData);

#ifdef __cplusplus
}
#endif

#endif /* ZENTA_VESKPRIVATE_H */
