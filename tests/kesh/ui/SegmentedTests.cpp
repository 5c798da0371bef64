/*
 * Tests the Segmented control in three ways: the static indexAt mapping from a position to a
 * segment, mouse handling on a control bound to nothing, and a control bound to the "mode" choice
 * parameter of a StoreProcessor. Bound tests move the parameter through setMode, either on the
 * test thread or on another thread, and then pump the message loop, because a bound change reaches
 * the control only there. The RepaintCounter installed by the fixture shows that such updates are
 * merged and never repainted twice. A GestureLog on the same processor counts what a click sends
 * to the host.
 */
#include "RepaintCounter.h"
#include "StoreFixture.h"
#include "support/MessageLoop.h"
#include "support/SyntheticMouse.h"

#include "kesh/ui/Segmented.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

namespace
{
using kesh::ui::Segmented;
using test::mouseAt;

// Members initialise in declaration order, and parameter reads store.state, so store must be
// declared first. The control exists before the constructor body sizes it, shows it and binds it.
struct BoundSegmented : public ::testing::Test
{
    BoundSegmented()
    {
        control.setSize (300, 28);
        control.setVisible (true);
        control.setParameter (store.state, "mode");
        control.setCachedComponentImage (new kesh::ui::test::RepaintCounter (repaints));
        repaints = 0; // installing it repaints once
    }

    // Moves the choice parameter to a segment index the way a host would. For the three choices,
    // convertTo0to1 maps index 1 to 0.5 and index 2 to 1.0, and setValueNotifyingHost then tells
    // the host and the state's listeners.
    void setMode (int index)
    {
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
    }

