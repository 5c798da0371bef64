#include "plugin/TavrinelEditor.h"

#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

#include "kesh/ui/Drawing.h"

#include <cmath>
#include <utility>

TavrinelEditor::TavrinelEditor (TavrinelProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      settings ("Tavrinel"),
      body (*this),
      settingsSheet (settings),
      clipPanel (p.apvts)
{
    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);
    setOpaque (true);

    addAndMakeVisible (body);
    body.addChildComponent (settingsSheet);
    body.addChildComponent (toast);
    body.addChildComponent (clipPanel);

    wireControls();
    processorRef.isParamLocked = [this] (const juce::String& parameterId)
    { return settings.props.getBoolValue ("lock." + parameterId, false); };
    buildSettings();
    setTooltipsEnabled (settings.props.getBoolValue ("tooltips", true));
    sizeWindow();
    refreshState();
    startTimer (timerMs);
}

TavrinelEditor::~TavrinelEditor()
{
    saveScaleIfSettled (true);
    processorRef.isParamLocked = nullptr;
    setLookAndFeel (nullptr);
    replaceQuestion.reset();
    chooser.reset();
}

//==============================================================================
// Sizing

TavrinelEditor::OpeningSize TavrinelEditor::openingSize (float savedScale, std::optional<juce::Rectangle<int>> userArea)
{
    // A broken settings file must not give a broken window.
    float scale = std::isfinite (savedScale) ? savedScale : 1.0f;
    float largest = largestScale;

    if (userArea.has_value())
    {
        const float fit = std::min (((float) userArea->getHeight() - 80.0f) / (float) TavrinelBody::height,
                                    0.95f * (float) userArea->getWidth() / (float) TavrinelBody::width);
        if (scale > fit)
            scale = std::max (fit, minFittedScale);
        largest = fit < 1.0f ? 1.0f : std::min (fit, largestScale);
    }

    scale = scale < minScale ? minScale : std::min (scale, largest);
    return { scale, largest };
}

void TavrinelEditor::sizeWindow()
{
    const float saved = (float) settings.props.getDoubleValue ("uiScale", 1.0);

    std::optional<juce::Rectangle<int>> userArea;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (juce::Desktop::getMousePosition()))
        userArea = display->userArea;

    const auto opening = openingSize (saved, userArea);
    maxScale = opening.maxScale;

    aspectConstrainer.setFixedAspectRatio ((double) TavrinelBody::width / (double) TavrinelBody::height);
    const int minW = juce::roundToInt ((float) TavrinelBody::width * minScale);
    const int minH = juce::roundToInt ((float) TavrinelBody::height * minScale);
    aspectConstrainer.setSizeLimits (minW, minH, std::max (juce::roundToInt ((float) TavrinelBody::width * maxScale), minW),
                                     std::max (juce::roundToInt ((float) TavrinelBody::height * maxScale), minH));
    setConstrainer (&aspectConstrainer);
    // The host may resize; the corner is the editor's own, so that a drag starts from the panel as shown.
    setResizable (true, false);
    resizeCorner.dragStart = [this] { return boundsAtScale (currentScale); };
    resizeCorner.onDrag = [this] (juce::Rectangle<int> proposed) { resizeAsChosen (proposed, true); };
    resizeCorner.setAlwaysOnTop (true);
    addAndMakeVisible (resizeCorner);

    // A scale reduced to fit this display is not written back: the saved size stays the user's choice for
    // the next, larger screen. Any later resize is saved as usual.
    holdScaleSave = opening.scale < saved;
    currentScale = opening.scale;
    resizeAsChosen (boundsAtScale (currentScale), false);
    holdScaleSave = false;
}

void TavrinelEditor::resizeAsChosen (juce::Rectangle<int> bounds, bool constrained)
{
    const juce::ScopedValueSetter<bool> own (ownResize, true);
    if (constrained)
        aspectConstrainer.setBoundsForComponent (this, bounds, false, false, true, true);
    else
        setBounds (bounds);
    // A host that keeps its area may already have given the editor these bounds while it shows a smaller
    // choice letterboxed: no resize comes, so the new choice is fitted here.
    if (ownResize)
        resized();
}

TavrinelEditor::Sizes TavrinelEditor::sizesAfterResize (Sizes before, juce::Point<int> size, bool own)
{
    if (own)
        return { size, size, before.current, true };
    const bool hostKeptItsArea = before.awaitingHost && size == before.beforeOwnResize;
    return { hostKeptItsArea ? before.chosen : size, size, before.beforeOwnResize, false };
}

float TavrinelEditor::panelScale (int windowWidth, int windowHeight, juce::Point<int> chosen)
{
    return std::min (scaleForWindow (windowWidth, windowHeight), scaleForWindow (chosen.x, chosen.y));
}

juce::Rectangle<int> TavrinelEditor::boundsAtScale (float scale) const
{
    return getBounds().withSize (juce::roundToInt ((float) TavrinelBody::width * scale), juce::roundToInt ((float) TavrinelBody::height * scale));
}

float TavrinelEditor::scaleForWindow (int windowWidth, int windowHeight)
{
    return std::min ((float) windowWidth / (float) TavrinelBody::width, (float) windowHeight / (float) TavrinelBody::height) * 0.99999f;
}

juce::AffineTransform TavrinelEditor::bodyTransform (int windowWidth, int windowHeight, float scale)
{
    const float dx = std::max (0.0f, std::floor (((float) windowWidth - (float) TavrinelBody::width * scale) / 2.0f));
    const float dy = std::max (0.0f, std::floor (((float) windowHeight - (float) TavrinelBody::height * scale) / 2.0f));
    return juce::AffineTransform::scale (scale).translated (dx, dy);
}

