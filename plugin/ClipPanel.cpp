/*
 * Shows a popover card with a clipper character picker and a softness slider, both bound to the
 * clip parameters. open() works out where the card goes above an anchor with a caret under it,
 * resized() stacks the controls inside the card, and paint() draws the card and its captions. A
 * click outside the card or a bare Escape hides the panel and calls onClose. Parameter changes,
 * which may come from any thread, only queue an async update that refreshes the knee readout on
 * the message thread.
 */
#include "plugin/ClipPanel.h"

#include "plugin/ParameterIds.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"

namespace
{
// The card's preferred size, and the margin it keeps from the panel's borders.
constexpr int cardWidth = 252;
constexpr int cardHeight = 118;
constexpr int edge = 10;
} // namespace

ClipPanel::ClipPanel (juce::AudioProcessorValueTreeState& state)
    : parameters (state), characterSelector (juce::StringArray { "Digital", "Transformer", "Diode" })
{
    characterSelector.setParameter (parameters, ParameterIds::clipMode);
    characterSelector.setTooltip ("Character of the clipper. Digital: the most transparent, nothing changes below the knee. "
                                  "Transformer: the lows saturate first, round and dense. Diode: soft and slightly asymmetric, "
                                  "adds a little 2nd harmonic.");

    softnessSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    softnessSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // No undo step of its own per gesture: the editor groups the slider's gestures into steps, as it opens the
    // steps of the character picks.
    if (auto* knee = parameters.getParameter (ParameterIds::clipKnee))
        softnessAttachment = std::make_unique<juce::SliderParameterAttachment> (*knee, softnessSlider, nullptr);
    // Double-click or an alt-click resets softness to 50.
    softnessSlider.setDoubleClickReturnValue (true, 50.0, juce::ModifierKeys::altModifier);
    softnessSlider.setTooltip ("Softness: 0 = hard clip at 0 dBFS. Higher values start rounding the peaks earlier, up to 3 dB "
                               "below the ceiling (6 dB for Transformer). Double-click: 50.");
    // Refreshes the readout at once while dragging, without waiting for the queued listener
    // update.
    softnessSlider.onValueChange = [this]
    {
        refreshKneeText();
        repaint();
    };

    addAndMakeVisible (characterSelector);
    addAndMakeVisible (softnessSlider);

    parameters.addParameterListener (ParameterIds::clipMode, this);
    parameters.addParameterListener (ParameterIds::clipKnee, this);
    setWantsKeyboardFocus (true);
    refreshKneeText();
}

// Listeners are removed and the pending update cancelled, so handleAsyncUpdate cannot run on a
// destroyed panel.
ClipPanel::~ClipPanel()
{
    // A drag still held ends its gesture while the attachment, which goes before the slider, still listens.
    softnessSlider.endDrag();
    parameters.removeParameterListener (ParameterIds::clipMode, this);
    parameters.removeParameterListener (ParameterIds::clipKnee, this);
    cancelPendingUpdate();
}

// Horizontal and vertical placement use the full card size even when cw or ch shrink. Example with
// w=800, h=600 and an anchor at (100, 300) sized 120x24: cw=252, ch=118, x0=34 so x=34, y0=170 so
// y=170, and caret=220-36=184. An anchor at x=0 gives x0=-66, which is clamped to x=10.
ClipPanel::Placement ClipPanel::place (int w, int h, juce::Rectangle<int> anchor)
{
    const int cw = std::min (std::max (w - 2 * edge, 0), cardWidth);
    const int ch = std::min (std::max (h - 2 * edge, 0), cardHeight);
    const int x0 = anchor.getX() + anchor.getWidth() / 2 - cardWidth / 2;
    const int y0 = anchor.getY() - cardHeight - 12;
    const int x = x0 < edge ? edge : std::min (x0, std::max (w - cardWidth - edge, edge));
    const int y = y0 < edge ? edge : std::min (y0, std::max (h - cardHeight - edge, edge));
    // The caret points at the right part of the anchor, where its drop-down arrow lies.
    const int caret = anchor.getX() + anchor.getWidth() - juce::roundToInt (0.6f * (float) (anchor.getWidth() / 2));
    return { { x, y, cw, ch }, caret };
}

