/*
 * Builds the panel's controls on the processor's parameter store and meters, gives them tooltips
 * and places them at fixed positions in panel units. Painting splits in two: everything static
 * (chassis, header bands, the glow behind the main knob, both dB scales) is drawn once into an
 * image at the current device scale and filled on each repaint, and only the title is drawn live
 * on top. The box under the main knob and the knob keep each other in step: a knob change rewrites
 * the box, and typed text sets the parameter, then rewrites the box.
 */
#include "plugin/TavrinelBody.h"

#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"
#include "plugin/TavrinelEditor.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"

#include <cmath>

namespace colours = kesh::ui::colours;

namespace
{
// Marks for both meters' scales, top to bottom; 0 dB gets the muted colour, the others the dim
// one.
constexpr float dbMarks[] = { 6.0f, 0.0f, -6.0f, -12.0f, -20.0f, -30.0f, -40.0f, -60.0f };

// The editor groups the knobs' gestures into undo steps (a whole wheel scroll is one).
constexpr auto stepsByEditor = kesh::ui::Knob::UndoSteps::byOwner;

// Whole dB, with a plus sign only above zero: 6 gives "+6", 0 gives "0", -12 gives "-12".
juce::String markText (float db)
{
    const int whole = juce::roundToInt (db);
    return whole > 0 ? "+" + juce::String (whole) : juce::String (whole);
}
} // namespace

TavrinelBody::TavrinelBody (TavrinelEditor& owner)
    : editor (owner),
      amountKnob (owner.processorRef.apvts, ParameterIds::amount, {}, false, true, stepsByEditor),
      inputKnob (owner.processorRef.apvts, ParameterIds::inputGain, "Input", true, false, stepsByEditor),
      outputKnob (owner.processorRef.apvts, ParameterIds::outputGain, "Output", true, false, stepsByEditor),
      inLevelMeter (owner.processorRef.engine.inputMeter),
      outLevelMeter (owner.processorRef.engine.outputMeter),
      inReadout (owner.processorRef.engine.inputMeter),
      outReadout (owner.processorRef.engine.outputMeter)
{
    // Child order is the z-order, first at the back.
    for (auto* child : std::initializer_list<juce::Component*> { &bypassButton, &settingsButton, &linkButton, &presetField,
                                                                  &abSwitch, &copyButton, &undoButton, &redoButton, &amountKnob,
                                                                  &amountBox, &inputKnob, &outputKnob, &inLevelMeter,
                                                                  &outLevelMeter, &inReadout, &outReadout, &gainMatchLed, &clipLed })
        addAndMakeVisible (child);

    // The controls refreshState dims to bypassedAlpha while bypassed; the header's buttons are
    // left out, so they stay at full strength.
    fadedControls.addArray (std::initializer_list<juce::Component*> { &amountKnob, &amountBox, &inputKnob, &outputKnob, &inLevelMeter,
                                                                       &outLevelMeter, &inReadout, &outReadout, &gainMatchLed, &clipLed });

    bypassButton.setTooltip ("Bypass (Ctrl+B). Latency-compensated: the dry signal stays time-aligned.");
    settingsButton.setTooltip ("Settings: size, oversampling, gain match, tooltips");
    linkButton.setTooltip ("Link input and output gain (Ctrl+L): moving one moves the other the opposite way, keeping their offset");
    copyButton.setTooltip ("Copy the current A/B slot to the other one");
    undoButton.setTooltip ("Undo (Ctrl+Z)");
    redoButton.setTooltip ("Redo (Ctrl+Y or Ctrl+Shift+Z)");
    gainMatchLed.setTooltip ("Gain match (Ctrl+G): keeps the loudness of the input, so you judge the effect and not the level. "
                             "The input gain is compensated too.");
    clipLed.setTooltip ("Clip (Ctrl+K): adds an output ceiling at 0 dBFS with a soft knee, oversampled, at the very end. "
                        "Off: no ceiling, levels above 0 dBFS pass intact in floating point; the saturation itself still reacts "
                        "to how hard you drive the input. Drive the clipper with the output gain: up to about 3 dB of clipping "
                        "stays clean. The arrow opens its character (Digital, Transformer, Diode) and softness.");
    clipLed.hasMenuArrow = true;
    clipLed.repaint();

    presetField.setTooltip ("Presets");
    abSwitch.setTooltip ("A/B compare: one click toggles between the two settings");
    abSwitch.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    amountKnob.slider.setTooltip ("Tavrinel amount. Drag (Shift: fine), mouse wheel, double-click: reset.");
    amountKnob.valueBox.setVisible (false);
    amountKnob.resized();

    amountBox.setFont (kesh::ui::displayFont (42.0f, false));
    amountBox.repaint();
    amountBox.onTextChange = [this] { enterAmount(); };
    amountKnob.onValueChange = [this] { showAmount(); };
    // Once here, so the box holds the amount as soon as the panel opens, before any change.
    showAmount();

    inputKnob.slider.setTooltip ("Input gain into Tavrinel. Double-click: 0 dB.");
    outputKnob.slider.setTooltip ("Output gain. Double-click: 0 dB.");
}

