// The editor window: sizing, the saved scale, the letterboxed body and the main panel's layout.
#include "EditorRig.h"
#include "support/SyntheticMouse.h"
#include "support/TextPixels.h"

#include "kesh/ui/Fonts.h"
#include "kesh/ui/SettingsSheetRow.h"
#include "kesh/ui/SettingsSheetStepper.h"
#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>
#include <vector>

namespace
{
using Opening = TavrinelEditor::OpeningSize;

TEST (EditorSizing, OpeningScaleFollowsTheSettingAndTheDisplay)
{
    struct Case { float saved; std::optional<juce::Rectangle<int>> area; float scale, maxScale; };
    const float fit1440 = std::min (795.0f / 560.0f, 0.95f * 1440.0f / 712.0f);
    const Case cases[] = {
        { 1.0f, juce::Rectangle<int> (0, 0, 750, 640), 1.0f, 1.0f },       // fits exactly at 1: no larger
        { 1.5f, juce::Rectangle<int> (0, 0, 1440, 875), fit1440, fit1440 }, // reduced to fit the display
        { 0.5f, juce::Rectangle<int> (0, 0, 2560, 1440), 0.7f, 2.0f },     // the floor
        { 3.0f, juce::Rectangle<int> (0, 0, 3840, 2160), 2.0f, 2.0f },     // the ceiling
        { 1.2f, std::nullopt, 1.2f, 2.0f },                                // no display: the saved scale
        { 0.3f, std::nullopt, 0.7f, 2.0f },
        { 1.0f, juce::Rectangle<int> (0, 0, 600, 400), 0.7f, 1.0f },       // too small a display: 0.7 all the same
        { std::numeric_limits<float>::quiet_NaN(), std::nullopt, 1.0f, 2.0f },
    };
    for (auto& c : cases)
    {
        const auto opening = TavrinelEditor::openingSize (c.saved, c.area);
        EXPECT_FLOAT_EQ (opening.scale, c.scale) << c.saved;
        EXPECT_FLOAT_EQ (opening.maxScale, c.maxScale) << c.saved;
    }
}

TEST (EditorSizing, BodyIsScaledAndCentredInWholePixels)
{
    struct Case { int w, h; float scale; float dx, dy; };
    const Case cases[] = {
        { 712, 560, 0.99999f, 0, 0 },
        { 1000, 560, 0.99999f, 144, 0 },
        { 712, 800, 0.99999f, 0, 120 },
        { 1011, 795, std::min (1011.0f / 712.0f, 795.0f / 560.0f) * 0.99999f, 0, 0 },
        { 498, 392, std::min (498.0f / 712.0f, 392.0f / 560.0f) * 0.99999f, 0, 0 },
    };
    for (auto& c : cases)
    {
        const float scale = TavrinelEditor::scaleForWindow (c.w, c.h);
        EXPECT_FLOAT_EQ (scale, c.scale);
        const auto t = TavrinelEditor::bodyTransform (c.w, c.h, scale);
        EXPECT_FLOAT_EQ (t.getTranslationX(), c.dx) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ (t.getTranslationY(), c.dy) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ (t.mat00, scale);
    }
}

TEST (EditorSizing, ScaleSettlesAfterTheDelayAcrossTheCounterWrap)
{
    struct Case { juce::uint32 now, last; bool settled; };
    const Case cases[] = {
        { 1000, 1000, false }, { 1400, 1000, false }, { 1401, 1000, true },
        { 100, 0xffffff00u, false }, { 144, 0xffffff00u, false }, { 145, 0xffffff00u, true }, // across the wrap
    };
    for (auto& c : cases)
        EXPECT_EQ (TavrinelEditor::hasSettled (c.now, c.last), c.settled) << c.now << " " << c.last;
}

TEST (EditorWindow, OpensAtTheSavedScaleAndWritesItBackOnceSettled)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    EXPECT_EQ (editor.getWidth(), 712);
    EXPECT_EQ (editor.getHeight(), 560);
    EXPECT_FLOAT_EQ (editor.currentScale, 0.99999f);

    // The opening size counts as a resize: saved once it has settled, not before.
    rig.closeEditor();
    EXPECT_DOUBLE_EQ (rig.savedSettings().getDoubleValue ("uiScale", -1.0), (double) 0.99999f);

