/*
 * Tests a popup card that opens above an anchor rectangle and edits the clip character and
 * softness parameters. The static place works out the card bounds and caret from the panel size
 * and the anchor alone. The other tests build an EditorRig, pass its parameter tree to a
 * ClipPanel, size the panel to 712 by 560, then open it before checking layout, automation,
 * closing and double-click reset.
 */
#include "EditorRig.h"
#include "support/SyntheticMouse.h"

#include "plugin/ClipPanel.h"
#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

namespace
{
namespace ids = ParameterIds;

TEST (ClipPanel, PlacesItsCardAboveTheAnchorWithinTheEdges)
{
    // Each case gives the panel width and height, the anchor, then the expected card and caret x;
    // in every case the caret falls within the anchor's horizontal span.
    struct Case { int w, h; juce::Rectangle<int> anchor; juce::Rectangle<int> card; int caretX; };
    const Case cases[] = {
        { 712, 560, { 363, 504, 128, 30 }, { 301, 374, 252, 118 }, 453 },  // the Clip LED
        { 712, 560, { 0, 504, 40, 30 }, { 10, 374, 252, 118 }, 28 },       // near the left edge: kept 10 px in, caret on the anchor
        { 712, 560, { 690, 504, 40, 30 }, { 450, 374, 252, 118 }, 718 },   // near the right edge
        { 712, 560, { 300, 20, 100, 30 }, { 224, 10, 252, 118 }, 370 },    // near the top
        { 200, 100, { 50, 60, 60, 20 }, { 10, 10, 180, 80 }, 92 },         // small panel: the card shrinks
    };
    for (auto& c : cases)
    {
        // place is static, so it is checked without building a component.
        const auto placement = ClipPanel::place (c.w, c.h, c.anchor);
        EXPECT_EQ (placement.card, c.card) << c.anchor.toString();
        EXPECT_EQ (placement.caretX, c.caretX) << c.anchor.toString();
    }
}

TEST (ClipPanel, LaysOutItsControlsInTheCard)
{
    EditorRig rig;
    ClipPanel panel (rig.processor.apvts);
    panel.setBounds (0, 0, 712, 560);
    panel.open ({ 363, 504, 128, 30 });
    EXPECT_TRUE (panel.isVisible());
    // The controls sit 14 px in from the card's left edge at 301, and are 224 wide, which is the
    // card's 252 less 14 on each side.
    EXPECT_EQ (panel.characterCaptionArea, juce::Rectangle<int> (315, 386, 224, 14));
    EXPECT_EQ (panel.characterSelector.getBounds(), juce::Rectangle<int> (315, 406, 224, 28));
    EXPECT_EQ (panel.softnessCaptionArea, juce::Rectangle<int> (315, 446, 224, 14));
    EXPECT_EQ (panel.softnessSlider.getBounds(), juce::Rectangle<int> (315, 462, 224, 18));
    // The softness text reads the knee's starting value as a percentage.
    EXPECT_EQ (panel.kneeText, "50%");
}

TEST (ClipPanel, FollowsAutomationWhileOpen)
{
    EditorRig rig;
    ClipPanel panel (rig.processor.apvts);
    panel.setBounds (0, 0, 712, 560);
    panel.open ({ 363, 504, 128, 30 });

    // The values are written from another thread, as an automating host would; the checks run only
    // after settle, so updates that reach the panel later are in place.
    std::thread host ([&] {
        rig.setReal (ids::clipKnee, 0.0f);
        rig.setReal (ids::clipMode, 2.0f);
    });
    host.join();
    rig.settle (50);
    // A knee of zero is shown as "Hard", not "0%".
    EXPECT_EQ (panel.kneeText, "Hard");
    EXPECT_EQ (panel.characterSelector.selectedSegment, 2);
    EXPECT_FLOAT_EQ ((float) panel.softnessSlider.getValue(), 0.0f);
}

TEST (ClipPanel, ClosesOnAnOutsideClickOrBareEscapeOnly)
{
    EditorRig rig;
    ClipPanel panel (rig.processor.apvts);
    int closed = 0;
    panel.onClose = [&] { ++closed; };
    panel.setBounds (0, 0, 712, 560);
    panel.open ({ 363, 504, 128, 30 });

    // Synthetic presses go straight to mouseDown in panel coordinates.
    auto press = [&] (juce::Point<float> at) { panel.mouseDown (test::mouseAt (panel, at, {})); };
    press ({ 320.0f, 440.0f }); // inside the card, between the controls
    EXPECT_TRUE (panel.isVisible());
    // Escape with Shift or Command is not consumed and leaves the panel open; only bare Escape
    // closes it and fires onClose once.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (closed, 1);

    panel.open ({ 363, 504, 128, 30 });
    press ({ 100.0f, 100.0f });
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (closed, 2);
}

TEST (ClipPanel, DoubleClickReturnsSoftnessToFiftyInOneGesture)
{
    EditorRig rig;
    rig.setReal (ids::clipKnee, 10.0f);
    ClipPanel panel (rig.processor.apvts);
    panel.setBounds (0, 0, 712, 560);
    panel.open ({ 363, 504, 128, 30 });

    // Counting gesture begins and ends shows that the reset from 10 back to 50 reaches the host as
    // one gesture.
    struct Log : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
        int begins = 0, ends = 0;
    } log;
    rig.processor.addListener (&log);

    auto& slider = panel.softnessSlider;
    const juce::Point<float> at ((float) slider.getWidth() / 2.0f, (float) slider.getHeight() / 2.0f);
    slider.mouseDoubleClick (test::mouseAt (slider, at, {}, at, 2));
    rig.processor.removeListener (&log);

    EXPECT_FLOAT_EQ (rig.raw (ids::clipKnee), 50.0f);
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);
}
} // namespace
