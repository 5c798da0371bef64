/*
 * Tests the SettingsSheet overlay and its rows against a settings store backed by a file in a
 * scratch folder. The static layoutFor and Row::widgetBoundsFor are checked with exact rectangles
 * for ordinary, overflowing, narrow and tiny sizes. The fixture adds a stepper, a lockable
 * segmented choice, a toggle and an about row, then drives them with direct mouse calls, key
 * presses and button clicks. Clicks sent through triggerClick arrive asynchronously, so those
 * tests pump the message loop or wait before they check callbacks. A final test covers the
 * argument list that openerArguments builds for xdg-open.
 */
#include "GeometryPrinters.h"
#include "support/MessageLoop.h"
#include "support/SyntheticMouse.h"

#include "kesh/ScratchFolder.h"
#include "kesh/ui/LedButton.h"
#include "kesh/ui/SafeLaunch.h"
#include "kesh/ui/Segmented.h"
#include "kesh/ui/SettingsSheet.h"
#include "kesh/ui/SettingsSheetRow.h"
#include "kesh/ui/SettingsSheetStepper.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using kesh::ui::SettingsSheet;
using test::mouseAt;
using R = juce::Rectangle<int>;

// scratch, settings and sheet are declared in that order because each is built from the one before
// it. The sheet holds a reference to settings, so it must go first when they are torn down.
struct Sheet : public ::testing::Test
{
    Sheet()
    {
        sheet->setSize (712, 560);
        sheet->setVisible (true);
        sheet->onClose = [this] { ++closed; };
    }

    // Adds the rows an editor would: a stepper, a locked segmented choice, a toggle and the about row.
    void addSampleRows (const juce::String& linkUrl = {})
    {
        // The empty second argument gives the row no lock key: the padlock test shows that
        // clicking this row writes no property.
        sheet->addStepper ("Size", {}, [] { return juce::String ("100%"); }, [this] (int d) { steps += d; }, "Interface size.");
        // The setter refuses index 0, so a click on "Off" leaves factor unchanged and lets the row
        // fall back to what the getter returns.
        sheet->addSegmented ("Oversampling", "Oversampling", { "Off", "2x", "4x", "8x", "16x" }, [this] { return factor; },
                             [this] (int i) { if (i != 0) factor = i; }, "How cleanly the top end is saturated.", 230);
        // acceptToggle lets a test make the setter refuse, to check that the button shows the
        // getter rather than the click.
        sheet->addToggle ("Tooltips", {}, [this] { return tips; }, [this] (bool on) { if (acceptToggle) tips = on; }, "Show help bubbles");
        sheet->setAbout ({ "Tavrinel", "1.5.0", { "Harmonic saturator" }, "Visit", linkUrl, { "Made by Keshware" } });
    }

    // Reports whether this one press closed the sheet, by comparing the close count before and
    // after.
    bool pressAt (int x, int y)
    {
        const int before = closed;
        sheet->mouseDown (mouseAt (*sheet, (float) x, (float) y));
        return closed > before;
    }

    ScratchFolder scratch;
    std::unique_ptr<kesh::AppSettings> settings = std::make_unique<kesh::AppSettings> (scratch.file ("Tavrinel.settings"));
    std::unique_ptr<SettingsSheet> sheet = std::make_unique<SettingsSheet> (*settings);
    int closed = 0, steps = 0, factor = 3;
    bool tips = false, acceptToggle = true;
};

