// The parameter keys of RecognitionBasic, shared by the files of its steps.
#pragma once

namespace Ostrel::DeviceDriver::Vesk::HighLevel::RecognitionBasicKeys {

inline constexpr const char* CallbackFloat = "RecognitionBasicCallbackFloat";
inline constexpr const char* CallbackLong = "RecognitionBasicCallbackLong";
inline constexpr const char* UselessLimit = "RecognitionBasicUselessLimit";
inline constexpr const char* FilterSize = "RecognitionBasicFilterSize";
inline constexpr const char* EdgeLimitfactor = "RecognitionBasicEdgeLimitfactor";
inline constexpr const char* LowestLimit = "RecognitionBasicLowestLimit";
inline constexpr const char* KickOutFactor = "RecognitionBasicKickOutFactor";
inline constexpr const char* KickOutMaximum = "RecognitionBasicKickOutMaximum";
inline constexpr const char* UsefulDE = "RecognitionBasicUsefulDE";
inline constexpr const char* BrightnessFactor = "RecognitionBasicBrightnessFactor";
inline constexpr const char* MinimalPatchSize = "RecognitionBasicMinimalPatchSize";

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel::RecognitionBasicKeys
