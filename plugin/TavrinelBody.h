#pragma once

#include "plugin/LevelMeter.h"
#include "plugin/Readout.h"

#include "kesh/ui/ABSwitch.h"
#include "kesh/ui/IconButton.h"
#include "kesh/ui/Knob.h"
#include "kesh/ui/LedButton.h"
#include "kesh/ui/PresetField.h"
#include "kesh/ui/ValueBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class TavrinelEditor;

// The editor's one content panel: always 712 x 560 units, scaled to the window by the editor. It owns the
// permanent controls, lays them out at fixed positions and paints the chassis, header, dB scales and title.
class TavrinelBody : public juce::Component
{
public:
    static constexpr int width = 712;
    static constexpr int height = 560;

    explicit TavrinelBody (TavrinelEditor& owner);
    ~TavrinelBody() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Where a mark of the dB scale sits, from the bottom of a meter's usable height (0 to 1).
    static float scaleMarkFraction (float db);

    // Repaints the title and status when the bypass state they show has changed.
    void showBypassState (bool bypassed);

    // The amount as the box under the main knob shows it.
    static juce::String amountText (float amount);

    TavrinelEditor& editor;

    kesh::ui::IconButton bypassButton { "Bypass", kesh::ui::Icon::power };
    kesh::ui::IconButton settingsButton { "Settings", kesh::ui::Icon::settings };
    kesh::ui::IconButton linkButton { "Link", kesh::ui::Icon::link };
    kesh::ui::IconButton copyButton { "Copy", kesh::ui::Icon::copy };
    kesh::ui::IconButton undoButton { "Undo", kesh::ui::Icon::undo };
    kesh::ui::IconButton redoButton { "Redo", kesh::ui::Icon::redo };
    kesh::ui::PresetField presetField;
    kesh::ui::ABSwitch abSwitch;
    kesh::ui::Knob amountKnob;
    kesh::ui::Knob inputKnob;
    kesh::ui::Knob outputKnob;
    kesh::ui::ValueBox amountBox;
    LevelMeter inLevelMeter;
    LevelMeter outLevelMeter;
    Readout inReadout;
    Readout outReadout;
    kesh::ui::LedButton gainMatchLed { "Gain match" };
    kesh::ui::LedButton clipLed { "Clip" };

    juce::Rectangle<int> headerArea, titleArea, statusArea;
    juce::Array<juce::Component*> fadedControls;

private:
    bool isBypassed() const;
    std::optional<bool> shownBypass;
    void showAmount();
    void enterAmount();
    void paintScale (juce::Graphics& g, juce::Rectangle<int> meter, bool labelsOnLeft) const;
    void paintTitle (juce::Graphics& g) const;
    void paintBackdrop (juce::Graphics& g) const;

    // Everything of the panel's own painting that never changes, at the device scale it was last painted at:
    // the meters repaint many times a second over it.
    juce::Image backdrop;
    float backdropScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinelBody)
};