TEST (SettingsSheetLayout, CardButtonsLinkRowsAndSmallPrint)
{
    // Each case gives window size, row count, whether the about page shows, its line and credit
    // counts, whether there is a link address, and every expected rectangle.
    struct Case
    {
        const char* what;
        int w, h, rows;
        bool about;
        int lines, credits;
        bool withLink;
        R card, close, back, link, smallPrint;
        std::vector<R> rowBounds;
    };
    // Worked check for the first case: the 520-wide card is centred in 712 at x 96 and the
    // 308-high card in 560 at y 126. Close sits at 616 - 40 = 576, back at 96 + 14 = 110, and the
    // 46-high rows start at 126 + 56 = 182. In the overflow case the card is cut to 200 - 30 =
    // 170, so the third row gets 185 - 163 = 22 and the rest get 0.
    const Case cases[] = {
        { "editor, five rows", 712, 560, 5, false, 0, 0, true, { 96, 126, 520, 308 }, { 576, 138, 28, 28 }, { 110, 138, 28, 28 },
          { 132, 266, 260, 28 }, { 132, 311, 448, 123 },
          { { 110, 182, 492, 46 }, { 110, 228, 492, 46 }, { 110, 274, 492, 46 }, { 110, 320, 492, 46 }, { 110, 366, 492, 46 } } },
        { "overflow: rows past the card get no height", 712, 200, 5, false, 0, 0, true, { 96, 15, 520, 170 }, { 576, 27, 28, 28 },
          { 110, 27, 28, 28 }, { 132, 155, 260, 28 }, { 132, 185, 448, 0 },
          { { 110, 71, 492, 46 }, { 110, 117, 492, 46 }, { 110, 163, 492, 22 }, { 110, 185, 492, 0 }, { 110, 185, 492, 0 } } },
        { "about page", 712, 560, 5, true, 3, 4, true, { 96, 100, 520, 359 }, { 576, 112, 28, 28 }, { 110, 112, 28, 28 },
          { 132, 312, 260, 28 }, { 132, 357, 448, 102 },
          { { 110, 156, 492, 46 }, { 110, 202, 492, 46 }, { 110, 248, 492, 46 }, { 110, 294, 492, 46 }, { 110, 340, 492, 46 } } },
        // No address: the link's band of 40 gives way to the rule's gap of 10; the card is 30 shorter and the small
        // print 30 higher within it.
        { "about page without an address", 712, 560, 5, true, 3, 4, false, { 96, 115, 520, 329 }, { 576, 127, 28, 28 },
          { 110, 127, 28, 28 }, { 132, 327, 260, 0 }, { 132, 342, 448, 102 },
          { { 110, 171, 492, 46 }, { 110, 217, 492, 46 }, { 110, 263, 492, 46 }, { 110, 309, 492, 46 }, { 110, 355, 492, 46 } } },
        { "about page, short window", 712, 300, 0, true, 3, 4, true, { 96, 15, 520, 270 }, { 576, 27, 28, 28 }, { 110, 27, 28, 28 },
          { 132, 227, 260, 28 }, { 132, 272, 448, 13 }, {} },
        { "narrow: the link fits the card", 300, 560, 2, false, 1, 0, true, { 20, 195, 260, 170 }, { 240, 207, 28, 28 },
          { 34, 207, 28, 28 }, { 56, 359, 188, 28 }, { 56, 365, 188, 0 }, { { 34, 251, 232, 46 }, { 34, 297, 232, 46 } } },
        { "tiny: nothing negative", 30, 20, 1, false, 0, 0, true, { 15, 10, 0, 0 }, { -25, 22, 28, 28 }, { 29, 22, 28, 28 },
          { 51, 150, 0, 28 }, { 51, 74, 0, 0 }, { { 29, 66, 0, 0 } } },
    };
    for (auto& c : cases)
    {
        const auto l = SettingsSheet::layoutFor (c.w, c.h, c.rows, c.about, c.lines, c.credits, c.withLink);
        EXPECT_EQ (l.card, c.card) << c.what;
        // The card always leaves 15 above and below, and never goes below zero height in a window
        // shorter than 30.
        EXPECT_LE (l.card.getHeight(), std::max (c.h - 30, 0)) << c.what;
        EXPECT_EQ (l.closeButton, c.close) << c.what;
        EXPECT_EQ (l.backButton, c.back) << c.what;
        EXPECT_EQ (l.link, c.link) << c.what;
        EXPECT_EQ (l.credits, c.smallPrint) << c.what;
        if (! c.smallPrint.isEmpty()) // the rule, 10 above the small print, moves with it
        {
            EXPECT_EQ (l.rule, R (c.smallPrint.getX(), c.smallPrint.getY() - 11, c.smallPrint.getWidth(), 1)) << c.what;
        }
        EXPECT_EQ (l.rows, c.rowBounds) << c.what;
    }
}

