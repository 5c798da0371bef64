/*
 * Smoke-tests painting of the kesh UI widgets and the settings sheet. Each widget is painted into
 * an offscreen image, in unusual states and at degenerate sizes. Output is checked only at a
 * normal size, and only for some visible pixel; the degenerate sizes must merely paint without
 * failing. The last test paints text-bearing widgets, tooltips and menu items on the chassis
 * colour. It then compares how many i and j dots stand clear of their stems with how many such
 * letters the text holds, using the text-pixel helpers.
 */
#include "support/TextPixels.h"

#include "kesh/ScratchFolder.h"
#include "kesh/ui/ABSwitch.h"
#include "kesh/ui/Colours.h"
#include "kesh/ui/Fonts.h"
#include "kesh/ui/LedButton.h"
#include "kesh/ui/LookAndFeel.h"
#include "kesh/ui/PresetField.h"
#include "kesh/ui/SafeHyperlink.h"
#include "kesh/ui/Segmented.h"
#include "kesh/ui/SettingsSheet.h"
#include "kesh/ui/SettingsSheetRow.h"
#include "kesh/ui/Toast.h"

#include <gtest/gtest.h>

namespace
{
// Paints a component with its children at a size; true when anything visible was drawn.
bool paintsSomething (juce::Component& c, int w, int h)
{
    c.setSize (w, h);
    c.setVisible (true);
    // The image is at least 1×1, because a zero-sized image cannot be drawn into, while the
    // component itself keeps the zero size.
    juce::Image image (juce::Image::ARGB, std::max (w, 1), std::max (h, 1), true);
    {
        juce::Graphics g (image);
        // This paints the component and all its children; true makes it ignore the component's own
        // alpha level.
        c.paintEntireComponent (g, true);
    }
    // The scan stops at the first pixel with any alpha.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;
    return false;
}

// Every widget in its odd states and at degenerate sizes: drawing never fails, and a normal size shows something.
TEST (WidgetPainting, AllStatesAndDegenerateSizes)
{
    // The sizes are empty, a single pixel, very narrow, and very short.
    const std::pair<int, int> oddSizes[] = { { 0, 0 }, { 1, 1 }, { 3, 40 }, { 200, 2 } };

    kesh::ui::LedButton led ("Clip");
    // Four combinations are painted. The button is disabled whenever it has an arrow, is toggled
    // on when its menu is open, and hovers its arrow only when the menu is closed.
    for (bool arrow : { false, true })
        for (bool menu : { false, true })
        {
            led.hasMenuArrow = arrow;
            led.menuOpen = menu;
            led.arrowHover = ! menu;
            led.setToggleState (menu, juce::dontSendNotification);
            led.setEnabled (! arrow);
            // Only the 128×30 paint is checked; the odd sizes just have to get through paint.
            EXPECT_TRUE (paintsSomething (led, 128, 30));
            for (auto [w, h] : oddSizes)
                paintsSomething (led, w, h);
        }

    kesh::ui::ABSwitch ab;
    kesh::ui::PresetField field;
    field.modified = true;
    field.hoverZone = kesh::ui::PresetField::middle;
    kesh::ui::Segmented segmented ({ "Off", "2x", "4x" });
    segmented.selectedSegment = 7; // out of range: nothing selected, nothing fails
    segmented.hoverSegment = 1;
    // A segmented control with no labels at all.
    kesh::ui::Segmented empty ({});
    kesh::ui::Toast toast;
    toast.message = "Saved";

    for (juce::Component* c : { (juce::Component*) &ab, (juce::Component*) &field, (juce::Component*) &segmented,
                                (juce::Component*) &empty, (juce::Component*) &toast })
    {
        // Each component must show something at 300×30, then survive the odd sizes.
        EXPECT_TRUE (paintsSomething (*c, 300, 30));
        for (auto [w, h] : oddSizes)
            paintsSomething (*c, w, h);
    }
}

TEST (WidgetPainting, SettingsSheetOnBothPagesAtAnySize)
{
    ScratchFolder scratch;
    kesh::AppSettings settings (scratch.file ("Tavrinel.settings"));
    // The lock flag for the Oversampling setting is stored before the sheet is built, so the sheet
    // has it from construction.
    settings.props.setValue ("lock.Oversampling", true);
    kesh::ui::SettingsSheet sheet (settings);
    sheet.addStepper ("Size", {}, [] { return juce::String ("100%"); }, [] (int) {}, {});
    sheet.addSegmented ("Oversampling", "Oversampling", { "Off", "2x" }, [] { return 1; }, [] (int) {}, {}, 230);
    sheet.addToggle ("Tooltips", "Tips", [] { return true; }, [] (bool) {}, {});
    sheet.setAbout ({ "Tavrinel", "1.5.0", { "One", "Two" }, "Link", "https://example.invalid/", { "Small print" } });
    // The third row is put in its lock-hover state so that state is painted too.
    sheet.rows[2]->lockHover = true;

    // The first pass paints the default page. The second switches to the about page, which stays
    // shown for the remaining sizes.
    for (bool about : { false, true })
    {
        if (about)
            sheet.showAboutPage();
        EXPECT_TRUE (paintsSomething (sheet, 712, 560));
        // The sizes are empty, tiny, full width but short, and narrow but full height.
        for (auto [w, h] : { std::pair { 0, 0 }, { 20, 20 }, { 712, 60 }, { 100, 560 } })
            paintsSomething (sheet, w, h);
    }
}
// A component that paints with a function, for the look and feel's own parts.
class Painter : public juce::Component
{
public:
    // The function is stored and called on every paint; anything it captures must outlive the
    // component.
    explicit Painter (std::function<void (juce::Graphics&)> painter) : paintFn (std::move (painter)) {}
    void paint (juce::Graphics& g) override { paintFn (g); }

private:
    std::function<void (juce::Graphics&)> paintFn;
};

TEST (WidgetPainting, SmallTextKeepsTheDotOfEveryIApartAtFullSize)
{
    // Each widget's text at 100 % on the chassis: every i and j reads as a dot a clear row above its stem.
    kesh::ui::LookAndFeel lookAndFeel;
    // One widget to check: the text it should show, the widget, and the size to paint it at.
    struct Case
    {
        juce::String text;
        std::unique_ptr<juce::Component> widget;
        int width, height;
    };
    std::vector<Case> cases;

    auto field = std::make_unique<kesh::ui::PresetField>();
    field->displayName = "Air and Width";
    field->modified = true;
    // The expected text carries the " *" the field shows when modified.
    cases.push_back ({ "Air and Width *", std::move (field), 240, 30 });

    auto toast = std::make_unique<kesh::ui::Toast>();
    toast->message = "This preset couldn't be read";
    cases.push_back ({ toast->message, std::move (toast), 320, 60 });

    auto characters = std::make_unique<kesh::ui::Segmented> (juce::StringArray { "Digital", "Transformer", "Diode" });
    // A value of −1 leaves every segment unselected, so no label is drawn in its selected style.
    characters->selectedSegment = -1;
    cases.push_back ({ "Digital Transformer Diode", std::move (characters), 280, 28 });

    auto toggle = std::make_unique<juce::ToggleButton> ("Show tooltips");
    cases.push_back ({ toggle->getButtonText(), std::move (toggle), 160, 28 });

    auto button = std::make_unique<juce::TextButton> ("Initialise");
    cases.push_back ({ button->getButtonText(), std::move (button), 120, 28 });

    auto link = std::make_unique<kesh::ui::SafeHyperlink>();
    link->setButtonText ("tavrinel.example");
    link->setFont (kesh::ui::font (14.0f, true), juce::Justification::centredLeft);
    cases.push_back ({ link->getButtonText(), std::move (link), 200, 28 });

    const juce::String tip ("Maximum true peak since reset (dBTP) and realtime RMS (dBFS). Click to reset.");
    // Bounds are computed as if inside an 800×600 area. Their width and height size both the
    // painter and the image, so the tooltip is drawn at its natural size.
    const auto tipBounds = lookAndFeel.getTooltipBounds (tip, {}, { 800, 600 });
    // The lambda captures the look and feel and the tip string by reference; both outlive the
    // cases vector.
    cases.push_back ({ tip, std::make_unique<Painter> ([&] (juce::Graphics& g)
                      { lookAndFeel.drawTooltip (g, tip, tipBounds.getWidth(), tipBounds.getHeight()); }),
                       tipBounds.getWidth(), tipBounds.getHeight() });

    const juce::String item ("Reveal in folder view");
    cases.push_back ({ item, std::make_unique<Painter> ([&] (juce::Graphics& g)
                      { lookAndFeel.drawPopupMenuItem (g, { 0, 0, 260, 28 }, false, true, false, false, false, item, "Ctrl+I", nullptr, nullptr); }),
                       260, 28 });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        c.widget->setLookAndFeel (&lookAndFeel);
        c.widget->setSize (c.width, c.height);
        c.widget->setVisible (true);
        // An RGB image has no alpha, so the chassis fill gives the background that the text is
        // read against.
        juce::Image picture (juce::Image::RGB, c.width, c.height, true);
        {
            juce::Graphics g (picture);
            g.fillAll (kesh::ui::colours::chassisBottom);
            c.widget->paintEntireComponent (g, true);
        }
        // The count of letters whose dot is found a clear row above its stem must equal the number
        // of dotted letters in the expected text.
        EXPECT_EQ (test::lettersWithADotApart (test::inkOf (picture, picture.getBounds())), test::dottedLettersIn (c.text));
        // The widget is detached from the local look and feel before the next case, so it no
        // longer refers to it.
        c.widget->setLookAndFeel (nullptr);
    }
}
} // namespace
