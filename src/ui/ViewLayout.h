#pragma once
// Where everything sits on the 1400 x 820 design canvas.
#include "model/Limits.h"
#include <juce_graphics/juce_graphics.h>

namespace tessilo::ViewLayout
{
constexpr int designWidth = 1400;
constexpr int designHeight = 820;

inline const juce::Rectangle<int> addButton { 252, 84, 80, 26 };
inline const juce::Rectangle<int> slotList { 26, 116, 306, 480 };
inline const juce::Rectangle<int> keyCombo { 26, 624, 150, 28 };
inline const juce::Rectangle<int> reverbTailCombo { 852, 592, 212, 24 };
/** Engine tile i (0-4) above section 2. */
inline juce::Rectangle<int> engineTile (int i) { return { 356 + 145 * i, 76, 137, 60 }; }
/** Every engine panel and the samples panel share section 2. */
inline const juce::Rectangle<int> sectionTwo { 356, 146, 720, 430 };
inline const juce::Rectangle<int> sampleSettingsButton { 900, 154, 160, 26 };
inline const juce::Rectangle<int> waveView { 368, 620, 696, 122 };
inline const juce::Rectangle<int> renderButton { 368, 754, 250, 42 };
inline const juce::Rectangle<int> mutateButton { 628, 754, 200, 42 };
inline const juce::Rectangle<int> playButton { 838, 754, 226, 42 };
inline const juce::Rectangle<int> historyViewport { 1104, 116, 266, 632 };
inline const juce::Rectangle<int> openRendersButton { 1100, 762, 274, 34 };

/** Repainted on every tick while rendering: the status box and its busy bar. */
inline const juce::Rectangle<int> statusRegion { 14, 660, 330, 150 };
/** Repainted when the tempo changes. */
inline const juce::Rectangle<int> headerRegion { 0, 0, 1400, 64 };

/** Slot rows in the slot list: a 54 px box every 60 px. */
constexpr int slotRowPitch = 60;
constexpr int slotRowCount = slotCount;
} // namespace tessilo::ViewLayout