TEST (SettingsSheetLayout, RowControlSitsRightAndCentred)
{
    // The control keeps its width, sits 8 from the right and takes a height of up to 28, centred.
    // At 46 high that gives 492 - 8 - 74 = 410, y 9. At 22 high only 10 fits, at y 6, and at 0
    // high it gets no height.
    EXPECT_EQ (SettingsSheet::Row::widgetBoundsFor (492, 46, 74), R (410, 9, 74, 28));
    EXPECT_EQ (SettingsSheet::Row::widgetBoundsFor (492, 22, 230), R (254, 6, 230, 10));
    // At 100 - 8 - 230 the x goes to -138 rather than the control shrinking.
    EXPECT_EQ (SettingsSheet::Row::widgetBoundsFor (100, 46, 230), R (-138, 9, 230, 28)); // keeps its width
    EXPECT_EQ (SettingsSheet::Row::widgetBoundsFor (492, 0, 84), R (400, 0, 84, 0));
}

TEST_F (Sheet, OverflowingRowsAndTheirControlsGetNoHeight)
{
    addSampleRows();
    sheet->setSize (712, 200);
    EXPECT_LE (sheet->card.getHeight(), 170);
    // addSampleRows makes four rows: the stepper, the choice, the toggle and the about row.
    ASSERT_EQ (sheet->rows.size(), 4);
    EXPECT_EQ (sheet->rows[2]->getHeight(), 22);
    EXPECT_EQ (sheet->rows[3]->getHeight(), 0);
    EXPECT_EQ (sheet->rows[3]->widget->getHeight(), 0);
    // The stepper control is 132 wide, so it sits at 492 - 8 - 132 = 352.
    EXPECT_EQ (sheet->rows[0]->widget->getBounds(), R (352, 9, 132, 28));
}

TEST_F (Sheet, PadlockFlipsTheLockSettingAndItReachesTheFile)
{
    addSampleRows();
    auto* locked = sheet->rows[1];
    auto* keyless = sheet->rows[0];

    // x 10 hits the padlock and stores the lock under "lock." plus the key. x 40 is the label, x
    // 31 still hits the padlock and turns it off, and x 0 turns it on again, which is the state
    // that reaches the file.
    locked->mouseDown (mouseAt (*locked, 10.0f, 20.0f));
    EXPECT_TRUE (settings->props.getBoolValue ("lock.Oversampling", false));
    EXPECT_TRUE (locked->isLocked());
    locked->mouseDown (mouseAt (*locked, 40.0f, 20.0f)); // the label: nothing
    EXPECT_TRUE (settings->props.getBoolValue ("lock.Oversampling", false));
    locked->mouseDown (mouseAt (*locked, 31.0f, 20.0f));
    EXPECT_FALSE (settings->props.getBoolValue ("lock.Oversampling", true));
    locked->mouseDown (mouseAt (*locked, 0.0f, 20.0f));

    // The keyless stepper row has no padlock, so the store still holds only the one lock property.
    keyless->mouseDown (mouseAt (*keyless, 10.0f, 20.0f));
    EXPECT_EQ (settings->props.getAllProperties().size(), 1);

    // Destroying the store writes what is pending.
    const auto file = settings->getFile();
    // The sheet goes before the settings it refers to, and the settings store writes its pending
    // values to the file when destroyed.
    sheet.reset();
    settings.reset();
    auto onDisk = kesh::AppSettings::State::read (file);
    EXPECT_EQ (onDisk.getValue ("lock.Oversampling"), "1");
    EXPECT_EQ (onDisk.getAllProperties().size(), 1);
}

