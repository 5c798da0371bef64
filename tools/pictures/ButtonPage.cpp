/*
 * Fills a Gallery with LED buttons, A-B switches and preset fields shown in fixed states, each
 * added under a row caption and a state caption at a given width and height. Each helper builds
 * one widget, sets its state fields directly rather than through user input, and passes ownership
 * to gallery.add. addButtonPage is the entry point and adds the rows in the order LED buttons, A-B
 * switches, then preset fields.
 */
#include "GalleryPages.h"

#include "kesh/ui/ABSwitch.h"
#include "kesh/ui/LedButton.h"
#include "kesh/ui/PresetField.h"

namespace
{
// Brace-initialised by position, so the field order matters: { B::buttonOver, false, true, true }
// sets buttonState, on, enabled and arrowHover.
struct LedState
{
    juce::Button::ButtonState buttonState = juce::Button::buttonNormal;
    bool on = false;
    bool enabled = true;
    bool arrowHover = false;
    bool menuOpen = false;
    bool pressedOnArrow = false;
};

// Copies every state field onto the button before handing it to the gallery; 128 by 30 unless a
// size is given.
void addLed (Gallery& gallery, const juce::String& row, const juce::String& state, const juce::String& name, bool arrow, LedState s,
             int width = 128, int height = 30)
{
    auto b = std::make_unique<kesh::ui::LedButton> (name);
    b->hasMenuArrow = arrow;
    b->setState (s.buttonState);
    b->setToggleState (s.on, juce::dontSendNotification);
    b->setEnabled (s.enabled);
    b->arrowHover = s.arrowHover;
    b->menuOpen = s.menuOpen;
    b->pressedOnArrow = s.pressedOnArrow;
    gallery.add (row, state, std::move (b), width, height);
}

void addLedButtons (Gallery& gallery)
{
    using B = juce::Button;
    // Both rows get the same seven states; only the arrow row is captioned "Clip".
    for (bool arrow : { false, true })
    {
        const juce::String row = arrow ? "LED button arrow" : "LED button";
        const juce::String name = arrow ? "Clip" : "Gain match";
        addLed (gallery, row, "normal", name, arrow, {});
        addLed (gallery, row, "hover", name, arrow, { B::buttonOver });
        addLed (gallery, row, "pressed", name, arrow, { B::buttonDown });
        // Off and disabled; the fields after enabled keep their defaults.
        addLed (gallery, row, "disabled", name, arrow, { B::buttonNormal, false, false });
        addLed (gallery, row, "on", name, arrow, { B::buttonNormal, true });
        addLed (gallery, row, "on hover", name, arrow, { B::buttonOver, true });
        addLed (gallery, row, "on disabled", name, arrow, { B::buttonNormal, true, false });
    }
    addLed (gallery, "LED button arrow", "arrow hover", "Clip", true, { B::buttonOver, false, true, true });
    // A press begun on the arrow: buttonDown with pressedOnArrow, the sixth field, set.
    addLed (gallery, "LED button arrow", "arrow pressed", "Clip", true, { B::buttonDown, false, true, true, false, true });
    // The toggle is on and menuOpen set, while the button itself is in its normal state.
    addLed (gallery, "LED button arrow", "menu open", "Clip", true, { B::buttonNormal, true, true, false, true });

    // Sizes other than the editor's: short, small and cramped.
    addLed (gallery, "LED button sizes", "22 high", "Gain match", true, { B::buttonNormal, true }, 128, 22);
    addLed (gallery, "LED button sizes", "long caption", "Output ceiling", false, {});
    // Built without addLed, so these two show a new button's own default state.
    gallery.add ("LED button sizes", "64 wide", std::make_unique<kesh::ui::LedButton> ("Gain match"), 64, 30);
    gallery.add ("LED button sizes", "40 x 13", std::make_unique<kesh::ui::LedButton> ("On"), 40, 13);
}

void addABSwitches (Gallery& gallery)
{
    for (bool b : { false, true })
    {
        auto ab = std::make_unique<kesh::ui::ABSwitch>();
        ab->isB = b;
        gallery.add ("A-B switch", b ? "on B" : "on A", std::move (ab), 78, 30);
    }
    // Left at the switch's default side, unlike the two above, which set isB explicitly.
    auto narrow = std::make_unique<kesh::ui::ABSwitch>();
    gallery.add ("A-B switch", "narrow", std::move (narrow), 40, 22);
}

// The hover value is one of PresetField::Zone's values; fields are 342 by 30 unless a size is
// given.
void addPresetField (Gallery& gallery, const juce::String& state, const juce::String& name, bool modified, int hover,
                     int width = 342, int height = 30)
{
    auto f = std::make_unique<kesh::ui::PresetField>();
    f->displayName = name;
    f->modified = modified;
    f->hoverZone = hover;
    gallery.add ("Preset field", state, std::move (f), width, height);
}

void addPresetFields (Gallery& gallery)
{
    using Z = kesh::ui::PresetField::Zone;
    addPresetField (gallery, "normal", "Default", false, Z::none);
    addPresetField (gallery, "modified", "Warm Bus Glue", true, Z::none);
    // A name too long for the field, shown both modified and saved.
    addPresetField (gallery, "long name", "A very long preset name that cannot fit in the field at all", true, Z::none);
    addPresetField (gallery, "long name saved", "A very long preset name that cannot fit in the field at all", false, Z::none);
    // Letters the interface face lacks come from a system face.
    addPresetField (gallery, "other scripts", juce::String::fromUTF8 ("Cr\xc3\xa8me Br\xc3\xbbl\xc3\xa9" "e \xe6\x97\xa5\xe6\x9c\xac"), true,
                    Z::none);
    // Combines non-ASCII text with Latin words and a length the field cannot fit, so fallback
    // letters and shortening meet.
    addPresetField (gallery, "long other scripts",
                    juce::String::fromUTF8 ("\xe3\x83\x9e\xe3\x82\xb9\xe3\x82\xbf\xe3\x83\xaa\xe3\x83\xb3\xe3\x82\xb0 Mastering Chain "
                                            "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e Very Long Name"),
                    true, Z::none);
    addPresetField (gallery, "middle hover", "Default", false, Z::middle);
    addPresetField (gallery, "left hover", "Default", false, Z::left);
    addPresetField (gallery, "right hover", "Default", false, Z::right);
    // Cramped sizes, well below the 342 by 30 default.
    addPresetField (gallery, "13 high", "Default", false, Z::none, 200, 13);
    addPresetField (gallery, "50 wide", "Default", false, Z::none, 50, 30);
}
} // namespace

void addButtonPage (Gallery& gallery)
{
    addLedButtons (gallery);
    addABSwitches (gallery);
    addPresetFields (gallery);
}
