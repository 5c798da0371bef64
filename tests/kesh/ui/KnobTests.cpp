#include "StoreFixture.h"
#include "support/SyntheticMouse.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Fonts.h"
#include "kesh/ui/Knob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using kesh::ui::FineSlider;
using kesh::ui::Knob;
using kesh::ui::test::GestureLog;
using kesh::ui::test::StoreProcessor;
using Mods = juce::ModifierKeys;
using test::mouseAt;
using Point = juce::Point<float>;

constexpr int left = Mods::leftButtonModifier;
constexpr int right = Mods::rightButtonModifier;

// Presses at `from` with `button` and the keys `keys`, moves by `by` in `steps` equal moves and releases.
void drag (juce::Slider& s, Point from, Point by, int keys = 0, int steps = 1, int button = left)
{
    const Mods mods (keys | button);
    s.mouseDown (mouseAt (s, from, mods, from));
    for (int i = 1; i <= steps; ++i)
        s.mouseDrag (mouseAt (s, from + by * ((float) i / (float) steps), mods, from));
    s.mouseUp (mouseAt (s, from + by, mods, from));
}

void wheel (juce::Slider& s, float deltaY)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    s.mouseWheelMove (mouseAt (s, { 10.0f, 10.0f }, {}, { 10.0f, 10.0f }), details);
}

// Types into the box's editor and commits with Return, as the user does.
void type (kesh::ui::ValueBox& box, const juce::String& text)
{
    box.showEditor();
    ASSERT_NE (box.getCurrentTextEditor(), nullptr);
    box.getCurrentTextEditor()->setText (text, false);
    box.getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    for (int i = 0; i < 100 && box.isBeingEdited(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    ASSERT_FALSE (box.isBeingEdited());
}

struct Gestures
{
    int begins, ends;
    bool operator== (const Gestures&) const = default;
};

std::ostream& operator<< (std::ostream& out, const Gestures& g)
{
    return out << g.begins << " begins, " << g.ends << " ends";
}

constexpr Gestures none { 0, 0 }, one { 1, 1 };

class KnobTest : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& parameter (const char* id) { return *store.state.getParameter (id); }
    float raw (const char* id) { return store.state.getRawParameterValue (id)->load(); }

    // Sets a parameter as the host would and forgets what was logged so far.
    void set (const char* id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
        forget();
    }

    void forget() { log = std::make_unique<GestureLog> (store); }
    Gestures gestures (const char* id)
    {
        const int i = parameter (id).getParameterIndex();
        return { log->begins[i], log->ends[i] };
    }
    int changes (const char* id) { return log->changes[parameter (id).getParameterIndex()]; }

    std::unique_ptr<Knob> knob (const char* id, bool bipolar, bool main)
    {
        auto k = std::make_unique<Knob> (store.state, id, "Caption", bipolar, main);
        k->setSize (main ? 248 : 96, main ? 264 : 106);
        forget();
        return k;
    }

    StoreProcessor store;
    std::unique_ptr<GestureLog> log = std::make_unique<GestureLog> (store);
};
} // namespace