void TavrinelEditor::resized()
{
    // Only the first resize of an own change is the editor's: a host reacting to it may set the size again
    // from within the change.
    sizes = sizesAfterResize (sizes, { getWidth(), getHeight() }, std::exchange (ownResize, false));
    currentScale = panelScale (getWidth(), getHeight(), sizes.chosen);
    body.setBounds (0, 0, TavrinelBody::width, TavrinelBody::height);
    body.setTransform (bodyTransform (getWidth(), getHeight(), currentScale));
    lookAndFeel.scale = std::max (1.0f, 1.0f / std::max (currentScale, 0.2f));

    settingsSheet.setBounds (0, 0, TavrinelBody::width, TavrinelBody::height);
    toast.setBounds (0, TavrinelBody::height - std::min (TavrinelBody::height, 110), TavrinelBody::width,
                     std::min (TavrinelBody::height, 36));
    constexpr int cornerSize = 18;
    resizeCorner.setBounds (getLocalBounds().removeFromBottom (cornerSize).removeFromRight (cornerSize));

    if (! holdScaleSave)
    {
        scaleDirty = true;
        lastResizeMs = juce::Time::getMillisecondCounter();
    }
}

void TavrinelEditor::paint (juce::Graphics& g)
{
    // Only the margins around the letterboxed body, and nothing at all when the body covers what is repainted.
    // A pixel the body covers only in part (its far edges at most scales) is a margin too: the body's edge is
    // drawn over the chassis there, not over the editor's empty black.
    const auto drawn = body.getBounds().toFloat().transformedBy (body.getTransform());
    const auto bodyArea = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (drawn.getX()), (int) std::ceil (drawn.getY()),
                                                                    (int) std::floor (drawn.getRight()), (int) std::floor (drawn.getBottom()));
    juce::RectangleList<int> margins (getLocalBounds());
    margins.subtract (bodyArea);
    margins.clipTo (g.getClipBounds());
    if (margins.isEmpty())
        return;
    g.reduceClipRegion (margins);
    kesh::ui::drawChassis (g, getLocalBounds().toFloat());
}

bool TavrinelEditor::hasSettled (juce::uint32 now, juce::uint32 lastResize)
{
    return (juce::uint32) (now - lastResize) >= saveDelayMs;
}

void TavrinelEditor::saveScaleIfSettled (bool force)
{
    if (! scaleDirty)
        return;
    if (! force && ! hasSettled (juce::Time::getMillisecondCounter(), lastResizeMs))
        return;

    scaleDirty = false;
    settings.set ("uiScale", (double) currentScale);
}

//==============================================================================
// Timer and refresh

void TavrinelEditor::timerCallback()
{
    saveScaleIfSettled (false);
    updateMeters();
    if (++tickCount % 8 == 0)
        refreshState();
}

void TavrinelEditor::updateMeters()
{
    body.inLevelMeter.advance();
    body.outLevelMeter.advance();
    body.inReadout.refresh();
    body.outReadout.refresh();
}

float TavrinelEditor::rawValue (const char* parameterId) const
{
    // The parameter's own value: the store's copy is updated by a listener that JUCE calls after the
    // attachments, so a control reacting to a change would still read the previous value there.
    const auto* param = processorRef.apvts.getParameter (parameterId);
    return param != nullptr ? param->convertFrom0to1 (param->getValue()) : 0.0f;
}

void TavrinelEditor::refreshState()
{
    const bool bypassed = rawValue (ParameterIds::bypass) > 0.5f;
    const float alpha = bypassed ? bypassedAlpha : 1.0f;

    body.bypassButton.setToggleState (! bypassed, juce::dontSendNotification);
    body.linkButton.setToggleState (rawValue (ParameterIds::link) > 0.5f, juce::dontSendNotification);
    body.gainMatchLed.setToggleState (rawValue (ParameterIds::autoGainComp) > 0.5f, juce::dontSendNotification);
    body.clipLed.setToggleState (rawValue (ParameterIds::clip) > 0.5f, juce::dontSendNotification);

    for (auto* control : body.fadedControls)
        control->setAlpha (alpha);

    const auto name = processorRef.getPresetName();
    const bool modified = processorRef.isPresetModified();
    if (body.presetField.displayName != name || body.presetField.modified != modified)
    {
        body.presetField.displayName = name;
        body.presetField.modified = modified;
        body.presetField.repaint();
    }
    // The whole name, however much of it the field has room for.
    if (const auto tip = "Presets: " + name; body.presetField.getTooltip() != tip)
        body.presetField.setTooltip (tip);

    body.undoButton.setEnabled (processorRef.undoManager.canUndo());
    body.redoButton.setEnabled (processorRef.undoManager.canRedo());

    const bool isB = processorRef.currentSlot == 1;
    if (body.abSwitch.isB != isB)
    {
        body.abSwitch.isB = isB;
        body.abSwitch.repaint();
    }

    body.resized();
    body.showBypassState (bypassed);
}

void TavrinelEditor::setTooltipsEnabled (bool on)
{
    settings.set ("tooltips", on);
    if (on && tooltipWindow == nullptr)
    {
        tooltipWindow = std::make_unique<juce::TooltipWindow> (&body, tooltipDelayMs);
        // The tip is a rounded, slightly translucent card: what lies behind its corners must be painted.
        tooltipWindow->setOpaque (false);
    }
    else if (! on)
    {
        tooltipWindow.reset();
    }
}
