#include "kesh/ScratchFolder.h"
#include "kesh/ui/ABSwitch.h"
#include "kesh/ui/LedButton.h"
#include "kesh/ui/PresetField.h"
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
    juce::Image image (juce::Image::ARGB, std::max (w, 1), std::max (h, 1), true);
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
    }
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;
    return false;
}

// Every widget in its odd states and at degenerate sizes: drawing never fails, and a normal size shows something.
TEST (WidgetPainting, AllStatesAndDegenerateSizes)
{
    const std::pair<int, int> oddSizes[] = { { 0, 0 }, { 1, 1 }, { 3, 40 }, { 200, 2 } };

    kesh::ui::LedButton led ("Clip");
    for (bool arrow : { false, true })
        for (bool menu : { false, true })
        {
            led.hasMenuArrow = arrow;
            led.menuOpen = menu;
            led.arrowHover = ! menu;
            led.setToggleState (menu, juce::dontSendNotification);
            led.setEnabled (! arrow);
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
    kesh::ui::Segmented empty ({});
    kesh::ui::Toast toast;
    toast.message = "Saved";

    for (juce::Component* c : { (juce::Component*) &ab, (juce::Component*) &field, (juce::Component*) &segmented,
                                (juce::Component*) &empty, (juce::Component*) &toast })
    {
        EXPECT_TRUE (paintsSomething (*c, 300, 30));
        for (auto [w, h] : oddSizes)
            paintsSomething (*c, w, h);
    }
}

TEST (WidgetPainting, SettingsSheetOnBothPagesAtAnySize)
{
    ScratchFolder scratch;
    kesh::AppSettings settings (scratch.file ("Tavrinel.settings"));
    settings.props.setValue ("lock.Oversampling", true);
    kesh::ui::SettingsSheet sheet (settings);
    sheet.addStepper ("Size", {}, [] { return juce::String ("100%"); }, [] (int) {}, {});
    sheet.addSegmented ("Oversampling", "Oversampling", { "Off", "2x" }, [] { return 1; }, [] (int) {}, {}, 230);
    sheet.addToggle ("Tooltips", "Tips", [] { return true; }, [] (bool) {}, {});
    sheet.setAbout ({ "Tavrinel", "1.5.0", { "One", "Two" }, "Link", "https://example.invalid/", { "Small print" } });
    sheet.rows[2]->lockHover = true;

    for (bool about : { false, true })
    {
        if (about)
            sheet.showAboutPage();
        EXPECT_TRUE (paintsSomething (sheet, 712, 560));
        for (auto [w, h] : { std::pair { 0, 0 }, { 20, 20 }, { 712, 60 }, { 100, 560 } })
            paintsSomething (sheet, w, h);
    }
}
} // namespace
