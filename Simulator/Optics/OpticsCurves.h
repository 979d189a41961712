// The spectral curves of the simulated optics, each a smooth function of the wavelength in nm:
// the lamp, the sensor's quantum efficiency, the white tile, the projector window and the ambient
// diffuser, and where each sensor pixel sits in the spectrum. Free functions; any thread.
#pragma once

namespace Ostrel::Simulator::Curves {

/// Wavelength in nm at the centre of sensor pixel xPixel (may be fractional).
double PixelWavelength(double xPixel);
/// Position in pixels of wavelength xNm (inverse of PixelWavelength).
double WavelengthPixel(double xNm);
/// Centre wavelength of band xBand (0 to 35).
double BandWavelength(int xBand);

/// Relative spectral power of the lamp at the reference temperature.
double LampPower(double xNm);
/// Relative change of the lamp's power per degree Celsius (negative: it dims when warm).
double LampTemperatureCoefficient(double xNm);
double QuantumEfficiency(double xNm);
/// Reflectance of the instrument's white tile.
double WhiteTileReflectance(double xNm);
/// Transmission of the window in front of the projector port.
double WindowTransmission(double xNm);
/// Transmission of the ambient-light diffuser.
double DiffuserTransmission(double xNm);

} // namespace Ostrel::Simulator::Curves
