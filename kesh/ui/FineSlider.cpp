/*
 * Extends the JUCE slider with a relative drag for horizontal, bar and rotary-drag styles, and
 * records when and how the user last touched it. mouseDown lets the base class handle the press
 * first, then decides from the result whether this press drives the relative drag and anchors it
 * at the pointer and the value the press left. mouseDrag then accumulates proportion from each
 * pointer move, and mouseUp ends it. The base class's drag callbacks keep a count of open drags,
 * which endDrag uses to decide whether a synthetic release is needed.
 */
#include "kesh/ui/FineSlider.h"

namespace kesh::ui
{
FineSlider::FineSlider() = default;

FineSlider::~FineSlider() = default;

bool FineSlider::startsFineDrag (bool enabled, juce::ModifierKeys mods, SliderStyle style, bool dragBegun) noexcept
{
    // Ctrl, or a right button held with the left, leaves the press to the standard handling.
    const bool plainLeft = mods.isLeftButtonDown() && ! mods.isCtrlDown() && ! mods.isRightButtonDown();
    // Vertical linear styles and the other rotary styles keep the standard drag.
    const bool relativeStyle = style == LinearHorizontal || style == LinearBar || style == RotaryHorizontalVerticalDrag;
    return enabled && plainLeft && relativeStyle && dragBegun;
}

double FineSlider::proportionAfterDrag (double proportion, juce::Point<float> delta, SliderStyle style, int sensitivity,
                                        int width, bool fine) noexcept
{
    const bool rotary = style == RotaryHorizontalVerticalDrag;
    // Screen y grows downward, so up counts as an increase: a rotary move of (3, -2) gives 5.
    const double moved = rotary ? (double) delta.x - (double) delta.y : (double) delta.x;
    // The floors keep the divisor positive. A linear width of 200 turns 10 px into 0.05, or 0.005
    // with Shift; a width of 20 uses 40 instead.
    const double pixels = rotary ? (double) std::max (sensitivity, 1) : (double) std::max (width, minimumLinearTravel);
    // The clamped proportion is what mouseDrag keeps, so dragging past an end and back moves the
    // value at once.
    return juce::jlimit (0.0, 1.0, proportion + moved / pixels * (fine ? fineFactor : 1.0));
}

void FineSlider::stampInteraction() noexcept
{
    lastInteractionMs = juce::Time::getMillisecondCounter();
}

void FineSlider::beginTouch (Touch kind, const juce::MouseEvent& e) noexcept
{
    touch = kind;
    touchTime = e.eventTime;
}

void FineSlider::mouseDown (const juce::MouseEvent& e)
{
    stampInteraction();
    // A press with a click count above 1 is a later press of a multi-click.
    beginTouch (e.getNumberOfClicks() > 1 ? Touch::repeatedPress : Touch::press, e);
    juce::Slider::mouseDown (e);
    // The touch is reset after the base call, so only listeners that run inside the press see it.
    touch = Touch::other;

    // An Alt-click reset ends its own gesture inside the press; dragging on from it must not move the value
    // outside a gesture, so the relative drag starts only where the standard press began a drag.
    fineDragActive = startsFineDrag (isEnabled(), e.mods, getSliderStyle(), getThumbBeingDragged() >= 0);
    lastDragPosition = e.position;
    dragProportion = valueToProportionOfLength (getValue());
}

void FineSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! fineDragActive)
    {
        juce::Slider::mouseDrag (e);
        return;
    }

    // The delta is taken from the previous drag event rather than the press, so pressing or
    // releasing Shift mid-drag changes only the rate of later motion.
    const auto delta = e.position - lastDragPosition;
    lastDragPosition = e.position;
    dragProportion = proportionAfterDrag (dragProportion, delta, getSliderStyle(), getMouseDragSensitivity(), getWidth(),
                                          e.mods.isShiftDown());
    // Synchronous notification runs the value listeners before this returns.
    setValue (proportionOfLengthToValue (dragProportion), juce::sendNotificationSync);
}

void FineSlider::mouseUp (const juce::MouseEvent& e)
{
    fineDragActive = false;
    juce::Slider::mouseUp (e);
}

void FineSlider::endDrag()
{
    if (openDrags == 0)
        return;

    // Only a press holds a drag open across events; the standard release lets it go, wherever the pointer is.
    const auto now = juce::Time::getCurrentTime();
    // The synthetic release happens at the last drag position, with the slider as both source and
    // originator. The base mouseUp ends the drag, and stoppedDragging lowers the count.
    mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), lastDragPosition, {},
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                               juce::MouseInputSource::defaultTiltY, this, this, now, lastDragPosition, now, 1, false));
}

void FineSlider::startedDragging()
{
    // The base class calls these two methods as drags begin and end; the count they keep lets
    // endDrag skip the release when nothing is open.
    ++openDrags;
}

void FineSlider::stoppedDragging()
{
    --openDrags;
}

void FineSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    stampInteraction();
    beginTouch (Touch::wheel, e);
    juce::Slider::mouseWheelMove (e, wheel);
    touch = Touch::other;
}

void FineSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The base class performs the double-click return to the default while the touch reads reset.
    beginTouch (Touch::reset, e);
    juce::Slider::mouseDoubleClick (e);
    touch = Touch::other;
}
} // namespace kesh::ui
