#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kesh::ui
{
// A slider whose drags move relative to where the press left the value, at a fixed number of pixels for the
// whole travel (Shift: ten times finer), and which remembers when the user last touched it, so the editor
// can tell the user's moves from automation.
class FineSlider : public juce::Slider
{
public:
    FineSlider();
    ~FineSlider() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    // Ends a drag that no release will end, as the release would: its listeners (a parameter attachment among
    // them) see the drag end. The owner of an attachment calls this before it lets go of the attachment, since
    // the slider may go while the button is still held (a host closing the window mid-drag) and JUCE's
    // attachment ends no gesture when it is destroyed.
    void endDrag();

    // What the gesture the slider is starting comes from, so an owner can group gestures (a whole wheel
    // scroll, a double-click with its presses) into one undo step. Set only while the slider handles the
    // event; `other` covers every remaining route (accessibility, a value set by code).
    enum class Touch
    {
        other,
        press,
        repeatedPress, // a later press of a double- or triple-click
        wheel,
        reset // the double-click's return to the default
    };

    // Whether a press starts the relative drag: a plain left press on an enabled rotary or horizontal slider
    // whose standard press handling began a drag (an Alt-click reset or a menu press begins none).
    static bool startsFineDrag (bool enabled, juce::ModifierKeys mods, SliderStyle style, bool dragBegun) noexcept;

    // The travel proportion after a mouse move of `delta` pixels: rotary sliders take right and up as
    // increases over `sensitivity` pixels, linear ones the horizontal move over the width (at least 40).
    static double proportionAfterDrag (double proportion, juce::Point<float> delta, SliderStyle style, int sensitivity,
                                       int width, bool fine) noexcept;

    bool fineDragActive = false;
    juce::uint32 lastInteractionMs = 0;
    juce::Point<float> lastDragPosition;
    double dragProportion = 0.0;
    Touch touch = Touch::other;
    juce::Time touchTime; // the event's own time

    static constexpr double fineFactor = 0.1;
    static constexpr int minimumLinearTravel = 40;

private:
    void startedDragging() override;
    void stoppedDragging() override;
    void stampInteraction() noexcept;
    void beginTouch (Touch kind, const juce::MouseEvent& e) noexcept;

    int openDrags = 0; // drags begun and not yet ended (a wheel notch inside a mouse drag is a second one)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FineSlider)
};
} // namespace kesh::ui