    // Opening with 0.99999 gives 712 x 560 again.
    auto& again = rig.openEditor();
    EXPECT_EQ (again.getWidth(), 712);
    EXPECT_EQ (again.getHeight(), 560);
}

TEST (EditorWindow, ResizeIsSavedAfterFourHundredMillisecondsOrAtOnceOnClose)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    editor.saveScaleIfSettled (true);

    editor.setSize (890, 700);
    editor.timerCallback();
    EXPECT_TRUE (editor.scaleDirty);
    rig.settle (450);
    editor.timerCallback();
    EXPECT_FALSE (editor.scaleDirty);

    editor.setSize (1068, 840);
    EXPECT_TRUE (editor.scaleDirty);
    rig.closeEditor();
    EXPECT_NEAR (rig.savedSettings().getDoubleValue ("uiScale", -1.0), 1.5 * 0.99999, 1e-6);
}

TEST (EditorWindow, SmallSavedScaleOpensAtTheFloor)
{
    EditorRig rig;
    rig.writeSettings ({ { "uiScale", "0.5" } });
    auto& editor = rig.openEditor();
    EXPECT_EQ (editor.getWidth(), 498);
    EXPECT_EQ (editor.getHeight(), 392);
}

TEST (EditorWindow, LetterboxesAWindowWiderThanThePanel)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    editor.setSize (1000, 560);
    EXPECT_FLOAT_EQ (editor.currentScale, 0.99999f);
    EXPECT_FLOAT_EQ (editor.body.getTransform().getTranslationX(), 144.0f);
    EXPECT_EQ (editor.body.getBounds(), juce::Rectangle<int> (0, 0, 712, 560));
}

TEST (EditorWindow, MarginsMeetThePanelWithoutADarkSeam)
{
    // A forced shape leaves the panel's far edge inside a pixel, which the panel covers only in part: the
    // chassis must lie under the rest of it, or the editor's empty black shows there as a line.
    const auto brightness = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getPerceivedBrightness();
        return sum / (double) area.getWidth() / (double) area.getHeight();
    };
    struct Case { int w, h; bool wide; };
    EditorRig rig;
    auto& editor = rig.openEditor();
    for (auto c : { Case { 1000, 675, true }, Case { 830, 875, false } })
    {
        editor.setSize (c.w, c.h);
        const auto panel = editor.body.getBounds().toFloat().transformedBy (editor.body.getTransform());
        const int edge = (int) std::floor (c.wide ? panel.getRight() : panel.getBottom());
        ASSERT_GT ((c.wide ? panel.getRight() : panel.getBottom()) - (float) edge, 0.1f) << "the edge must fall inside a pixel";

        // One pixel wide strips along the far edge, in the panel's plain chassis (clear of its controls).
        const auto strip = [&] (int at)
        {
            return c.wide ? juce::Rectangle<int> (at, c.h / 4, 1, c.h / 8) : juce::Rectangle<int> (c.w / 2 + 60, at, 40, 1);
        };
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const double inside = brightness (image, strip (edge - 1)), on = brightness (image, strip (edge)),
                     outside = brightness (image, strip (edge + 1));
        EXPECT_GT (on, std::min (inside, outside) - 0.01) << c.w << "x" << c.h << ": inside " << inside << ", outside " << outside;
    }
}

// A host that keeps its area, as GTK keeps a window that the editor asks to shrink and Ardour's plug-in window
// keeps its size, and as the LV2 wrapper then holds the editor: it notes each size the editor asks for and gives
// the editor its whole area again at once, from within the editor's own change.
struct AreaKeepingHost : juce::Component, private juce::ComponentListener
{
    explicit AreaKeepingHost (TavrinelEditor& e) : editor (e)
    {
        setSize (editor.getWidth(), editor.getHeight());
        addAndMakeVisible (editor);
        editor.addComponentListener (this);
    }

    ~AreaKeepingHost() override
    {
        editor.removeComponentListener (this);
        removeChildComponent (&editor);
    }

