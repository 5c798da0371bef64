// Which of the user's slider gestures form one undo step, met as a host meets the editor: every event carries
// its real time and the message loop runs between events at the user's spacing, so the store's timer writes
// the values into its tree as they come and the editor's own timer ticks.
#include "EditorRig.h"
#include "GestureWatch.h"

#include "plugin/ParameterIds.h"
#include "support/MessageLoop.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <vector>

namespace
{
namespace ids = ParameterIds;

enum class Control { amount, input, output, softness };
enum class Move { wheel, drag, doubleClick, toggle, accessibility, typed };

// A gesture after `pauseMs` of the message loop.
struct Gesture
{
    Move move;
    Control control;
    int pauseMs;
};

// The gestures that should form one undo step each, in order.
using Step = std::vector<Gesture>;

struct Values
{
    float amount, input, knee, bypass;
};

// One notch of a mouse wheel as the X window system reports it.
constexpr float notch = 50.0f / 256.0f;

kesh::ui::FineSlider& sliderOf (TavrinelEditor& editor, Control c)
{
    switch (c)
    {
        case Control::amount: return editor.body.amountKnob.slider;
        case Control::input: return editor.body.inputKnob.slider;
        case Control::output: return editor.body.outputKnob.slider;
        case Control::softness: break;
    }
    return editor.clipPanel.softnessSlider;
}

// Sends gestures to the editor's sliders with the events' real times and notes when the machine ran too late
// to keep a spacing that must stay under the editor's wheel pause.
class User
{
public:
    explicit User (TavrinelEditor& e) : editor (e) {}

    void perform (const Gesture& g)
    {
        pause (g.pauseMs);
        auto& s = sliderOf (editor, g.control);
        switch (g.move)
        {
            case Move::wheel: wheel (s); break;
            case Move::drag: drag (s); break;
            case Move::doubleClick: doubleClick (s); break;
            case Move::toggle: editor.toggleParam (ids::bypass); break;
            case Move::accessibility: setAsAccessibilityDoes (s); break;
            case Move::typed: type (g.control); break;
        }
        last = juce::Time::getCurrentTime();
    }

    bool late = false;

private:
    void pause (int ms)
    {
        test::runFor (ms);
        if (ms < SliderUndoSteps::wheelPauseMs && (juce::Time::getCurrentTime() - last).inMilliseconds() >= lateMs)
            late = true;
    }

    // A value typed into the amount box or a knob's value box and committed.
    void type (Control c)
    {
        auto& box = c == Control::amount ? editor.body.amountBox : editor.body.inputKnob.valueBox;
        box.setText ("12", juce::sendNotificationSync);
    }

    static juce::MouseEvent event (juce::Slider& s, juce::Point<float> at, juce::ModifierKeys mods, int clicks)
    {
        return test::mouseAt (s, at, mods, at, clicks, juce::Time::getCurrentTime());
    }

    static void wheel (juce::Slider& s)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = notch;
        s.mouseWheelMove (event (s, centre (s), {}, 1), details);
    }

    static void drag (juce::Slider& s)
    {
        const auto from = centre (s);
        s.mouseDown (event (s, from, left, 1));
        for (int i = 1; i <= 5; ++i)
        {
            test::runFor (20);
            const auto at = from + juce::Point<float> (4.0f * (float) i, 0.0f);
            s.mouseDrag (test::mouseAt (s, at, left, from, 1, juce::Time::getCurrentTime()));
        }
        s.mouseUp (test::mouseAt (s, from + juce::Point<float> (20.0f, 0.0f), left, from, 1, juce::Time::getCurrentTime()));
    }

    static void doubleClick (juce::Slider& s)
    {
        // Off the centre, so the softness slider's press moves it before the reset.
        const auto at = centre (s) + juce::Point<float> (-30.0f, 0.0f);
        s.mouseDown (event (s, at, left, 1));
        test::runFor (60);
        s.mouseUp (event (s, at, left, 1));
        test::runFor (90);
        s.mouseDown (event (s, at, left, 2));
        test::runFor (60);
        s.mouseUp (event (s, at, left, 2));
        s.mouseDoubleClick (event (s, at, {}, 2));
    }

