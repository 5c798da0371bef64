#pragma once

// The stable keys of the whole system: automation, state, presets, settings locks and editor controls.
namespace ParameterIds
{
inline constexpr const char* autoGainComp = "AutoGainComp";
inline constexpr const char* link = "Link";
inline constexpr const char* bypass = "Bypass";
inline constexpr const char* inputGain = "InputGain";
inline constexpr const char* outputGain = "OutputGain";
inline constexpr const char* amount = "tavrinel";
inline constexpr const char* oversampling = "Oversampling";
inline constexpr const char* clip = "Clip";
inline constexpr const char* clipMode = "ClipMode";
inline constexpr const char* clipKnee = "ClipKnee";
} // namespace ParameterIds
