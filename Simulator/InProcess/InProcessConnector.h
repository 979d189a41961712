// The in-process connector: the USB seam of Platform/Usb implemented directly on the simulated
// instruments of Bus::Instance(), with no system USB at all. A test links the target
// zenta_usb_inprocess instead of zenta_platform_usb_libusb; GetHost() then returns this connector,
// and the instruments the test plugs into Bus::Instance() are the devices it lists.
//
// Deterministic and fast: data are ready as soon as the firmware has answered; a fault injected as
// a time-out ends its transfer at once with Timeout. Only a read that waits for data the
// instrument never sends lasts as long as its time-outs.
//
// A test's course, with the driver on top:
//   Instrument_ptr instrument = Bus::Instance().Plug();   // layout 6, firmware 1.31, all effects
//   instrument->RotateHead(HeadPosition::WhiteTile);       // then calibrate through the driver
//   instrument->RotateHead(HeadPosition::Substrate);
//   instrument->LaySample(reflectance);                    // then measure: it comes back
//   instrument->LayLight(HeadPosition::Projector, light);  // or a light at a port, a strip (LayStrip)
//   instrument->PressButton();                             // events on pipe 3
//   instrument->FailTransfer(2, FaultKind::Stall, TransferFilterType::Pipe(1));
//   Bus::Instance().Unplug(instrument);                    // and UnplugAll() between tests
//
// Threads: these settings may be changed from any thread; they apply to operations that begin
// afterwards.
#pragma once

#include <cstdint>

namespace Ostrel::Simulator::InProcess {

/// The system version the connector's Host reports; the default, 0x1100, is a newer system
/// (above 0x1048). Setting 0x1048 or less makes the transport take its older branch.
void SetSystemVersion(uint32_t xVersion);
uint32_t GetSystemVersion();

} // namespace Ostrel::Simulator::InProcess