TEST_F (Sheet, RowsCarryTheirHelpAndTheLockNote)
{
    addSampleRows();
    EXPECT_EQ (sheet->rows[0]->getTooltip(), "Interface size.");
    // A lockable row adds the lock note to its help text, and its segmented control shows the same
    // tooltip as the row.
    EXPECT_EQ (sheet->rows[1]->getTooltip(), "How cleanly the top end is saturated.\nLock icon: save and recall this setting with presets.");
    EXPECT_EQ (dynamic_cast<kesh::ui::Segmented&> (*sheet->rows[1]->widget).getTooltip(), sheet->rows[1]->getTooltip());
    EXPECT_EQ (sheet->rows[3]->labelText, "Tavrinel 1.5.0");
    EXPECT_EQ (sheet->rows[3]->getTooltip(), "Credits, website and trademarks");

    // A second about record updates the row rather than adding one.
    sheet->setAbout ({ "Tavrinel", "1.5.1", {}, {}, {}, {} });
    EXPECT_EQ (sheet->rows.size(), 4);
    EXPECT_EQ (sheet->rows[3]->labelText, "Tavrinel 1.5.1");
}

TEST_F (Sheet, PressOutsideTheCardClosesOnBothPagesInsideNever)
{
    addSampleRows();
    // Runs once on the settings page and once on the about page, reopening the sheet each time
    // since the previous press hid it.
    for (bool about : { false, true })
    {
        sheet->setVisible (true);
        if (about)
            sheet->showAboutPage();
        const auto card = sheet->card;
        EXPECT_FALSE (pressAt (card.getX() + 5, card.getY() + 5));
        EXPECT_FALSE (pressAt (card.getCentreX(), card.getBottom() - 1));
        EXPECT_TRUE (sheet->isVisible());

        // A press one pixel left of the card closes the sheet, fires onClose and returns it to its
        // settings page.
        EXPECT_TRUE (pressAt (card.getX() - 1, card.getCentreY())) << about;
        EXPECT_FALSE (sheet->isVisible());
        EXPECT_FALSE (sheet->aboutPage); // it opens on its settings page next time
    }
    EXPECT_EQ (closed, 2);
}