TEST (KnobLayout, PlacesCaptionValueBoxAndKnob)
{
    using R = juce::Rectangle<int>;
    struct Case { int w, h; bool box; R slider, valueBox, caption; };
    const Case cases[] = {
        { 96, 106, true, { 0, 0, 96, 64 }, { 9, 69, 78, 20 }, { 0, 90, 96, 16 } },   // the editor's gain knobs
        { 96, 106, false, { 0, 0, 96, 90 }, {}, { 0, 90, 96, 16 } },                 // no box: its room goes to the knob
        { 248, 264, false, { 0, 0, 248, 248 }, {}, { 0, 248, 248, 16 } },            // the editor's main knob
        { 51, 61, true, { 0, 0, 51, 19 }, { 0, 24, 51, 20 }, { 0, 45, 51, 16 } },      // narrower than the box
        { 77, 61, true, { 0, 0, 77, 19 }, { 0, 24, 77, 20 }, { 0, 45, 77, 16 } },
        { 81, 61, true, { 0, 0, 81, 19 }, { 1, 24, 78, 20 }, { 0, 45, 81, 16 } },      // odd margin: halves toward zero
        { 40, 34, true, { 0, 0, 40, 0 }, { 0, -1, 40, 20 }, { 0, 18, 40, 16 } },       // strip of 18: box overhangs
        { 40, 44, true, { 0, 0, 40, 2 }, { 0, 7, 40, 20 }, { 0, 28, 40, 16 } },
        { 40, 40, true, { 0, 0, 40, 0 }, { 0, 3, 40, 20 }, { 0, 24, 40, 16 } },        // gap cut to what is left
        { 40, 12, false, { 0, 0, 40, 0 }, {}, { 0, 0, 40, 12 } },                    // under 16 high: all caption
        { 40, 12, true, { 0, 0, 40, 0 }, { 0, -10, 40, 20 }, { 0, 0, 40, 12 } },
        { 0, 0, true, { 0, 0, 0, 0 }, { 0, -10, 0, 20 }, { 0, 0, 0, 0 } },
    };
    for (auto& c : cases)
    {
        const auto layout = Knob::layoutFor (c.w, c.h, c.box);
        EXPECT_EQ (layout.slider, c.slider) << c.w << " x " << c.h << (c.box ? " with box" : "");
        EXPECT_EQ (layout.caption, c.caption) << c.w << " x " << c.h;
        if (c.box)
        {
            EXPECT_EQ (layout.valueBox, c.valueBox) << c.w << " x " << c.h;
        }
    }
}

