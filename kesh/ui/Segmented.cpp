/*
 * Draws a row of text segments and tracks hover and selection from the mouse. A click sets
 * selectedSegment and calls onChange. setParameter installs an onChange that sends the index to a
 * parameter and also listens to that parameter. The parameter's changes, from any thread, pass
 * through the atomic pendingSegment to handleAsyncUpdate on the message thread. indexAt maps an x
 * position to a segment for both hover and clicks.
 */
#include "kesh/ui/Segmented.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"

#include <cmath>

namespace kesh::ui
{
Segmented::Segmented (juce::StringArray segmentTexts) : segments (std::move (segmentTexts)) {}

Segmented::~Segmented()
{
    // Unregistering waits for a listener call in progress on another thread; none can start after it.
    if (boundState != nullptr)
        boundState->removeParameterListener (boundParamID, this);
}

void Segmented::setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
{
    // Rebinding first drops the listener on the earlier store.
    if (boundState != nullptr)
        boundState->removeParameterListener (boundParamID, this);

    boundState = &state;
    boundParamID = parameterID;
    state.addParameterListener (parameterID, this);

    // An unknown identifier leaves the control unbound in effect: nothing shown changes, clicks go nowhere.
    if (auto* value = state.getRawParameterValue (parameterID))
        selectedSegment = (int) std::trunc (value->load());
    repaint();

    // Captures the store and identifier rather than the control, replaces any earlier onChange,
    // and looks the parameter up at each click; convertTo0to1 turns the index into the normalised
    // value.
    onChange = [statePtr = &state, parameterID] (int index)
    {
        if (auto* parameter = statePtr->getParameter (parameterID))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
            parameter->endChangeGesture();
        }
    };
}

int Segmented::indexAt (float x, int width, int count) noexcept
{
    if (count <= 0)
        return -1;
    if (width <= 0 || ! std::isfinite (x))
        return 0;

    // Width 300 with 3 segments: x 150 gives 1, x 320 gives 3 and is clamped to 2, and x -5
    // truncates to 0.
    const double raw = std::trunc ((double) x / ((double) width / count));
    return (int) juce::jlimit (0.0, (double) (count - 1), raw);
}

void Segmented::mouseMove (const juce::MouseEvent& e)
{
    const int index = indexAt (e.position.x, getWidth(), segments.size());
    // Repaints only when the segment under the pointer changes.
    if (index != hoverSegment)
    {
        hoverSegment = index;
        repaint();
    }
}

void Segmented::mouseExit (const juce::MouseEvent&)
{
    hoverSegment = -1;
    repaint();
}

void Segmented::mouseDown (const juce::MouseEvent& e)
{
    const int index = indexAt (e.position.x, getWidth(), segments.size());
    if (index < 0)
        return;

    // Shown at once; a bound parameter confirms it later through the listener.
    selectedSegment = index;
    repaint();
    if (onChange)
        onChange (index);
}

void Segmented::parameterChanged (const juce::String&, float newValue)
{
    // Only an atomic store and a trigger happen on the calling thread; changes that arrive before
    // the update runs merge, and the last value wins.
    pendingSegment.store ((int) std::trunc (newValue));
    triggerAsyncUpdate();
}

void Segmented::handleAsyncUpdate()
{
    const int pending = pendingSegment.load();
    if (pending != selectedSegment)
    {
        selectedSegment = pending;
        repaint();
    }
}

void Segmented::paint (juce::Graphics& g)
{
    const float rw = (float) std::max (getWidth() - 1, 0);
    const float rh = (float) std::max (getHeight() - 1, 0);
    drawInset (g, { 0.5f, 0.5f, rw, rh }, 5.0f, colours::well);

    const int n = segments.size();
    if (n == 0)
        return;

    // Width 301 with 3 segments: rw is 300 and step is 100, so segment 1 sits at x 102.5 and is 96
    // wide.
    const float step = rw / (float) std::max (n, 1);
    const float sw = std::max (step - 4.0f, 0.0f);
    const float sh = std::max (rh - 4.0f, 0.0f);
    const float size = std::min (0.5f * rh, 12.5f);

    for (int i = 0; i < n; ++i)
    {
        const float sx = (float) i * step + 2.5f;
        const bool selected = i == selectedSegment;

        if (selected)
        {
            drawSelectedSegment (g, { sx, 2.5f, sw, sh });
            // The top highlight needs 3 px clear at each side.
            if (sw - 6.0f > 0.0f)
            {
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
                g.fillRect (juce::Rectangle<float> (sx + 3.0f, 3.0f, sw - 6.0f, 1.0f));
            }
        }
        else if (i == hoverSegment)
        {
            // Hover shows only on unselected segments.
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0a));
            g.fillRoundedRectangle (sx, 2.5f, sw, sh, 3.5f);
        }

        g.setColour (selected ? colours::text : colours::textMuted);
        g.setFont (font (size, selected));
        // The text box is rounded to whole pixels.
        drawText (g, segments[i], juce::Rectangle<int> (juce::roundToInt (sx), 2, juce::roundToInt (sw), juce::roundToInt (sh)).toFloat(),
                  juce::Justification::centred, true);
    }
}
} // namespace kesh::ui