    void setArea (int w, int h)
    {
        setSize (w, h);
        const juce::ScopedValueSetter<bool> giving (givingArea, true);
        editor.setBounds (getLocalBounds());
    }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (givingArea || ! wasResized)
            return;
        asked.push_back ({ editor.getWidth(), editor.getHeight() });
        setArea (getWidth(), getHeight());
    }

    TavrinelEditor& editor;
    std::vector<juce::Point<int>> asked;
    bool givingArea = false;
};

// The editor's own resizes in a host that keeps its area: the panel shows the size the user chose, letterboxed
// in the area, until the host's area itself changes; a corner drag starts from the panel as shown, so dragging
// inward asks for less than is shown, never more.
TEST (EditorWindow, ItsOwnResizesAreLetterboxedIntoAnAreaTheHostKeeps)
{
    struct Area { int w, h; };
    struct Step { int sizeStep; };
    struct Drag { int dx, dy; };
    struct Case
    {
        std::variant<Area, Step, Drag> action;
        std::optional<juce::Point<int>> asked; // what the editor asks the host for
        juce::Point<int> shown;                // the size the panel is fitted to
    };
    const Case cases[] = {
        { Step { -1 }, juce::Point<int> (641, 504), { 641, 504 } },     // the host keeps the opening size
        { Area { 1000, 700 }, std::nullopt, { 1000, 700 } },
        { Step { -1 }, juce::Point<int> (783, 616), { 783, 616 } },     // 1.25 down to 1.1: kept, not undone
        { Area { 1200, 760 }, std::nullopt, { 1200, 760 } },            // the host's window resized: fills
        { Drag { -200, -30 }, juce::Point<int> (766, 602), { 766, 602 } }, // from the panel's 966 x 760
        { Step { 1 }, juce::Point<int> (854, 672), { 854, 672 } },
        { Area { 1400, 575 }, std::nullopt, { 1400, 575 } },
        { Drag { -200, -30 }, juce::Point<int> (531, 418), { 531, 418 } }, // from the panel's 731 x 575
        { Drag { 60, 40 }, juce::Point<int> (591, 465), { 591, 465 } },    // outward, from the panel as shown
        { Step { 1 }, juce::Point<int> (641, 504), { 641, 504 } },
        { Area { 640, 900 }, std::nullopt, { 640, 900 } },              // a smaller area than chosen: fits it
    };

    EditorRig rig;
    auto& editor = rig.openEditor();
    AreaKeepingHost host (editor);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        host.asked.clear();
        if (const auto* area = std::get_if<Area> (&c.action))
        {
            host.setArea (area->w, area->h);
        }
        else if (const auto* step = std::get_if<Step> (&c.action))
        {
            editor.stepSize (step->sizeStep);
        }
        else if (const auto* drag = std::get_if<Drag> (&c.action))
        {
            // The editor's resize corner, whatever draws it, is at its bottom right.
            auto* corner = editor.getComponentAt (editor.getWidth() - 3, editor.getHeight() - 3);
            ASSERT_NE (corner, nullptr);
            const auto press = corner->getLocalPoint (&editor, juce::Point<float> ((float) editor.getWidth() - 3.0f, (float) editor.getHeight() - 3.0f));
            const auto to = press + juce::Point<float> ((float) drag->dx, (float) drag->dy);
            corner->mouseDown (test::mouseAt (*corner, press));
            corner->mouseDrag (test::mouseAt (*corner, to, juce::ModifierKeys::leftButtonModifier, press));
            corner->mouseUp (test::mouseAt (*corner, to, juce::ModifierKeys::leftButtonModifier, press));
        }

        if (c.asked.has_value())
        {
            ASSERT_FALSE (host.asked.empty()) << "step " << i;
            EXPECT_EQ (host.asked.back(), *c.asked) << "step " << i;
        }
        EXPECT_EQ (editor.getBounds(), host.getLocalBounds()) << "step " << i << ": the editor covers the host's area";
        const float scale = TavrinelEditor::scaleForWindow (c.shown.x, c.shown.y);
        EXPECT_FLOAT_EQ (editor.currentScale, scale) << "step " << i;
        EXPECT_EQ (editor.body.getTransform(), TavrinelEditor::bodyTransform (host.getWidth(), host.getHeight(), scale)) << "step " << i;
    }
}

