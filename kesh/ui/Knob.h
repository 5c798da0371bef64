#pragma once

#include "kesh/ui/FineSlider.h"
#include "kesh/ui/ValueBox.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace kesh::ui
{
// A rotary control bound to one parameter of a store: the knob, the parameter's text in a value box under it
// (double-click to type) and an upper-case caption at the bottom. Double-click or Alt-click returns it to the
// parameter's default. Hide `valueBox` before placing the knob (or lay it out again) to give its room to the knob.
class Knob : public juce::Component
{
public:
    // Where the parts of a knob of a given size go.
    struct Layout
    {
        juce::Rectangle<int> slider, valueBox, caption;
    };

    // Who opens the undo step of a gesture on the knob: the attachment, one new transaction in the store's undo
    // manager per gesture, or the knob's owner, which groups gestures (say, all notches of one wheel scroll) and
    // opens the steps itself from the slider's onDragStart. The values go into the store's undo history either way.
    enum class UndoSteps
    {
        perGesture,
        byOwner
    };

    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& caption,
          bool bipolar, bool main, UndoSteps undoSteps = UndoSteps::perGesture);
    ~Knob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The parts' rectangles for a w x h knob; without the value box its room goes to the knob.
    static Layout layoutFor (int width, int height, bool valueBoxVisible) noexcept;

    // The index of the first choice that starts with the trimmed text, ignoring case; -1 when none does.
    static int choiceForText (const juce::StringArray& choices, const juce::String& text);

    // The normalised value a typed text asks for: the parameter's own parser, except that a choice parameter
    // first takes the choice the text abbreviates ("dig" is Digital).
    static float valueForTypedText (const juce::RangedAudioParameter& parameter, const juce::String& text);

    std::function<void()> onValueChange;
    juce::String caption;
    FineSlider slider;
    ValueBox valueBox;
    juce::Rectangle<int> captionArea;
    juce::RangedAudioParameter* param = nullptr;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    static constexpr int mainSensitivity = 320;
    static constexpr int smallSensitivity = 240;

private:
    void commitTypedText();
    void showParameterText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace kesh::ui