    // What a screen reader's value change does to a slider.
    static void setAsAccessibilityDoes (juce::Slider& s)
    {
        const juce::Slider::ScopedDragNotification drag (s);
        s.setValue (s.proportionOfLengthToValue (s.valueToProportionOfLength (s.getValue()) + 0.1), juce::sendNotificationSync);
    }

    static juce::Point<float> centre (juce::Slider& s) { return s.getLocalBounds().getCentre().toFloat(); }

    static inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    static constexpr juce::int64 lateMs = SliderUndoSteps::wheelPauseMs - 50;

    TavrinelEditor& editor;
    juce::Time last = juce::Time::getCurrentTime();
};

// What one run of a case left: the undo steps it made, the values before each step and after each undo.
struct Run
{
    bool late = false;
    int steps = 0;
    std::vector<Values> before, afterUndo;
    bool undoLeft = false;
};

Values valuesOf (const EditorRig& rig)
{
    return { rig.raw (ids::amount), rig.raw (ids::inputGain), rig.raw (ids::clipKnee), rig.raw (ids::bypass) };
}

Run runOnce (const std::vector<Step>& steps)
{
    EditorRig rig;
    rig.setReal (ids::amount, 50.0f);
    rig.setReal (ids::inputGain, -20.0f);
    rig.setReal (ids::clipKnee, 30.0f);
    auto& editor = rig.openEditor();
    editor.toggleClipPanel(); // lays the softness slider out
    rig.processor.undoManager.clearUndoHistory();

    Run run;
    User user (editor);
    for (auto& step : steps)
    {
        run.before.push_back (valuesOf (rig));
        for (auto& g : step)
            user.perform (g);
    }
    run.late = user.late;

    run.steps = rig.processor.undoManager.getUndoDescriptions().size();
    for (size_t i = 0; i < steps.size(); ++i)
    {
        editor.undoStep (false); // what Ctrl+Z does
        run.afterUndo.push_back (valuesOf (rig));
    }
    run.undoLeft = rig.processor.undoManager.canUndo();
    return run;
}

// A loaded machine may sleep past a spacing that must join: the case runs again then.
Run runOnTime (const std::vector<Step>& steps)
{
    auto run = runOnce (steps);
    for (int retry = 0; run.late && retry < 2; ++retry)
        run = runOnce (steps);
    return run;
}

struct Case
{
    const char* name;
    std::vector<Step> steps;
};

std::ostream& operator<< (std::ostream& out, const Case& c)
{
    return out << c.name;
}

using enum Move;
using enum Control;

// `count` notches on one control, `apartMs` apart, the first after `firstPauseMs`.
Step scroll (Control c, int count, int apartMs, int firstPauseMs = 0)
{
    Step s;
    for (int i = 0; i < count; ++i)
        s.push_back ({ wheel, c, i == 0 ? firstPauseMs : apartMs });
    return s;
}