// The Size stepper in a host that keeps its area: stepping back to the area's own size asks for the bounds the
// editor already has, and must still show that size. What the row reads, what is drawn and what is saved agree
// after every step.
TEST (EditorWindow, SizeStepperReadsWhatIsDrawnAndSavedInAnAreaTheHostKeeps)
{
    EditorRig rig;
    auto& editor = rig.openEditor();
    AreaKeepingHost host (editor);
    const auto stepper = [&editor]
    {
        std::function<kesh::ui::SettingsSheet::Stepper*(juce::Component&)> find = [&] (juce::Component& c) -> kesh::ui::SettingsSheet::Stepper*
        {
            if (auto* s = dynamic_cast<kesh::ui::SettingsSheet::Stepper*> (&c))
                return s;
            for (auto* child : c.getChildren())
                if (auto* s = find (*child))
                    return s;
            return nullptr;
        };
        return find (editor.settingsSheet);
    }();
    ASSERT_NE (stepper, nullptr);

    struct Case { int direction; const char* reads; };
    const Case cases[] = { { -1, "90%" }, { 1, "100%" }, { -1, "90%" }, { -1, "80%" }, { 1, "90%" }, { 1, "100%" },
                           { 1, "100%" } }; // larger than the area: letterboxed into it
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        stepper->onStep (cases[i].direction);
        rig.settle (450);
        const auto reads = stepper->valueText();
        EXPECT_EQ (reads, cases[i].reads) << "step " << i;
        const int drawn = juce::roundToInt (editor.body.getTransform().mat00 * 100.0f);
        ASSERT_FALSE (editor.scaleDirty) << "step " << i;
        const int saved = juce::roundToInt (editor.settings.props.getDoubleValue ("uiScale", -1.0) * 100.0);
        EXPECT_EQ (reads, juce::String (drawn) + "%") << "step " << i << ": drawn at " << drawn << "%";
        EXPECT_EQ (reads, juce::String (saved) + "%") << "step " << i << ": saved " << saved << "%";
        EXPECT_EQ (editor.getBounds(), host.getLocalBounds()) << "step " << i;
    }
}

TEST (EditorWindow, InstallsTheLockQueryWhileItLives)
{
    EditorRig rig;
    EXPECT_EQ (rig.processor.isParamLocked, nullptr);
    rig.writeSettings ({ { "lock.Oversampling", "1" } });
    rig.openEditor();
    ASSERT_NE (rig.processor.isParamLocked, nullptr);
    EXPECT_TRUE (rig.processor.isParamLocked (ParameterIds::oversampling));
    EXPECT_FALSE (rig.processor.isParamLocked (ParameterIds::autoGainComp));
    rig.closeEditor();
    EXPECT_EQ (rig.processor.isParamLocked, nullptr);
}

TEST (MainPanel, LaysEveryControlOutAtItsPlace)
{
    EditorRig rig;
    auto& b = rig.openEditor().body;
    struct Case { juce::Component* child; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { &b.bypassButton, { 12, 8, 30, 30 } },    { &b.settingsButton, { 46, 8, 30, 30 } },
        { &b.linkButton, { 80, 8, 30, 30 } },      { &b.presetField, { 128, 8, 342, 30 } },
        { &b.abSwitch, { 486, 8, 78, 30 } },       { &b.copyButton, { 566, 8, 28, 30 } },
        { &b.undoButton, { 604, 8, 28, 30 } },     { &b.redoButton, { 632, 8, 28, 30 } },
        { &b.inReadout, { 26, 60, 108, 44 } },     { &b.inLevelMeter, { 60, 116, 40, 312 } },
        { &b.inputKnob, { 32, 440, 96, 106 } },    { &b.outReadout, { 578, 60, 108, 44 } },
        { &b.outLevelMeter, { 612, 116, 40, 312 } }, { &b.outputKnob, { 584, 440, 96, 106 } },
        { &b.amountKnob, { 232, 111, 248, 264 } }, { &b.amountBox, { 281, 378, 150, 50 } },
        { &b.gainMatchLed, { 221, 504, 128, 30 } }, { &b.clipLed, { 363, 504, 128, 30 } },
    };
    for (auto& c : cases)
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.child->getName();
    EXPECT_EQ (b.headerArea, juce::Rectangle<int> (0, 0, 712, 46));
    EXPECT_EQ (b.titleArea, juce::Rectangle<int> (206, 446, 300, 26));
    EXPECT_EQ (b.statusArea, juce::Rectangle<int> (166, 474, 380, 14));

    // Z-order: the header first, the LED buttons last; the overlays above them all.
    EXPECT_LT (b.getIndexOfChildComponent (&b.bypassButton), b.getIndexOfChildComponent (&b.clipLed));
    EXPECT_LT (b.getIndexOfChildComponent (&b.clipLed), b.getIndexOfChildComponent (&rig.editor->settingsSheet));
    EXPECT_FALSE (b.amountKnob.valueBox.isVisible());
}