TavrinelBody::~TavrinelBody() = default;

juce::String TavrinelBody::amountText (float amount)
{
    // Rounded to a whole percent: 37.6 shows as "38%".
    return juce::String (juce::roundToInt (amount)) + "%";
}

void TavrinelBody::showAmount()
{
    // While the user is typing, the box's text is theirs and is left alone.
    if (amountBox.isBeingEdited())
        return;
    // The parameter's own value: the store's copy may not have followed yet when the knob reports a change.
    if (const auto* param = editor.processorRef.apvts.getParameter (ParameterIds::amount))
        amountBox.setText (amountText (param->convertFrom0to1 (param->getValue())), juce::dontSendNotification);
}

void TavrinelBody::enterAmount()
{
    auto* param = editor.processorRef.apvts.getParameter (ParameterIds::amount);
    if (param == nullptr)
        return;

    // No undo transaction of its own: the typed change joins the current one.
    param->beginChangeGesture();
    // The text is parsed by the parameter's own conversion; the begin and end around it make the
    // host see one complete touch.
    param->setValueNotifyingHost (param->getValueForText (amountBox.getText()));
    param->endChangeGesture();
    // A typed value that changes nothing still returns the box to the formatted amount.
    showAmount();
}

void TavrinelBody::showBypassState (bool bypassed)
{
    // shownBypass starts empty, so the first call always repaints; after that only a real change
    // does.
    if (shownBypass == bypassed)
        return;
    shownBypass = bypassed;
    // Both areas, because paintTitle dims the title and draws the status label from the same
    // state.
    repaint (titleArea.getUnion (statusArea));
}

bool TavrinelBody::isBypassed() const
{
    const auto* raw = editor.processorRef.apvts.getRawParameterValue (ParameterIds::bypass);
    // A missing parameter reads as not bypassed; the stored value counts as on above 0.5.
    return raw != nullptr && raw->load() > 0.5f;
}

// Positions stay in panel units whatever the window size: the editor scales the whole panel with a
// transform. refreshState calls this every eighth timer tick.
void TavrinelBody::resized()
{
    headerArea = { 0, 0, 712, 46 };
    bypassButton.setBounds (12, 8, 30, 30);
    settingsButton.setBounds (46, 8, 30, 30);
    linkButton.setBounds (80, 8, 30, 30);
    presetField.setBounds (128, 8, 342, 30);
    abSwitch.setBounds (486, 8, 78, 30);
    copyButton.setBounds (566, 8, 28, 30);
    undoButton.setBounds (604, 8, 28, 30);
    redoButton.setBounds (632, 8, 28, 30);
    inReadout.setBounds (26, 60, 108, 44);
    inLevelMeter.setBounds (60, 116, 40, 312);
    inputKnob.setBounds (32, 440, 96, 106);
    outReadout.setBounds (578, 60, 108, 44);
    outLevelMeter.setBounds (612, 116, 40, 312);
    outputKnob.setBounds (584, 440, 96, 106);
    amountKnob.setBounds (232, 111, 248, 264);
    amountBox.setBounds (281, 378, 150, 50);
    gainMatchLed.setBounds (221, 504, 128, 30);
    clipLed.setBounds (363, 504, 128, 30);
    titleArea = { 206, 446, 300, 26 };
    statusArea = { 166, 474, 380, 14 };
}

float TavrinelBody::scaleMarkFraction (float db)
{
    return LevelMeter::heightFraction (db);
}