Step operator+ (Step a, const Step& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

class EditorUndoSteps : public ::testing::TestWithParam<Case>
{
};

TEST_P (EditorUndoSteps, EachStepHoldsItsGesturesAndOneUndoTakesItBack)
{
    const auto& c = GetParam();
    const auto run = runOnTime (c.steps);
    if (run.late)
        GTEST_SKIP() << "the machine could not keep the spacing of the events";

    EXPECT_EQ (run.steps, (int) c.steps.size());

    // Undo walks back one step at a time, each to the values from before that step.
    for (size_t i = 0; i < run.afterUndo.size(); ++i)
    {
        const auto& want = run.before[run.before.size() - 1 - i];
        const auto& got = run.afterUndo[i];
        EXPECT_FLOAT_EQ (got.amount, want.amount) << "undo " << i + 1;
        EXPECT_FLOAT_EQ (got.input, want.input) << "undo " << i + 1;
        EXPECT_FLOAT_EQ (got.knee, want.knee) << "undo " << i + 1;
        EXPECT_FLOAT_EQ (got.bypass, want.bypass) << "undo " << i + 1;
    }
    EXPECT_FALSE (run.undoLeft);
}

// The notches of a wheel as real hosts deliver them.
INSTANTIATE_TEST_SUITE_P (Scrolls, EditorUndoSteps,
                          ::testing::Values (Case { "burstOf10Within1s", { scroll (amount, 10, 90) } },
                                             Case { "twoBurstsOf5OneSecondApart", { scroll (amount, 5, 50), scroll (amount, 5, 50, 1000) } },
                                             Case { "notches350msApart", { scroll (amount, 10, 350) } },
                                             Case { "burstOf5Within100ms", { scroll (amount, 5, 20) } },
                                             Case { "trackpadFlickOf20", { scroll (input, 20, 30) } },
                                             Case { "notches600msApart", { scroll (amount, 1, 0), scroll (amount, 1, 0, 600), scroll (amount, 1, 0, 600) } },
                                             Case { "softnessSlider", { scroll (softness, 6, 40) } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

INSTANTIATE_TEST_SUITE_P (DragsAndClicks, EditorUndoSteps,
                          ::testing::Values (Case { "aDrag", { { { drag, amount, 0 } } } },
                                             Case { "twoDrags", { { { drag, amount, 0 } }, { { drag, amount, 200 } } } },
                                             Case { "aDoubleClickResetOnAKnob", { { { doubleClick, amount, 0 } } } },
                                             Case { "aDoubleClickOnTheSoftnessSlider", { { { doubleClick, softness, 0 } } } },
                                             Case { "twoValuesFromAccessibility", { { { accessibility, input, 0 } }, { { accessibility, input, 50 } } } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Gestures that follow each other closely but are not one move.
INSTANTIATE_TEST_SUITE_P (Mixed, EditorUndoSteps,
                          ::testing::Values (Case { "amountInputAmount", { scroll (amount, 2, 50), scroll (input, 2, 50, 50), scroll (amount, 2, 50, 50) } },
                                             Case { "aToggleInAScroll", { scroll (amount, 3, 50), { { toggle, amount, 50 } }, scroll (amount, 3, 50, 50) } },
                                             Case { "aScrollRightAfterADrag", { { { drag, amount, 0 } }, scroll (amount, 3, 50, 50) } },
                                             Case { "aDragRightAfterAScroll", { scroll (amount, 3, 50), { { drag, amount, 50 } } } },
                                             Case { "aScrollThenADoubleClick", { scroll (input, 3, 50), { { doubleClick, input, 100 } } } },
                                             // A typed value makes no step of its own: it joins the one before.
                                             Case { "aScrollThenATypedAmount", { scroll (amount, 3, 50) + Step { { typed, amount, 50 } } } },
                                             Case { "aScrollThenATypedInputGain", { scroll (input, 3, 50) + Step { { typed, input, 50 } } } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// Host automation while the user works: a thread of the host's sets parameters as a wrapper does (the value,
// then its listeners told) while the message loop and the store's timer run. What the host changes is the
// host's and never an undo step; what the user changes meanwhile stays undoable, step for step.

// The host's lanes: each cycles through its values, one change every 10 ms, until the host stops.
class HostAutomation
{
public:
    void start (EditorRig& rig, std::vector<const char*> ids)
    {
        stop();
        running = true;
        thread = std::thread ([this, &rig, ids]
        {
            for (size_t i = 0; running; ++i)
            {
                for (auto* id : ids)
                {
                    const auto& values = lanes.at (id);
                    auto& p = rig.param (id);
                    const float normalised = p.convertTo0to1 (values[i % values.size()]);
                    p.setValue (normalised);
                    p.sendValueChangedMessageToListeners (normalised);
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
    }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    ~HostAutomation() { stop(); }

private:
    inline static const std::map<juce::String, std::vector<float>> lanes { { ids::amount, { 57.0f, 52.0f, 61.0f, 44.0f } },
                                                                           { ids::inputGain, { -10.0f, -4.0f, -12.0f, -6.5f } } };
    std::atomic<bool> running { false };
    std::thread thread;
};

// hostControl: the host's own controls, which a wrapper sets on the message thread (no gesture: that is the
// editor's).
enum class Act { hostStarts, hostStops, hostControl, scrollAmount, dragAmount, toggleBypass, wait };

struct HostCase
{
    const char* name;
    std::vector<const char*> automated; // the lanes the host plays
    std::vector<std::pair<Act, int>> acts; // each with a number: a wait's length, a scroll's notches
    int steps;                            // the undo steps the user's gestures make
    bool amountIsTheHosts;                // after every undo the amount is where the host left it, not 50
};

std::ostream& operator<< (std::ostream& out, const HostCase& c)
{
    return out << c.name;
}

class HostChangesInTheUndoHistory : public ::testing::TestWithParam<HostCase>
{
};

struct HostRun
{
    bool late = false;
    int steps = 0;
    float hostsAmount = 0, hostsInput = 0, amountAfterUndo = 0, inputAfterUndo = 0, bypassAfterUndo = 0;
    bool undoLeft = false;
};

HostRun runWithHost (const HostCase& c)
{
    EditorRig rig;
    rig.setReal (ids::amount, 50.0f);
    rig.setReal (ids::inputGain, -20.0f);
    auto& editor = rig.openEditor();
    rig.settle (600); // the store's tree holds the values set above
    rig.processor.undoManager.clearUndoHistory();

    HostRun run;
    HostAutomation host;
    User user (editor);
    for (auto [act, time] : c.acts)
    {
        switch (act)
        {
            case Act::hostStarts: host.start (rig, c.automated); break;
            case Act::hostStops: host.stop(); break;
            case Act::hostControl:
                rig.setReal (ids::amount, 57.0f);
                rig.setReal (ids::inputGain, -10.0f);
                break;
            case Act::scrollAmount:
                for (int i = 0; i < time; ++i)
                    user.perform ({ wheel, amount, i == 0 ? 0 : 50 });
                break;
            case Act::dragAmount: user.perform ({ drag, amount, 0 }); break;
            case Act::toggleBypass: user.perform ({ toggle, amount, 0 }); break;
            case Act::wait: test::runFor (time); break;
        }
        if (act == Act::hostStops || act == Act::hostControl)
        {
            run.hostsAmount = rig.raw (ids::amount);
            run.hostsInput = rig.raw (ids::inputGain);
        }
    }
    run.late = user.late;

    // The store's timer has long written every value into its tree when the user reaches for Ctrl+Z.
    test::runFor (700);
    run.steps = rig.processor.undoManager.getUndoDescriptions().size();
    for (int i = 0; i < run.steps; ++i)
        editor.undoStep (false);
    run.amountAfterUndo = rig.raw (ids::amount);
    run.inputAfterUndo = rig.raw (ids::inputGain);
    run.bypassAfterUndo = rig.raw (ids::bypass);
    run.undoLeft = rig.processor.undoManager.canUndo();
    return run;
}

TEST_P (HostChangesInTheUndoHistory, OnlyTheUsersGesturesAreStepsAndUndoLeavesTheHostsValues)
{
    const auto& c = GetParam();
    auto run = runWithHost (c);
    for (int retry = 0; run.late && retry < 2; ++retry)
        run = runWithHost (c);
    if (run.late)
        GTEST_SKIP() << "the machine could not keep the spacing of the notches";

    EXPECT_EQ (run.steps, c.steps);
    EXPECT_FALSE (run.undoLeft);
    EXPECT_FLOAT_EQ (run.amountAfterUndo, c.amountIsTheHosts ? run.hostsAmount : 50.0f) << "where the user's first move began";
    EXPECT_FLOAT_EQ (run.inputAfterUndo, run.hostsInput) << "the host's input gain is left alone";
    EXPECT_FLOAT_EQ (run.bypassAfterUndo, 0.0f);
}

using enum Act;

INSTANTIATE_TEST_SUITE_P (
    Automation, HostChangesInTheUndoHistory,
    ::testing::Values (
        HostCase { "hostChangesAlone", { ids::amount, ids::inputGain }, { { hostStarts, 0 }, { wait, 600 }, { hostStops, 0 } }, 0, true },
        HostCase { "aScrollThenHostChanges", { ids::amount, ids::inputGain },
                   { { scrollAmount, 5 }, { wait, 100 }, { hostStarts, 0 }, { wait, 400 }, { hostStops, 0 } }, 1, false },
        HostCase { "hostChangesThenAScroll", { ids::amount, ids::inputGain },
                   { { hostStarts, 0 }, { wait, 300 }, { hostStops, 0 }, { wait, 20 }, { scrollAmount, 3 } }, 1, true },
        HostCase { "theHostsOwnControlsThenAScroll", {}, { { hostControl, 0 }, { wait, 20 }, { scrollAmount, 3 } }, 1, true },
        // The host's changes land between the notches of a scroll, during a drag and around a toggle.
        HostCase { "hostChangesDuringTheUsersSteps", { ids::inputGain },
                   { { hostStarts, 0 }, { scrollAmount, 5 }, { wait, 100 }, { dragAmount, 0 }, { wait, 100 }, { toggleBypass, 0 }, { wait, 100 }, { hostStops, 0 } },
                   3, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// The editor closed while one of its controls holds a gesture open: the mouse button still down on a knob or the
// softness slider (the release then never reaches it), a wheel notch inside such a drag, or a value being typed.
// Every gesture the editor began ends, for the host and for the undo history: a value the host sets afterwards on
// the message thread is the host's, not an undo step.
TEST (EditorClosedMidGesture, EndsEveryGestureItBegan)
{
    enum class Hold { drag, dragAndWheel, typing };
    struct Held
    {
        const char* name;
        Control control;
        Hold hold;
        const char* parameterId;
        int gesturesHeld;
    };
    const Held cases[] = {
        { "a drag of the amount knob", amount, Hold::drag, ids::amount, 1 },
        { "a drag of the input knob", input, Hold::drag, ids::inputGain, 1 },
        { "a drag of the output knob", output, Hold::drag, ids::outputGain, 1 },
        { "a drag of the softness slider", softness, Hold::drag, ids::clipKnee, 1 },
        { "a wheel notch inside a drag", amount, Hold::dragAndWheel, ids::amount, 1 },
        // Typing opens no gesture until the value is committed; closing discards it.
        { "typing the amount", amount, Hold::typing, ids::amount, 0 },
        { "typing the input gain", input, Hold::typing, ids::inputGain, 0 },
    };

    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig rig;
        test::GestureWatch host (rig.processor);
        auto& editor = rig.openEditor();
        editor.toggleClipPanel(); // lays the softness slider out
        auto& slider = sliderOf (editor, c.control);
        const auto from = slider.getLocalBounds().getCentre().toFloat();

        if (c.hold == Hold::typing)
        {
            auto& box = c.control == amount ? editor.body.amountBox : editor.body.inputKnob.valueBox;
            box.showEditor();
            ASSERT_NE (box.getCurrentTextEditor(), nullptr);
            box.getCurrentTextEditor()->setText ("12");
        }
        else
        {
            slider.mouseDown (test::mouseAt (slider, from, left));
            for (int i = 1; i <= 3; ++i)
                slider.mouseDrag (test::mouseAt (slider, from + juce::Point<float> (6.0f * (float) i, 0.0f), left, from));
            if (c.hold == Hold::dragAndWheel)
            {
                juce::MouseWheelDetails notchUp {};
                notchUp.deltaY = notch;
                slider.mouseWheelMove (test::mouseAt (slider, from, left, from), notchUp);
            }
        }
        ASSERT_EQ (host.openInAll(), c.gesturesHeld);

        rig.closeEditor();
        EXPECT_EQ (host.openInAll(), 0) << "the host saw every gesture end";

        rig.processor.undoManager.clearUndoHistory();
        auto& p = rig.param (c.parameterId);
        p.setValueNotifyingHost (p.getValue() < 0.5f ? 0.9f : 0.1f);
        EXPECT_FALSE (rig.processor.undoManager.canUndo()) << "the host's value went into the undo history";
    }
}

// A host's thread that sets a parameter right after the editor did, before the store has read the new value: the
// moment where a host's automation lands in the middle of the user's change, made to come on every move it is armed
// for. The host's thread then tells the listeners, as a wrapper does, once the editor's change is through.
class HostRightAfterTheEditor final : private juce::AudioProcessorParameter::Listener
{
public:
    HostRightAfterTheEditor (juce::RangedAudioParameter& p, float hostValue) : param (p), value (p.convertTo0to1 (hostValue))
    {
        param.addListener (this);
    }

    ~HostRightAfterTheEditor() override
    {
        for (auto& t : threads)
            t.join();
        param.removeListener (this);
    }

    // The next change the message thread makes is followed by the host's.
    void arm() { armed = true; }

private:
    void parameterValueChanged (int, float) override
    {
        if (! juce::MessageManager::existsAndIsCurrentThread() || ! armed)
            return;
        armed = false;

        std::promise<void> set;
        auto done = set.get_future();
        threads.emplace_back ([this, set = std::move (set)]() mutable
        {
            param.setValue (value);
            set.set_value();
            param.sendValueChangedMessageToListeners (value);
        });
        done.wait();
    }

    void parameterGestureChanged (int, bool) override {}

    juce::RangedAudioParameter& param;
    const float value;
    bool armed = false;
    std::vector<std::thread> threads;
};

// The user drags the amount knob again and again while the host automates the same parameter from its thread. Each
// drag is one undo step that holds the value the editor set, whatever the host set meanwhile: redone, it brings
// back the value the drag ended at.
TEST (EditorUndoRecording, StepsHoldTheEditorsValuesWhileTheHostAutomatesTheSameParameter)
{
    EditorRig rig;
    auto& amountParam = rig.param (ids::amount);
    rig.setReal (ids::amount, 20.0f);
    auto& editor = rig.openEditor();
    auto& slider = editor.body.amountKnob.slider;
    rig.processor.undoManager.clearUndoHistory();

    constexpr float hostsValue = 97.0f; // no drag below ends there
    std::vector<float> ends;
    {
        HostRightAfterTheEditor host (amountParam, hostsValue);
        const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
        const auto from = slider.getLocalBounds().getCentre().toFloat();
        for (int drag = 0; drag < 10; ++drag)
        {
            // Up and down in turn, from wherever the host left the knob.
            test::runFor (20);
            const float direction = drag % 2 == 0 ? -1.0f : 1.0f;
            slider.mouseDown (test::mouseAt (slider, from, left));
            for (int i = 1; i <= 4; ++i)
            {
                host.arm();
                slider.mouseDrag (test::mouseAt (slider, from + juce::Point<float> (0.0f, direction * 10.0f * (float) i), left, from));
            }
            ends.push_back (amountParam.convertFrom0to1 (amountParam.convertTo0to1 ((float) slider.getValue())));
            slider.mouseUp (test::mouseAt (slider, from, left, from));
        }
    }
    rig.settle (100);

    auto& history = rig.processor.undoManager;
    ASSERT_EQ (history.getUndoDescriptions().size(), (int) ends.size());
    while (history.canUndo())
        history.undo();
    int hostsSteps = 0;
    for (size_t i = 0; i < ends.size(); ++i)
    {
        history.redo();
        const float redone = rig.raw (ids::amount);
        hostsSteps += redone == hostsValue ? 1 : 0;
        EXPECT_FLOAT_EQ (redone, ends[i]) << "drag " << i + 1;
    }
    EXPECT_EQ (hostsSteps, 0) << "steps holding the host's value";
}
} // namespace