TEST (MainPanel, AmountBoxFollowsTheKnobAndTakesTypedValuesThroughTheParser)
{
    EditorRig rig;
    auto& b = rig.openEditor().body;
    EXPECT_EQ (b.amountBox.getText(), "0%");

    rig.setReal (ParameterIds::amount, 37.0f);
    EXPECT_EQ (b.amountBox.getText(), "37%");
    rig.setReal (ParameterIds::amount, 100.0f);
    EXPECT_EQ (b.amountBox.getText(), "100%");

    struct Case { const char* typed; float amount; };
    for (auto c : { Case { "45", 45.0f }, Case { "150", 100.0f }, Case { "-20", 20.0f }, Case { "12%", 12.0f } })
    {
        b.amountBox.setText (c.typed, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (rig.raw (ParameterIds::amount), c.amount) << c.typed;
        EXPECT_EQ (b.amountBox.getText(), TavrinelBody::amountText (c.amount));
    }
}

TEST (MainPanel, ScaleMarksSitWhereTheMetersPutThoseLevels)
{
    struct Case { float db, fraction; };
    for (auto c : { Case { 6, 1.0f }, Case { 0, 0.85f }, Case { -6, 0.7f }, Case { -12, 0.55f }, Case { -20, 0.466667f },
                    Case { -30, 0.3625f }, Case { -40, 0.258333f }, Case { -60, 0.05f } })
        EXPECT_NEAR (TavrinelBody::scaleMarkFraction (c.db), c.fraction, 1e-5f) << c.db;
}
TEST (MainPanel, ScalesDrawMinusInfWithTheIStandingApartAtFullSize)
{
    // At 100 % the scales' small labels land between device pixels; the "i" of each "-inf" must still be one
    // column with its dot apart and a clear column to the letters either side.
    EditorRig rig;
    auto& editor = rig.openEditor();
    ASSERT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (712, 560));
    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    // Around (x - 38, b - 6, 28, 12) left of the input meter and (r + 10, b - 6, 28, 12) right of the output meter.
    for (auto area : { juce::Rectangle<int> (20, 413, 32, 20), juce::Rectangle<int> (660, 413, 32, 20) })
    {
        SCOPED_TRACE ("x " + juce::String (area.getX()));
        const auto ink = test::inkOf (picture, area);
        const auto runs = test::inkedColumnRuns (ink); // "-", "i", then "n" and "f"
        if (runs.size() < 3)
        {
            ADD_FAILURE() << "the letters run together";
            continue;
        }
        EXPECT_EQ (runs[1].width, 1);
        EXPECT_TRUE (test::hasDotGapAndStem (ink, runs[1].x));
    }
}