TEST_F (KnobTest, IsSetUpForItsParameterAndStyle)
{
    set ("factor", 1.0f);
    auto main = knob ("factor", false, true);
    auto small = knob ("gain", true, false);

    EXPECT_EQ (main->slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (main->slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (main->slider.getMouseDragSensitivity(), 320);
    EXPECT_EQ (small->slider.getMouseDragSensitivity(), 240);
    EXPECT_EQ (main->slider.getProperties()["knobStyle"].toString(), "main");
    EXPECT_EQ (small->slider.getProperties()["knobStyle"].toString(), "small");
    EXPECT_FALSE ((bool) main->slider.getProperties()["bipolar"]);
    EXPECT_TRUE ((bool) small->slider.getProperties()["bipolar"]);
    const auto rotary = main->slider.getRotaryParameters();
    EXPECT_NEAR (rotary.startAngleRadians, 3.926991f, 1e-5f);
    EXPECT_NEAR (rotary.endAngleRadians, 8.639380f, 1e-5f);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_TRUE (main->slider.isScrollWheelEnabled());

    // The default in the parameter's own units (the factor's is its fourth choice), and its text showing.
    EXPECT_TRUE (main->slider.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ (main->slider.getDoubleClickReturnValue(), 3.0);
    EXPECT_DOUBLE_EQ (main->slider.getValue(), 1.0);
    EXPECT_EQ (main->valueBox.getText(), "2x");
    EXPECT_EQ (small->valueBox.getText(), parameter ("gain").getCurrentValueAsText());

    // Hiding the value box and laying the knob out again gives its room to the knob.
    EXPECT_EQ (small->slider.getBounds(), juce::Rectangle<int> (0, 0, 96, 64));
    EXPECT_EQ (small->valueBox.getBounds(), juce::Rectangle<int> (9, 69, 78, 20));
    small->valueBox.setVisible (false);
    small->resized();
    EXPECT_EQ (small->slider.getBounds(), juce::Rectangle<int> (0, 0, 96, 90));
    EXPECT_EQ (small->captionArea, juce::Rectangle<int> (0, 90, 96, 16));
}

TEST (FineDrag, ProportionStep)
{
    constexpr auto rotary = juce::Slider::RotaryHorizontalVerticalDrag;
    constexpr auto linear = juce::Slider::LinearHorizontal;
    struct Case { double from; Point delta; juce::Slider::SliderStyle style; int sensitivity, width; bool fine; double to; };
    const Case cases[] = {
        { 0.0, { 320, 0 }, rotary, 320, 50, false, 1.0 },   // right by the sensitivity: the whole travel
        { 0.0, { 0, -320 }, rotary, 320, 50, false, 1.0 },  // up likewise
        { 1.0, { -160, 0 }, rotary, 320, 50, false, 0.5 },
        { 0.5, { 0, 120 }, rotary, 240, 50, false, 0.0 },   // down decreases
        { 0.5, { 30, -30 }, rotary, 240, 50, false, 0.75 }, // right and up add
        { 0.5, { 30, 30 }, rotary, 240, 50, false, 0.5 },   // right and down cancel
        { 0.0, { 320, 0 }, rotary, 320, 50, true, 0.1 },    // Shift: a tenth
        { 0.9, { 320, 0 }, rotary, 320, 50, false, 1.0 },   // held at the ends
        { 0.1, { -320, 0 }, rotary, 320, 50, false, 0.0 },
        { 0.5, { 100, 0 }, linear, 320, 200, false, 1.0 },  // linear: the width
        { 0.5, { 0, -100 }, linear, 320, 200, false, 0.5 }, // and only across
        { 0.0, { 20, 0 }, linear, 320, 10, false, 0.5 },    // at least 40 pixels
        { 0.0, { 100, 0 }, linear, 320, 200, true, 0.05 },
        { 0.0, { 100, 0 }, juce::Slider::LinearBar, 320, 200, false, 0.5 },
    };
    for (auto& c : cases)
        EXPECT_NEAR (FineSlider::proportionAfterDrag (c.from, c.delta, c.style, c.sensitivity, c.width, c.fine), c.to, 1e-12)
            << c.from << " by " << c.delta.toString();
}

TEST (FineDrag, StartsOnlyOnAPlainLeftPressThatBeganADrag)
{
    constexpr auto rotary = juce::Slider::RotaryHorizontalVerticalDrag;
    struct Case { bool enabled; int mods; juce::Slider::SliderStyle style; bool dragBegun, fine; };
    const Case cases[] = {
        { true, left, rotary, true, true },
        { true, left | Mods::shiftModifier, rotary, true, true },
        { true, left, juce::Slider::LinearHorizontal, true, true },
        { true, left, juce::Slider::LinearBar, true, true },
        { true, left | Mods::ctrlModifier, rotary, true, false },
        { true, right, rotary, true, false },
        { true, left | right, rotary, true, false },
        { true, 0, rotary, true, false },
        { false, left, rotary, true, false },
        { true, left, rotary, false, false },                 // an Alt-click reset took the press
        { true, left, juce::Slider::LinearVertical, true, false },
        { true, left, juce::Slider::Rotary, true, false },
    };
    for (auto& c : cases)
        EXPECT_EQ (FineSlider::startsFineDrag (c.enabled, Mods (c.mods), c.style, c.dragBegun), c.fine) << c.mods << " " << (int) c.style;
}

TEST_F (KnobTest, DragsRelativelyWithOneGesturePerDrag)
{
    auto main = knob ("amount", false, true);
    auto& s = main->slider;
    const Point centre (124, 124);

    drag (s, centre, { 320, 0 });
    EXPECT_FLOAT_EQ (raw ("amount"), 100.0f);
    EXPECT_EQ (gestures ("amount"), one);
    EXPECT_GT (changes ("amount"), 0);
    EXPECT_FALSE (s.fineDragActive);

    set ("amount", 0.0f);
    drag (s, centre, { 0, -320 }, 0, 8);
    EXPECT_FLOAT_EQ (raw ("amount"), 100.0f);
    EXPECT_EQ (gestures ("amount"), one);

    // From where the value stands, not from where the mouse is.
    set ("amount", 30.0f);
    drag (s, { 10, 200 }, { 32, 0 });
    EXPECT_FLOAT_EQ (raw ("amount"), 40.0f);

    // Shift: a tenth as far, and small steps add up although each one is below the parameter's step.
    set ("amount", 0.0f);
    drag (s, centre, { 320, 0 }, Mods::shiftModifier, 64);
    EXPECT_FLOAT_EQ (raw ("amount"), 10.0f);
    EXPECT_EQ (gestures ("amount"), one);

    set ("amount", 50.0f);
    drag (s, centre, { -64, 0 }, Mods::shiftModifier);
    EXPECT_FLOAT_EQ (raw ("amount"), 48.0f);

    // A small knob takes 240 pixels for the whole travel; this gain starts at its centre.
    auto small = knob ("gain", true, false);
    drag (small->slider, { 48, 32 }, { 0, -120 });
    EXPECT_FLOAT_EQ (raw ("gain"), 42.0f);
    drag (small->slider, { 48, 32 }, { -240, 0 });
    EXPECT_FLOAT_EQ (raw ("gain"), -42.0f);
    EXPECT_EQ (gestures ("gain"), (Gestures { 2, 2 }));
    EXPECT_EQ (small->valueBox.getText(), parameter ("gain").getCurrentValueAsText());
}

// On its own a knob makes each gesture an undo step; bound for an owner that groups gestures it opens none, and
// its values still go into the store's undo history, in whatever step the owner has open.
TEST_F (KnobTest, OpensAnUndoStepPerGestureUnlessItsOwnerDoes)
{
    struct Case
    {
        Knob::UndoSteps undoSteps;
        int steps;
    };
    for (const auto& c : { Case { Knob::UndoSteps::perGesture, 2 }, Case { Knob::UndoSteps::byOwner, 1 } })
    {
        set ("amount", 10.0f);
        store.state.copyState(); // writes the value into the tree, as the store's timer does
        store.undoManager.clearUndoHistory();
        Knob k (store.state, "amount", "Caption", false, true, c.undoSteps);
        k.setSize (248, 264);

        const Point centre (124, 124);
        drag (k.slider, centre, { 32, 0 });
        store.state.copyState();
        drag (k.slider, centre, { 32, 0 });
        store.state.copyState();
        EXPECT_FLOAT_EQ (raw ("amount"), 30.0f);
        EXPECT_EQ (store.undoManager.getUndoDescriptions().size(), c.steps) << (int) c.undoSteps;

        while (store.undoManager.undo())
            ;
        EXPECT_FLOAT_EQ (raw ("amount"), 10.0f) << (int) c.undoSteps;
    }
}

TEST_F (KnobTest, PressingARotaryKnobDoesNotMoveIt)
{
    set ("amount", 37.0f);
    auto main = knob ("amount", false, true);
    main->slider.mouseDown (mouseAt (main->slider, { 5, 240 }, Mods (left), { 5, 240 }));
    EXPECT_TRUE (main->slider.fineDragActive);
    EXPECT_NEAR (main->slider.dragProportion, 0.37, 1e-6);
    EXPECT_FLOAT_EQ (raw ("amount"), 37.0f);
    main->slider.mouseUp (mouseAt (main->slider, { 5, 240 }, Mods (left), { 5, 240 }));
    EXPECT_FLOAT_EQ (raw ("amount"), 37.0f);
    EXPECT_EQ (gestures ("amount"), one); // a click touches the parameter
}

TEST_F (KnobTest, CtrlOrRightPressesDoNotStartTheRelativeDrag)
{
    auto main = knob ("amount", false, true);
    auto& s = main->slider;
    for (int mods : { left | Mods::ctrlModifier, right, right | Mods::shiftModifier })
    {
        set ("amount", 50.0f);
        s.mouseDown (mouseAt (s, { 124, 124 }, Mods (mods), { 124, 124 }));
        EXPECT_FALSE (s.fineDragActive) << mods;
        s.mouseDrag (mouseAt (s, { 156, 124 }, Mods (mods), { 124, 124 }));
        s.mouseUp (mouseAt (s, { 156, 124 }, Mods (mods), { 124, 124 }));
        EXPECT_EQ (gestures ("amount"), one) << mods;
    }

    // A Shift-drag with the right button is the standard drag, not the fine one: the whole 320 pixels.
    set ("amount", 0.0f);
    drag (s, { 124, 124 }, { 320, 0 }, Mods::shiftModifier, 1, right);
    EXPECT_FLOAT_EQ (raw ("amount"), 100.0f);
}

TEST_F (KnobTest, DoubleClickAndAltClickResetToTheDefaultInOneGesture)
{
    set ("factor", 0.0f);
    auto k = knob ("factor", false, false);
    auto& s = k->slider;
    const Point at (48, 32);

    s.mouseDoubleClick (mouseAt (s, at, Mods (left), at, 2));
    EXPECT_FLOAT_EQ (raw ("factor"), 3.0f);
    EXPECT_EQ (gestures ("factor"), one);
    EXPECT_EQ (k->valueBox.getText(), "8x");

    // Alt-click: the reset is the whole press; dragging on from it moves nothing and adds no gesture.
    set ("factor", 1.0f);
    s.mouseDown (mouseAt (s, at, Mods (left | Mods::altModifier), at));
    EXPECT_FLOAT_EQ (raw ("factor"), 3.0f);
    EXPECT_FALSE (s.fineDragActive);
    s.mouseDrag (mouseAt (s, at + Point (120, 0), Mods (left | Mods::altModifier), at));
    s.mouseUp (mouseAt (s, at + Point (120, 0), Mods (left | Mods::altModifier), at));
    EXPECT_FLOAT_EQ (raw ("factor"), 3.0f);
    EXPECT_EQ (gestures ("factor"), one);
    EXPECT_EQ (changes ("factor"), 1);

    // A whole double-click as the mouse delivers it: the two presses touch the parameter, the reset sets it.
    set ("factor", 0.0f);
    for (int clicks : { 1, 2 })
    {
        s.mouseDown (mouseAt (s, at, Mods (left), at, clicks));
        s.mouseUp (mouseAt (s, at, Mods (left), at, clicks));
    }
    EXPECT_FLOAT_EQ (raw ("factor"), 0.0f);
    EXPECT_EQ (gestures ("factor"), (Gestures { 2, 2 }));
    EXPECT_EQ (changes ("factor"), 0);
    forget();
    s.mouseDoubleClick (mouseAt (s, at, Mods (left), at, 2));
    EXPECT_FLOAT_EQ (raw ("factor"), 3.0f);
    EXPECT_EQ (gestures ("factor"), one);
}

TEST_F (KnobTest, LinearFineSliderJumpsToThePressThenDragsByItsWidth)
{
    FineSlider s;
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (store.state, "amount", s);
    s.setBounds (0, 0, 200, 24);
    forget();

    // The press at the middle of the track moves to 50; then 100 pixels right is half the travel.
    drag (s, { 100, 12 }, { 50, 0 });
    EXPECT_FLOAT_EQ (raw ("amount"), 75.0f);
    EXPECT_EQ (gestures ("amount"), one);

    drag (s, { 100, 12 }, { 100, 0 }, Mods::shiftModifier);
    EXPECT_FLOAT_EQ (raw ("amount"), 55.0f);

    // A slider narrower than 40 pixels still takes 40 for the whole travel.
    s.setBounds (0, 0, 20, 24);
    set ("amount", 0.0f);
    s.mouseDown (mouseAt (s, { 10, 12 }, Mods (left), { 10, 12 }));
    const float pressed = raw ("amount");
    s.mouseDrag (mouseAt (s, { 20, 12 }, Mods (left), { 10, 12 }));
    s.mouseUp (mouseAt (s, { 20, 12 }, Mods (left), { 10, 12 }));
    EXPECT_FLOAT_EQ (raw ("amount"), pressed + 25.0f);
    EXPECT_EQ (gestures ("amount"), one);
}

TEST_F (KnobTest, TypedValuesGoThroughTheParameterInOneGesture)
{
    auto gain = knob ("gain", true, false);
    type (gain->valueBox, "-12");
    EXPECT_FLOAT_EQ (raw ("gain"), -12.0f);
    EXPECT_EQ (gestures ("gain"), one);
    EXPECT_EQ (gain->valueBox.getText(), parameter ("gain").getCurrentValueAsText());
    EXPECT_DOUBLE_EQ (gain->slider.getValue(), -12.0);

    // Text the parser can't place keeps the box honest: it shows the parameter's text again.
    set ("gain", 6.0f);
    type (gain->valueBox, "loud");
    EXPECT_FLOAT_EQ (raw ("gain"), 0.0f);
    EXPECT_EQ (gain->valueBox.getText(), parameter ("gain").getCurrentValueAsText());

    // A choice takes the first choice the text begins, ignoring case and blanks; else the parser's answer.
    set ("mode", 2.0f);
    auto mode = knob ("mode", false, false);
    struct Case { const char* typed; float index; };
    const Case cases[] = { { "dig", 0 }, { "  TRANS ", 1 }, { "d", 0 }, { "Diode", 2 }, { "di", 0 }, { "diod", 2 } };
    for (auto& c : cases)
    {
        set ("mode", c.index == 2.0f ? 1.0f : 2.0f);
        type (mode->valueBox, c.typed);
        EXPECT_FLOAT_EQ (raw ("mode"), c.index) << c.typed;
        EXPECT_EQ (gestures ("mode"), one) << c.typed;
        EXPECT_EQ (mode->valueBox.getText(), parameter ("mode").getCurrentValueAsText()) << c.typed;
    }
}

TEST (TypedChoice, MatchesAPrefixOrFallsBackToTheParser)
{
    const juce::StringArray choices { "Off", "2x", "4x", "8x", "16x" };
    EXPECT_EQ (Knob::choiceForText (choices, "8"), 3);
    EXPECT_EQ (Knob::choiceForText (choices, "OFF"), 0);
    EXPECT_EQ (Knob::choiceForText (choices, "1"), 4);
    EXPECT_EQ (Knob::choiceForText (choices, "x"), -1);
    EXPECT_EQ (Knob::choiceForText (choices, "16x!"), -1);

    // A choice parameter with a parser of its own: text that abbreviates no choice is the parser's.
    juce::AudioParameterChoice factor (juce::ParameterID { "factor", 1 }, "Factor", choices, 0,
                                       juce::AudioParameterChoiceAttributes().withValueFromStringFunction (
                                           [] (const juce::String& t) { return t == "most" ? 4 : 1; }));
    EXPECT_FLOAT_EQ (Knob::valueForTypedText (factor, "4"), factor.convertTo0to1 (2.0f));
    EXPECT_FLOAT_EQ (Knob::valueForTypedText (factor, "most"), factor.convertTo0to1 (4.0f));
    EXPECT_FLOAT_EQ (Knob::valueForTypedText (factor, "none"), factor.convertTo0to1 (1.0f));

    juce::AudioParameterFloat level (juce::ParameterID { "level", 1 }, "Level", -10.0f, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ (Knob::valueForTypedText (level, "5"), 0.75f);
}

TEST_F (KnobTest, NotANumberTypedIsDropped)
{
    set ("amount", 40.0f);
    auto k = knob ("amount", false, false);
    for (const char* typed : { "nan", "-nan" })
    {
        type (k->valueBox, typed);
        EXPECT_FLOAT_EQ (raw ("amount"), 40.0f) << typed;
        EXPECT_EQ (gestures ("amount"), none) << typed;
        EXPECT_EQ (k->valueBox.getText(), parameter ("amount").getCurrentValueAsText());
    }
    type (k->valueBox, "inf");
    EXPECT_FLOAT_EQ (raw ("amount"), 100.0f);
}

TEST_F (KnobTest, ChangesElsewhereDoNotOverwriteTextBeingTyped)
{
    auto k = knob ("gain", true, false);
    int calls = 0;
    juce::String shownWhenCalled;
    k->onValueChange = [&]
    {
        ++calls;
        shownWhenCalled = k->valueBox.getText();
    };

    // Automation: the box follows, and the knob's callback sees the box already refreshed.
    parameter ("gain").setValueNotifyingHost (parameter ("gain").convertTo0to1 (-3.0f));
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (shownWhenCalled, parameter ("gain").getCurrentValueAsText());

    k->valueBox.showEditor();
    auto* editor = k->valueBox.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("1", false);
    const auto before = k->valueBox.getText();
    parameter ("gain").setValueNotifyingHost (parameter ("gain").convertTo0to1 (9.0f));
    EXPECT_EQ (calls, 2);
    EXPECT_DOUBLE_EQ (k->slider.getValue(), 9.0);
    ASSERT_TRUE (k->valueBox.isBeingEdited());
    EXPECT_EQ (k->valueBox.getCurrentTextEditor()->getText(), "1");
    EXPECT_EQ (k->valueBox.getText(), before);

    // Once the editor closes without a commit, the next change shows again.
    k->valueBox.hideEditor (true);
    parameter ("gain").setValueNotifyingHost (parameter ("gain").convertTo0to1 (2.0f));
    EXPECT_EQ (k->valueBox.getText(), parameter ("gain").getCurrentValueAsText());
}

TEST_F (KnobTest, AnUnknownParameterIsHarmless)
{
    auto k = knob ("nothing", true, false);
    EXPECT_EQ (k->param, nullptr);
    EXPECT_EQ (k->attachment, nullptr);
    EXPECT_TRUE (k->valueBox.getText().isEmpty());
    EXPECT_TRUE (k->valueBox.isVisible());
    EXPECT_FALSE (k->slider.isDoubleClickReturnEnabled());

    // It moves: the slider's own range, 240 pixels for all of it.
    int calls = 0;
    k->onValueChange = [&] { ++calls; };
    const double lowest = k->slider.getMinimum(), highest = k->slider.getMaximum();
    drag (k->slider, { 48, 32 }, { 240, 0 });
    EXPECT_DOUBLE_EQ (k->slider.getValue(), highest);
    EXPECT_GT (calls, 0);

    // An Alt-click or a double-click is not a reset; typed text is dropped; the box stays empty.
    k->slider.mouseDown (mouseAt (k->slider, { 48, 32 }, Mods (left | Mods::altModifier), { 48, 32 }));
    k->slider.mouseUp (mouseAt (k->slider, { 48, 32 }, Mods (left | Mods::altModifier), { 48, 32 }));
    k->slider.mouseDoubleClick (mouseAt (k->slider, { 48, 32 }, Mods (left), { 48, 32 }, 2));
    EXPECT_DOUBLE_EQ (k->slider.getValue(), highest);
    EXPECT_NE (lowest, highest);
    type (k->valueBox, "5");
    EXPECT_TRUE (k->valueBox.getText().isEmpty());
    EXPECT_DOUBLE_EQ (k->slider.getValue(), highest);

    EXPECT_TRUE (log->begins.empty());
    EXPECT_TRUE (log->changes.empty());
}

TEST_F (KnobTest, StampsTheLastInteractionOnPressWheelAndTypedEntry)
{
    auto k = knob ("amount", false, true);
    auto& s = k->slider;
    auto stamped = [&] (auto&& action)
    {
        s.lastInteractionMs = 0;
        const auto before = juce::Time::getMillisecondCounter();
        action();
        const auto after = juce::Time::getMillisecondCounter();
        return s.lastInteractionMs >= before && s.lastInteractionMs <= after;
    };

    EXPECT_TRUE (stamped ([&] { s.mouseDown (mouseAt (s, { 9, 9 }, Mods (left), { 9, 9 })); }));
    s.mouseUp (mouseAt (s, { 9, 9 }, Mods (left), { 9, 9 }));
    forget();
    EXPECT_TRUE (stamped ([&] { wheel (s, 0.2f); }));
    EXPECT_GT (raw ("amount"), 0.0f);
    EXPECT_EQ (gestures ("amount"), one);
    EXPECT_TRUE (stamped ([&] { type (k->valueBox, "12"); }));
    EXPECT_FLOAT_EQ (raw ("amount"), 12.0f);

    // Automation leaves it alone.
    s.lastInteractionMs = 0;
    parameter ("amount").setValueNotifyingHost (0.5f);
    EXPECT_EQ (s.lastInteractionMs, 0u);
}

TEST (ValueBox, IsACentredLabelEditedByDoubleClick)
{
    kesh::ui::ValueBox box;
    EXPECT_TRUE (box.drawBackground);
    EXPECT_TRUE (box.getText().isEmpty());
    EXPECT_EQ (box.getJustificationType(), juce::Justification::centred);
    EXPECT_FALSE (box.isEditableOnSingleClick());
    EXPECT_TRUE (box.isEditableOnDoubleClick());
    EXPECT_FALSE (box.doesLossOfFocusDiscardChanges());
    EXPECT_EQ (box.getTooltip(), "Double-click to type a value");
    EXPECT_EQ (box.findColour (juce::Label::textColourId), kesh::ui::colours::text);
    EXPECT_EQ (kesh::ui::ValueBox::textArea (78, 20), juce::Rectangle<int> (4, 0, 70, 20));
    EXPECT_EQ (kesh::ui::ValueBox::textArea (6, 20), juce::Rectangle<int> (4, 0, 0, 20));

    // Typing happens where the value was shown, in the box's own font.
    box.setFont (kesh::ui::font (20.0f, false));
    box.setSize (150, 50);
    box.showEditor();
    ASSERT_NE (box.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (box.getCurrentTextEditor()->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (box.getCurrentTextEditor()->getFont(), box.getFont());
    box.hideEditor (true);
}