TEST_F (Sheet, EscapeClosesOrGoesBackAndIgnoresModifiers)
{
    addSampleRows();
    const juce::ModifierKeys modifiers[] = { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                                             juce::ModifierKeys::altModifier, juce::ModifierKeys::commandModifier };
    // Escape with Shift, Ctrl, Alt or Command is not handled and closes nothing, and neither is a
    // plain letter.
    for (auto m : modifiers)
        EXPECT_FALSE (sheet->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, m, 0)));
    EXPECT_FALSE (sheet->keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (closed, 0);

    // On the about page, Escape goes back to the settings page and keeps the sheet open; a second
    // Escape closes it.
    sheet->showAboutPage();
    EXPECT_TRUE (sheet->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (sheet->aboutPage);
    EXPECT_TRUE (sheet->isVisible());
    EXPECT_TRUE (sheet->rows[0]->isVisible());
    EXPECT_EQ (closed, 0);

    EXPECT_TRUE (sheet->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (sheet->isVisible());
    EXPECT_EQ (closed, 1);
}

TEST_F (Sheet, CloseButtonClosesAndOnCloseSeesItHidden)
{
    addSampleRows();
    bool hiddenWhenCalled = false;
    sheet->onClose = [&] { hiddenWhenCalled = ! sheet->isVisible(); ++closed; };
    // The click arrives through the message loop, so the test waits for onClose. It must find the
    // sheet already hidden.
    sheet->closeButton.triggerClick();
    ASSERT_TRUE (test::waitFor ([&] { return closed > 0; }, 2000));
    EXPECT_TRUE (hiddenWhenCalled);
}

TEST_F (Sheet, ToggleShowsItsGetterEvenWhenTheSetterRefuses)
{
    addSampleRows();
    auto& button = dynamic_cast<kesh::ui::LedButton&> (*sheet->rows[2]->widget);
    EXPECT_EQ (button.getButtonText(), "Off");

    acceptToggle = false;
    // With the setter refusing, the button is re-read from the getter and stays off and labelled
    // "Off".
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getButtonText(), "Off");

    acceptToggle = true;
    button.triggerClick();
    ASSERT_TRUE (test::waitFor ([&] { return tips; }, 2000));
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (button.getButtonText(), "On");

    tips = false; // changed elsewhere: refresh re-reads it
    sheet->rows[2]->refresh();
    EXPECT_EQ (button.getButtonText(), "Off");
}

TEST_F (Sheet, SegmentedAndStepperRowsReachTheirCallbacks)
{
    addSampleRows();
    auto& choice = dynamic_cast<kesh::ui::Segmented&> (*sheet->rows[1]->widget);
    EXPECT_EQ (choice.selectedSegment, 3);
    // x 100 of the 230-wide five-segment control is segment 2 (100 / 46), which the setter takes.
    // x 5 would be "Off", which it refuses.
    choice.mouseDown (mouseAt (choice, 100.0f, 10.0f));
    EXPECT_EQ (factor, 2);
    EXPECT_EQ (choice.selectedSegment, 2);
    choice.mouseDown (mouseAt (choice, 5.0f, 10.0f)); // refused: back to what the getter says
    EXPECT_EQ (choice.selectedSegment, 2);
    // refresh re-reads the getter, so a value changed outside the sheet shows up.
    factor = 4;
    sheet->rows[1]->refresh();
    EXPECT_EQ (choice.selectedSegment, 4);

    auto& stepper = dynamic_cast<SettingsSheet::Stepper&> (*sheet->rows[0]->widget);
    // Two presses of plus and one of minus add up to a net step of 1 once the queued clicks run.
    stepper.plusButton.triggerClick();
    stepper.plusButton.triggerClick();
    stepper.minusButton.triggerClick();
    ASSERT_TRUE (test::waitFor ([&] { return steps == 1; }, 2000));
    sheet->rows[0]->refresh();
}

TEST_F (Sheet, AboutPageShowsTheLinkOnlyWithAnAddress)
{
    addSampleRows();
    EXPECT_FALSE (sheet->link.isVisible());
    // The about page hides every row and the close route gives way to the back button. With no
    // address, the link stays hidden even though it has text.
    sheet->showAboutPage();
    EXPECT_TRUE (sheet->aboutPage);
    EXPECT_TRUE (sheet->backButton.isVisible());
    EXPECT_FALSE (sheet->link.isVisible()); // "Visit" without an address
    for (auto* row : sheet->rows)
        EXPECT_FALSE (row->isVisible());

    // Giving the about record an address shows the link, with its text and address, right away on
    // the open page.
    sheet->setAbout ({ "Tavrinel", "1.5.0", { "Harmonic saturator" }, "Visit", "https://example.invalid/tavrinel", {} });
    EXPECT_TRUE (sheet->link.isVisible());
    EXPECT_EQ (sheet->link.getButtonText(), "Visit");
    EXPECT_EQ (sheet->link.getAddress(), "https://example.invalid/tavrinel");
    EXPECT_EQ (sheet->link.getBounds(), R (132, 162 + 24 + 140, 260, 28));

    // Going back hides the link and the back button and shows the close button again.
    sheet->showSettingsPage();
    EXPECT_FALSE (sheet->link.isVisible());
    EXPECT_FALSE (sheet->backButton.isVisible());
    EXPECT_TRUE (sheet->closeButton.isVisible());
}

TEST (SafeLaunch, TargetsStayOneArgumentAndOptionsAreRefused)
{
    // Spaces, quotes and shell characters stay inside the one target argument after "xdg-open".
    const juce::String hostile ("https://example.invalid/a b\"; touch /tmp/x; $(id) `id`");
    EXPECT_EQ (kesh::ui::openerArguments (hostile), (juce::StringArray { "xdg-open", hostile }));
    EXPECT_EQ (kesh::ui::openerArguments ("/home/user/My \"Presets\""), (juce::StringArray { "xdg-open", "/home/user/My \"Presets\"" }));
    // A target that starts with "--", or an empty one, gives no argument list at all.
    EXPECT_TRUE (kesh::ui::openerArguments ("--help").isEmpty());
    EXPECT_TRUE (kesh::ui::openerArguments ({}).isEmpty());
    // revealFile reports false for a path that does not exist.
    EXPECT_FALSE (kesh::ui::revealFile (juce::File ("/nonexistent-kesh-folder/file.txt")));
}
} // namespace