TEST (MainPanel, SettingsSheetTextKeepsTheDotOfEveryIApartAt100And125Percent)
{
    // At 100 % the sheet read "Oversampllng", "Galn match", "Tooltlps", "Tavrlnel 1.5.0" and, on the about page,
    // "slgnal", "deslgned", "llcensed": every i must show its dot a clear row above its stem, at 125 % too, where
    // the sheet's children start between device pixels.
    EditorRig rig;
    auto& editor = rig.openEditor();
    editor.toggleSettings();
    auto& sheet = editor.settingsSheet;
    ASSERT_TRUE (sheet.isVisible());
    ASSERT_FALSE (sheet.rows.isEmpty());

    for (float scale : { 1.0f, 1.25f })
    {
        // The ink of an area of a component in a snapshot, and how that component's coordinates land on it.
        struct Ink
        {
            juce::Image image;
            juce::AffineTransform fromComponent;
        };
        const auto inkOf = [&] (const juce::Image& picture, juce::Component& within, juce::Rectangle<int> area)
        {
            const auto origin = editor.getLocalPoint (&within, juce::Point<float>());
            const float unit = editor.getLocalPoint (&within, juce::Point<float> (1000.0f, 0.0f)).x - origin.x;
            const auto toPicture = juce::AffineTransform::scale (unit / 1000.0f).translated (origin).scaled (scale);
            const auto inPicture = area.toFloat().transformedBy (toPicture).getSmallestIntegerContainer();
            return Ink { test::inkOf (picture, inPicture), toPicture.translated (-inPicture.getPosition().toFloat()) };
        };
        // Every i of a line of text, left-aligned in `area` in the component's coordinates, within rows [top, bottom).
        const auto expectDotsApart = [] (const Ink& ink, const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                                          int top, int bottom)
        {
            SCOPED_TRACE (text);
            const auto letters = test::dottedLetterColumns (font, text, area.toFloat(), juce::Justification::centredLeft, ink.fromComponent);
            EXPECT_EQ ((int) letters.size(), test::dottedLettersIn (text));
            for (auto& d : test::dotsOver (ink.image, letters, top, bottom))
                EXPECT_TRUE (d.hasClearRow() && d.dot > 0.4f) << "dot " << d.dot << " over " << d.dotRows << " rows, gap " << d.gap
                                                               << " over " << d.gapRows << ", stem from row " << d.stemTop;
        };
        SCOPED_TRACE ("scale " + juce::String (scale));

        // The settings page: each row's label, between the padlock column and the control.
        sheet.showSettingsPage();
        const auto settingsPage = editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
        const juce::Font rowFont = kesh::ui::font (14.0f, false);
        for (auto* row : sheet.rows)
        {
            const int labelEnd = row->widget != nullptr ? row->widget->getX() - 8 : row->getWidth();
            const juce::Rectangle<int> label (row->lockColumn + 4, 0, labelEnd - row->lockColumn - 4, row->getHeight());
            const auto ink = inkOf (settingsPage, *row, row->getLocalBounds());
            expectDotsApart (ink, rowFont, row->labelText, label, 0, ink.image.getHeight());
        }

        // The about page: its lines of text, top to bottom below the title, all drawn from the card's body edge.
        sheet.showAboutPage();
        const auto aboutPage = editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
        const auto ink = inkOf (aboutPage, sheet, sheet.card);
        std::vector<std::pair<int, int>> lines;
        for (auto line : test::textLines (ink.image))
            if (line.second - line.first >= 4) // not the rule above the small print
                lines.push_back (line);
        const auto& about = sheet.about;
        std::vector<std::pair<juce::String, juce::Font>> texts { { about.productName, kesh::ui::displayFont (26.0f, false) },
                                                                 { "Version " + about.versionText, kesh::ui::font (13.0f, false) } };
        for (auto& line : about.lines)
            texts.push_back ({ line, kesh::ui::font (14.0f, false) });
        for (auto& line : about.credits)
            texts.push_back ({ line, kesh::ui::font (12.0f, false) });
        ASSERT_FALSE (sheet.link.isVisible()); // no address in these builds: no link among the lines
        ASSERT_EQ (lines.size(), texts.size() + 1); // and the title above them
        const juce::Rectangle<int> body (sheet.card.getX() + 36, sheet.card.getY(), sheet.card.getWidth() - 72, 10);
        for (size_t i = 0; i < texts.size(); ++i)
            expectDotsApart (ink, texts[i].second, texts[i].first, body, lines[i + 1].first, lines[i + 1].second);
    }
}

TEST (MainPanel, PaintsAlikeAtEachScaleWhateverScaleCameBefore)
{
    // The panel keeps its unchanging parts as an image of the device scale it was last painted at.
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    EditorRig rig;
    const auto area = rig.openEditor().getLocalBounds();
    const auto firstAtTwo = rig.editor->createComponentSnapshot (area, true, 2.0f);
    auto& editor = rig.openEditor();
    const auto firstAtOne = editor.createComponentSnapshot (area, true, 1.0f);
    EXPECT_TRUE (same (editor.createComponentSnapshot (area, true, 2.0f), firstAtTwo));
    EXPECT_TRUE (same (editor.createComponentSnapshot (area, true, 1.0f), firstAtOne));
}
} // namespace
