/*
 * Adds preset browser specimens in the states the editor's browser meets. browser fills a
 * PresetBrowser with file entries built from names, a current name and three actions with empty
 * callbacks. add sizes the browser and scrolls it so the current preset is centred, then hands it
 * to the gallery.
 */
#include "GalleryPages.h"

#include "kesh/ui/PresetBrowser.h"

namespace
{
using Browser = kesh::ui::PresetBrowser;

// The editor's browser: as wide as the preset field, as tall as its presets need, at most 512.
constexpr int width = 342;

std::unique_ptr<Browser> browser (const juce::StringArray& names, const juce::String& current)
{
    auto b = std::make_unique<Browser>();
    for (auto& name : names)
        b->items.add (juce::File ("/presets").getChildFile (name + ".keshpr"));
    b->currentName = current;
    for (auto title : { "Save preset...", "Open preset file...", "Show preset folder" })
        b->actions.add ({ title, {} });
    return b;
}

int heightFor (const Browser& b)
{
    // The height the browser wants for its rows and actions, capped at 512.
    return std::min (Browser::preferredHeight (b.items.size(), b.actions.size()), 512);
}

void add (Gallery& gallery, const juce::String& state, std::unique_ptr<Browser> b)
{
    const int h = heightFor (*b);
    // The offset is computed from the list's part of the capped height, so a current name deep in
    // a long list is brought to the centre.
    b->scrollOffset = Browser::scrollToCentre (b->items, b->currentName, Browser::listHeight (h, b->actions.size()));
    gallery.add ("Preset browser", state, std::move (b), width, h);
}

const juce::StringArray shortList { "Air Lift", "Bus Glue", "Crunchy Drums", "Default", "Tape Warmth" };
} // namespace

void addPresetBrowserPage (Gallery& gallery)
{
    add (gallery, "current preset", browser (shortList, "Crunchy Drums"));

    auto hovered = browser (shortList, "Crunchy Drums");
    // Index 1 is the second preset, Bus Glue.
    hovered->hoverIndex = 1;
    add (gallery, "hovered row", std::move (hovered));

    auto action = browser (shortList, "Default");
    // The five presets use indices 0 to 4, and 6 lies past them, where the caption places the
    // hovered action.
    action->hoverIndex = shortList.size() + 1;
    add (gallery, "hovered action", std::move (action));

    juce::StringArray many;
    for (auto name : { "Acoustic Guitar", "Ambient Pad", "Bass DI", "Bright Vocal", "Bus Glue", "Crunchy Drums",
                       "Default", "Dirty Keys", "Drum Room", "Electric Piano", "Gentle Master", "Hot Snare",
                       "Kick Punch", "Lo-Fi Radio", "Mix Bus Warmth", "Overhead Sheen", "Parallel Smash",
                       "Piano Body", "Sub Thicken", "Tape Warmth", "Very Long Preset Name That Never Fits Into One Row Of The Browser",
                       "Vocal Presence", "Wide Synth", "Zero Colour" })
        many.add (name);
    // 24 names. Hover 15 is Overhead Sheen, the row just after the current Mix Bus Warmth at 14.
    auto scrolled = browser (many, "Mix Bus Warmth");
    scrolled->hoverIndex = 15;
    add (gallery, "long list", std::move (scrolled));

    // No presets, and a current name that matches no row.
    add (gallery, "empty", browser ({}, "Init"));

    const juce::StringArray scripts { "Air Lift", juce::String::fromUTF8 ("Cr\xc3\xa8me Br\xc3\xbbl\xc3\xa9" "e \xe6\x97\xa5\xe6\x9c\xac"),
                                      juce::String::fromUTF8 ("\xd0\x93\xd0\xbb\xd1\x83\xd0\xb1\xd0\xb8\xd0\xbd\xd0\xb0 \xe2\x98\x85"),
                                      juce::String::fromUTF8 ("\xe3\x83\x9e\xe3\x82\xb9\xe3\x82\xbf\xe3\x83\xaa\xe3\x83\xb3\xe3\x82\xb0") };
    // The second name is current, so the current row is drawn with a name outside ASCII.
    add (gallery, "other scripts", browser (scripts, scripts[1]));
}