void ClipPanel::open (juce::Rectangle<int> anchor)
{
    // The card area is set before resized() so the controls are laid out inside the new card.
    const auto placement = place (getWidth(), getHeight(), anchor);
    cardArea = placement.card;
    caretX = placement.caretX;
    resized();
    refreshKneeText();
    repaint();
    setVisible (true);
    toFront (true);
    // Focus is needed for Escape to reach keyPressed.
    grabKeyboardFocus();
}

void ClipPanel::resized()
{
    const auto c = cardArea;
    const int left = c.getX() + 14;
    const int iw = std::max (c.getWidth() - 28, 0);
    int y = c.getY() + 12;
    int rest = std::max (c.getHeight() - 24, 0);
    // Each row takes what it asks for, or whatever height is left. With a card 118 high, 94
    // remains after the padding and the rows ask for 100, so the slider gets 18.
    auto take = [&] (int wanted)
    {
        const int h = std::min (wanted, rest);
        const juce::Rectangle<int> r (left, y, iw, h);
        y += h;
        rest -= h;
        return r;
    };

    characterCaptionArea = take (14);
    // The unassigned take() calls are spacing gaps.
    take (6);
    characterSelector.setBounds (take (28));
    take (12);
    softnessCaptionArea = take (14);
    take (2);
    softnessSlider.setBounds (take (24));
}

juce::Path ClipPanel::cardPath() const
{
    juce::Path path;
    const auto card = cardArea.toFloat();
    path.addRoundedRectangle (card, 9.0f);
    const float bottom = card.getBottom();
    const auto cx = (float) caretX;
    // The triangle's base sits half a pixel inside the card's bottom edge so the two shapes join.
    // Its tip points down 8 px at caretX.
    path.addTriangle (cx - 8.0f, bottom - 0.5f, cx, bottom + 8.0f, cx + 8.0f, bottom - 0.5f);
    return path;
}

void ClipPanel::paint (juce::Graphics& g)
{
    // Nothing is drawn before open() has set a card.
    if (cardArea.isEmpty())
        return;

    const auto path = cardPath();
    // Shadow, fill and outline all use one path, so the caret gets them too.
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x99), 22, { 0, 8 }).drawForPath (g, path);
    g.setColour (juce::Colour (0xfa18191d));
    g.fillPath (path);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    g.strokePath (path, juce::PathStrokeType (1.0f));

    namespace colours = kesh::ui::colours;
    kesh::ui::drawLabel (g, "Character", characterCaptionArea.toFloat(), juce::Justification::centredLeft, 10.0f, colours::label, true);
    kesh::ui::drawLabel (g, "Softness", softnessCaptionArea.toFloat(), juce::Justification::centredLeft, 10.0f, colours::label, true);
    g.setColour (colours::text);
    g.setFont (kesh::ui::font (12.5f, true));
    // The knee value shares the softness caption row, right-aligned opposite the label.
    g.drawText (kneeText, softnessCaptionArea, juce::Justification::centredRight, true);
}

void ClipPanel::close()
{
    setVisible (false);
    if (onClose != nullptr)
        onClose();
}

void ClipPanel::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on the child controls carry their own eventComponent, so only clicks on the panel's
    // bare area outside the card close it.
    if (e.eventComponent == this && ! cardArea.contains (e.getPosition()))
        close();
}

bool ClipPanel::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        close();
        return true;
    }
    // Other keys go unhandled so they can pass on to other components.
    return false;
}

void ClipPanel::refreshKneeText()
{
    // If the parameter is missing, the previous text stays.
    if (auto* knee = parameters.getParameter (ParameterIds::clipKnee))
        kneeText = knee->getCurrentValueAsText();
}

void ClipPanel::parameterChanged (const juce::String&, float)
{
    triggerAsyncUpdate();
}

void ClipPanel::handleAsyncUpdate()
{
    refreshKneeText();
    repaint();
}