    kesh::ui::test::StoreProcessor store;
    juce::RangedAudioParameter* parameter = store.state.getParameter ("mode");
    Segmented control { { "Digital", "Transformer", "Diode" } };
    int repaints = 0;
};

TEST (Segmented, IndexStaysInsideTheSegments)
{
    // Each case is x, width, segment count and the expected index. At 300 and 3 each segment is
    // 100 wide, so 99.9 gives 0 and 100 gives 1; at 230 and 5 each is 46 wide, so 46 gives 1.
    // Positions outside the control, a zero width and NaN all clamp into range, and no segments
    // give -1.
    struct Case { float x; int w, n, index; };
    const Case cases[] = {
        { 0.0f, 300, 3, 0 },     { 99.9f, 300, 3, 0 },  { 100.0f, 300, 3, 1 }, { 299.9f, 300, 3, 2 },
        { 300.0f, 300, 3, 2 },   // the very right edge selects the last
        { 420.0f, 300, 3, 2 },   { -5.0f, 300, 3, 0 },  { 45.9f, 230, 5, 0 },  { 46.0f, 230, 5, 1 },
        { 229.0f, 230, 5, 4 },   { 10.0f, 300, 1, 0 },  { 10.0f, 0, 3, 0 },    { 10.0f, 300, 0, -1 },
        { std::numeric_limits<float>::quiet_NaN(), 300, 3, 0 },
    };
    for (auto& c : cases)
        EXPECT_EQ (Segmented::indexAt (c.x, c.w, c.n), c.index) << c.x << " in " << c.w << " / " << c.n;
}

TEST (Segmented, UnboundClickSelectsAndReportsHoverTracks)
{
    Segmented control ({ "Off", "2x", "4x", "8x", "16x" });
    control.setSize (230, 28);
    std::vector<int> reported;
    control.onChange = [&] (int i) { reported.push_back (i); };

    // At 230 wide each of the five segments is 46, so x 230 clamps to 4 and x 50 (50 / 46) lands
    // on 1. Each click reports its index at once through onChange.
    control.mouseDown (mouseAt (control, 230.0f, 5.0f));
    control.mouseDown (mouseAt (control, 50.0f, 5.0f));
    EXPECT_EQ (reported, (std::vector<int> { 4, 1 }));
    EXPECT_EQ (control.selectedSegment, 1);

    // x 100 hovers segment 2 (100 / 46), and leaving the control clears the hover to -1.
    control.mouseMove (mouseAt (control, 100.0f, 5.0f, {}));
    EXPECT_EQ (control.hoverSegment, 2);
    control.mouseExit (mouseAt (control, 300.0f, 5.0f, {}));
    EXPECT_EQ (control.hoverSegment, -1);

    // A control with no segments ignores the click, so the reported list keeps its two entries.
    Segmented empty ({});
    empty.setSize (100, 28);
    empty.onChange = [&] (int i) { reported.push_back (i); };
    empty.mouseDown (mouseAt (empty, 50.0f, 5.0f));
    EXPECT_EQ (reported.size(), 2u);
}

TEST_F (BoundSegmented, ShowsTheParameterAndAClickIsOneGesture)
{
    EXPECT_EQ (control.selectedSegment, 0);
    kesh::ui::test::GestureLog log (store);
    const int index = parameter->getParameterIndex();

    // x 250 of 300 is segment 2. The click shows it at once and sends exactly one begin, one
    // change and one end for the mode parameter only.
    control.mouseDown (mouseAt (control, 250.0f, 10.0f));
    EXPECT_EQ (control.selectedSegment, 2);
    EXPECT_EQ (log.begins[index], 1);
    EXPECT_EQ (log.ends[index], 1);
    EXPECT_EQ (log.changes[index], 1);
    EXPECT_FLOAT_EQ (store.state.getRawParameterValue ("mode")->load(), 2.0f);
    EXPECT_EQ (log.begins.size(), 1u); // no other parameter moved
    EXPECT_FALSE (store.undoManager.canUndo()); // no transaction of its own
}

TEST_F (BoundSegmented, AConfirmedClickDoesNotRepaintAgain)
{
    // x 150 is segment 1, and the click repaints once by itself. When the loop later delivers the
    // parameter's echo, that index is already shown, so no second repaint follows.
    control.mouseDown (mouseAt (control, 150.0f, 10.0f));
    EXPECT_EQ (repaints, 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (control.selectedSegment, 1);
    EXPECT_EQ (repaints, 1);
}

TEST_F (BoundSegmented, QuickChangesShowOnlyTheLast)
{
    // Both host changes queue up before the loop runs. Once applied, only the last index is shown,
    // and it costs one repaint.
    setMode (1);
    setMode (2);
    EXPECT_EQ (control.selectedSegment, 0); // nothing changes before the message thread runs
    ASSERT_TRUE (test::waitFor ([&] { return control.selectedSegment == 2; }, 2000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (repaints, 1);

    // Away and back before the update runs: the shown index is already right.
    setMode (0);
    setMode (2);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (control.selectedSegment, 2);
    EXPECT_EQ (repaints, 1);
}

TEST_F (BoundSegmented, ChangesFromAnotherThreadArriveOnTheMessageThread)
{
    std::atomic<bool> done { false };
    // Cycles the parameter 2000 times through 0, 1 and 2 off the message thread and ends on 1. The
    // control must settle on that last value.
    std::thread audio ([this, &done]
    {
        for (int i = 0; i < 2000; ++i)
            setMode (i % 3);
        setMode (1);
        done = true;
    });
    // The message thread keeps applying updates meanwhile.
    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    audio.join();
    ASSERT_TRUE (test::waitFor ([&] { return control.selectedSegment == 1; }, 2000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (control.selectedSegment, 1);
}

TEST (Segmented, UnknownParameterIsHarmlessAndDestructionUnbinds)
{
    kesh::ui::test::StoreProcessor store;
    kesh::ui::test::GestureLog log (store);
    {
        Segmented control ({ "A", "B" });
        control.setSize (100, 20);
        control.selectedSegment = 1;
        // Binding to an ID the store lacks leaves the shown segment as it was, and a later click
        // sends no gesture.
        control.setParameter (store.state, "missing");
        EXPECT_EQ (control.selectedSegment, 1);
        control.mouseDown (mouseAt (control, 10.0f, 5.0f));
        EXPECT_TRUE (log.begins.empty());

        // Binds for real just before the scope ends, so the control's destructor has a live
        // binding to undo.
        control.setParameter (store.state, "mode");
    }
    // The destroyed control no longer listens: a change now touches nothing freed.
    auto* parameter = store.state.getParameter ("mode");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (2.0f));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace
