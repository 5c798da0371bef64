#pragma once

#include <juce_graphics/juce_graphics.h>

// The library's palette: every widget and the editor paint from these (plus a few literals where used).
namespace kesh::ui::colours
{
inline const juce::Colour chassisTop { 0xff1d1f24 };
inline const juce::Colour chassisBottom { 0xff141519 };
inline const juce::Colour bg { 0xff0b0c0e };
inline const juce::Colour bgRaised { 0xff121317 };
inline const juce::Colour panel { 0xff1a1c20 };
inline const juce::Colour panelHi { 0xff262930 };
inline const juce::Colour control { 0xff2c2f36 };
inline const juce::Colour line { 0x12ffffff };
inline const juce::Colour lineStrong { 0x22ffffff };
inline const juce::Colour text { 0xffe8e9ec };
inline const juce::Colour textMuted { 0xffa3a8b1 };
inline const juce::Colour textDim { 0xff6c717b };
inline const juce::Colour label { 0xff8d929c };
inline const juce::Colour neon { 0xfff3f5ff };
inline const juce::Colour magenta { 0xffd70aef };
inline const juce::Colour yellow { 0xfffcda11 };
inline const juce::Colour ok { 0xff6fd69b };
inline const juce::Colour warn { 0xfff0a33a };
inline const juce::Colour red { 0xffff4d4d };

// The sunken well behind values and selectors, and the raised selected segment sitting in it (top to bottom).
inline const juce::Colour well { 0xff0c0d0f };
inline const juce::Colour segmentTop { 0xff3b3e46 };
inline const juce::Colour segmentBottom { 0xff2a2c32 };
} // namespace kesh::ui::colours