void TavrinelBody::paintScale (juce::Graphics& g, juce::Rectangle<int> meter, bool labelsOnLeft) const
{
    const float x = (float) meter.getX(), y = (float) meter.getY();
    // u is the meter's height less 5 units at top and bottom, and b the lowest mark's line. For
    // the meters' 312 high at y 116: u = 302, b = 423, and a mark at fraction f sits at 423 - 302
    // * f.
    const float u = std::max ((float) meter.getHeight() - 10.0f, 0.0f);
    const float b = y + 5.0f + u;
    const float right = x + (float) std::max (meter.getWidth(), 0);
    // Labels are 28 wide: on the left they end 10 units before the meter, on the right they start
    // 10 after it; ticks sit 3 units off the edge.
    const float labelX = labelsOnLeft ? x - 38.0f : right + 10.0f;
    const float tickX = labelsOnLeft ? x - 7.0f : right + 3.0f;
    const auto justification = labelsOnLeft ? juce::Justification::centredRight : juce::Justification::centredLeft;

    g.setFont (kesh::ui::font (10.0f, false));
    for (float m : dbMarks)
    {
        const float t = b - scaleMarkFraction (m) * u;
        g.setColour (m == 0.0f ? colours::textMuted : colours::textDim);
        g.drawText (markText (m), juce::Rectangle<float> (labelX, t - 6.0f, 28.0f, 12.0f), justification, true);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
        g.fillRect (juce::Rectangle<float> (tickX, t, 4.0f, 1.0f));
    }
    g.setColour (colours::textDim);
    // The bottom of the scale, below the lowest mark.
    kesh::ui::drawTextOnPixelGrid (g, "-inf", juce::Rectangle<float> (labelX, b - 6.0f, 28.0f, 12.0f), justification, true);
}

void TavrinelBody::paintTitle (juce::Graphics& g) const
{
    const bool bypassed = isBypassed();
    g.setFont (kesh::ui::font (19.0f, true).withExtraKerningFactor (0.34f));
    // The title drops to alpha 89 of 255 when bypassed, 230 otherwise.
    g.setColour (colours::text.withAlpha ((juce::uint8) (bypassed ? 89 : 230)));
    g.drawText ("TAVRINEL", titleArea, juce::Justification::centred, true);

    if (bypassed)
        kesh::ui::drawLabel (g, "Bypassed", statusArea.toFloat(), juce::Justification::centred, 9.5f, colours::warn, true);
}

void TavrinelBody::paint (juce::Graphics& g)
{
    // The physical scale takes in both the editor's transform and the display's scale; when it
    // changes, the image is rebuilt so that one of its pixels still meets one device pixel. At 1.5
    // the image is 1068 x 840.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (backdrop.isNull() || scale != backdropScale)
    {
        backdropScale = scale;
        backdrop = juce::Image (juce::Image::ARGB, std::max (1, (int) std::ceil ((float) width * scale)),
                                std::max (1, (int) std::ceil ((float) height * scale)), true);
        juce::Graphics cache (backdrop);
        // paintBackdrop works in panel units; this scale maps them onto the image's finer grid.
        cache.addTransform (juce::AffineTransform::scale (scale));
        paintBackdrop (cache);
    }

    {
        // The image as the fill of the repainted area: copied rectangle by rectangle (a drawn image would first
        // be clipped row by row), one device pixel per image pixel, never resampled.
        const juce::Graphics::ScopedSaveState state (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // Undoing the cache's scale brings the image back to panel units, so the device transform
        // lands each image pixel on one device pixel.
        g.setFillType (juce::FillType (backdrop, juce::AffineTransform::scale (1.0f / scale)));
        g.fillAll();
    }
    // Drawn over the cache each time, because its strength follows the bypass state.
    paintTitle (g);
}

void TavrinelBody::paintBackdrop (juce::Graphics& g) const
{
    kesh::ui::drawChassis (g, { 0.0f, 0.0f, (float) width, (float) height });

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x47));
    g.fillRect (headerArea);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.fillRect (0, 45, width, 1);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x09));
    g.fillRect (0, 46, width, 1);

    // A faint radial glow from the knob's centre that fades out 40 units above the knob's top,
    // filled over an ellipse 60 units wider than the knob on each side.
    const auto knob = amountKnob.getBounds().toFloat();
    const auto centre = knob.getCentre();
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x09), centre,
                                             juce::Colours::transparentWhite, { centre.x, knob.getY() - 40.0f }, true));
    g.fillEllipse (knob.expanded (60.0f));

    // The scales go into the cache because the meters never move; the input's labels are on its
    // left and the output's on its right.
    paintScale (g, inLevelMeter.getBounds(), true);
    paintScale (g, outLevelMeter.getBounds(), false);
}
