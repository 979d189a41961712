// The firmware of the simulated instrument: answers the vendor requests, keeps the flash, the
// sensor head, the button, the LED and the scene, and drives the optics for measurements. Its data
// go out through the instrument's pipes (InstrumentCore).
//
// Threads: every operation may be called from any thread; one mutex serialises the firmware, and
// it is taken before the core's.
#pragma once

#include "Simulator/Instrument.h"
#include "Simulator/InstrumentCore.h"
#include "Simulator/Optics/Optics.h"
#include "Simulator/SimulatorTypes.h"

#include <memory>
#include <mutex>
#include <optional>

namespace Ostrel::Simulator {

class Firmware {
public:
    Firmware(const InstrumentConfigType& xConfig, std::shared_ptr<InstrumentCore> xCore);

    /// One vendor request; xFault is the fault that fired for it, if any.
    ControlResultType HandleVendorRequest(
        const SetupType& xSetup, const ByteVector& xData, const std::optional<FiredFaultType>& xFault);

    ByteVector GetChipId() const;
    ByteVector GetFlashImage() const;
    void SetFlashImage(const ByteVector& xImage);

    void RotateHead(HeadPosition xPosition);
    HeadPosition GetHeadPosition() const;
    void SetButton(bool xPressed);
    void InjectEvent(uint32_t xCode, uint32_t xValue);
    void SetRawStatus(std::optional<std::array<uint8_t, 2>> xStatus);
    void SetEchoSimulatedEvents(bool xEcho);
    LedStateType GetLed() const;

    void LaySample(const BandArray& xReflectance);
    void LayLight(HeadPosition xPosition, const BandArray& xLight);
    void LayStrip(const StripType& xStrip);
    void ClearScene();
    void SetScanLength(uint32_t xRecords);
    void AdvanceTime(double xMilliseconds);
    double GetTemperature() const;

    std::vector<RequestRecordType> GetRequestLog() const;
    std::size_t CountRequests(uint8_t xRequest) const;
    void ClearRequestLog();

private:
    ControlResultType Execute(const SetupType& xSetup, const ByteVector& xData);
    ControlResultType Measure(const ByteVector& xData);
    ControlResultType ReadFlash(const ByteVector& xData);
    void QueueEventLocked(uint32_t xCode, uint32_t xValue);
    bool HasAdvancedLed() const;

    const InstrumentConfigType mConfig;
    const std::shared_ptr<InstrumentCore> mCore;
    mutable std::mutex mMutex;
    Optics mOptics;
    ByteVector mChipId;
    ByteVector mFlash;
    SceneType mScene;
    bool mButtonPressed = false;
    std::optional<std::array<uint8_t, 2>> mRawStatus;
    bool mEchoSimulatedEvents = true;
    LedStateType mLed;
    uint8_t mLedDuty = 0;
    std::vector<RequestRecordType> mLog;
};

} // namespace Ostrel::Simulator
