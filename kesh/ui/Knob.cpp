/*
 * Combines a rotary FineSlider, a typed value box and a caption into one control bound to a
 * parameter through a slider attachment. Slider moves update the box and call the owner's
 * onValueChange. Text typed into the box is parsed, with prefix matching for choice parameters,
 * and sent to the parameter inside one change gesture. layoutFor stacks the parts from the bottom:
 * caption, then the value box strip, then the slider in what remains. The destructor ends any held
 * drag before it releases the attachment.
 */
#include "kesh/ui/Knob.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"

#include <cmath>

namespace kesh::ui
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr int captionHeight = 16;
constexpr int boxStripHeight = 22;
constexpr int boxWidth = 78;
constexpr int boxHeight = 20;
constexpr int boxGap = 4;
} // namespace

Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, const juce::String& captionText,
            bool bipolar, bool main, UndoSteps undoSteps)
    : caption (captionText)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Angles run clockwise from the top, so 1.25 pi to 2.75 pi is a sweep of 1.5 pi with a
    // quarter-turn gap centred at the bottom; the slider stops at both ends.
    slider.setRotaryParameters (1.25f * pi, 2.75f * pi, true);
    slider.setMouseDragSensitivity (main ? mainSensitivity : smallSensitivity);
    slider.getProperties().set ("bipolar", bipolar);
    slider.getProperties().set ("knobStyle", main ? "main" : "small");
    slider.setScrollWheelEnabled (true);
    addAndMakeVisible (slider);

    // An identifier that names no parameter leaves a knob that moves but binds to nothing.
    param = state.getParameter (parameterID);
    if (param != nullptr)
    {
        // With per-gesture undo, the attachment records gestures in the state's undo manager;
        // otherwise it records none.
        auto* undoManager = undoSteps == UndoSteps::perGesture ? state.undoManager : nullptr;
        attachment = std::make_unique<juce::SliderParameterAttachment> (*param, slider, undoManager);
        // The default is stored normalised, so it is converted to the slider's range for the
        // return value that double-click, or Alt with a click, restores.
        slider.setDoubleClickReturnValue (true, param->convertFrom0to1 (param->getDefaultValue()),
                                          juce::ModifierKeys::altModifier);
    }

    valueBox.onTextChange = [this] { commitTypedText(); };
    addAndMakeVisible (valueBox);

    // The box is refreshed before the owner's callback, so the callback reads the box already
    // updated.
    slider.onValueChange = [this]
    {
        showParameterText();
        if (onValueChange != nullptr)
            onValueChange();
    };

    showParameterText();
}

Knob::~Knob()
{
    // A drag still held ends its gesture first; then the attachment lets go of the slider before the slider goes.
    slider.endDrag();
    attachment.reset();
}

Knob::Layout Knob::layoutFor (int w, int h, bool valueBoxVisible) noexcept
{
    w = std::max (w, 0);
    h = std::max (h, 0);
    Layout layout;
    const int captionH = std::min (captionHeight, h);
    layout.caption = { 0, h - captionH, w, captionH };
    int rest = h - captionH;

    if (valueBoxVisible)
    {
        const int strip = std::min (boxStripHeight, rest);
        const int stripTop = rest - strip;
        const int bw = std::min (boxWidth, w);
        layout.valueBox = { (w - bw) / 2, stripTop + (strip - boxHeight) / 2, bw, boxHeight };
        rest -= strip;
        rest -= std::min (boxGap, rest);
    }

    layout.slider = { 0, 0, w, rest };
    return layout;
}

int Knob::choiceForText (const juce::StringArray& choices, const juce::String& text)
{
    // The choices are tried in order, so with Low then Lowest, typing lo picks index 0.
    const auto typed = text.trim();
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].startsWithIgnoreCase (typed))
            return i;
    return -1;
}

float Knob::valueForTypedText (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    // A choice parameter first tries prefix matching; unmatched text and other parameter types
    // fall back to the parameter's own parser.
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        const int index = choiceForText (choice->choices, text);
        if (index >= 0)
            return choice->convertTo0to1 ((float) index);
    }
    return parameter.getValueForText (text);
}

void Knob::commitTypedText()
{
    if (param == nullptr)
    {
        // Nothing to send it to: the box stays empty.
        valueBox.setText ({}, juce::dontSendNotification);
        return;
    }

    const float value = valueForTypedText (*param, valueBox.getText());
    // The interaction is stamped before the validity check, so even a dropped entry counts as the
    // user's move.
    slider.lastInteractionMs = juce::Time::getMillisecondCounter();

    // A parser reads "nan" as not-a-number, which must never reach the parameter: the entry is dropped.
    if (! std::isfinite (value))
    {
        showParameterText();
        return;
    }

    // The set is wrapped in a single gesture, so the host sees the typed value as one edit.
    param->beginChangeGesture();
    param->setValueNotifyingHost (value);
    param->endChangeGesture();
    showParameterText();
}

void Knob::showParameterText()
{
    // The box is not rewritten while the user is editing it.
    if (param != nullptr && ! valueBox.isBeingEdited())
        valueBox.setText (param->getCurrentValueAsText(), juce::dontSendNotification);
}

void Knob::paint (juce::Graphics& g)
{
    drawLabel (g, caption, captionArea.toFloat(), juce::Justification::centred, 10.5f,
               isEnabled() ? colours::label : colours::textDim, true);
}

void Knob::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight(), valueBox.isVisible());
    captionArea = layout.caption;
    slider.setBounds (layout.slider);
    // A hidden box keeps its last bounds.
    if (valueBox.isVisible())
        valueBox.setBounds (layout.valueBox);
}
} // namespace kesh::ui
