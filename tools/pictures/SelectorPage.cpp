/*
 * Adds the segmented-control and toast specimens. Each Segmented gets its items, its selected
 * segment and its hover segment set directly; -1 means no hover, as the paired captions show. Each
 * toast is shown before it is added.
 */
#include "GalleryPages.h"

#include "kesh/ui/Segmented.h"
#include "kesh/ui/Toast.h"

namespace
{
void addSegmented (Gallery& gallery, const juce::String& state, juce::StringArray items, int selected, int hover, int width)
{
    auto s = std::make_unique<kesh::ui::Segmented> (std::move (items));
    s->selectedSegment = selected;
    s->hoverSegment = hover;
    gallery.add ("Segmented", state, std::move (s), width, 28);
}

void addSegmentedControls (Gallery& gallery)
{
    const juce::StringArray characters { "Digital", "Transformer", "Diode" };
    const juce::StringArray factors { "Off", "2x", "4x", "8x", "16x" };
    addSegmented (gallery, "3 items", characters, 0, -1, 270);
    addSegmented (gallery, "3 items hover", characters, 0, 2, 270);
    addSegmented (gallery, "hover on selected", characters, 1, 1, 270);
    addSegmented (gallery, "5 items", factors, 3, -1, 230);
    addSegmented (gallery, "5 items hover", factors, 3, 0, 230);
    // Three items squeezed into 150 pixels.
    addSegmented (gallery, "cramped", characters, 1, -1, 150);

    // The hover segment is left at its default.
    auto tall = std::make_unique<kesh::ui::Segmented> (factors);
    tall->selectedSegment = 4;
    gallery.add ("Segmented", "20 high", std::move (tall), 180, 20);
}

void addToasts (Gallery& gallery)
{
    auto toast = std::make_unique<kesh::ui::Toast>();
    // The 60-second duration keeps the toast showing when the snapshot is taken.
    toast->show ("Preset saved", 60000);
    gallery.add ("Toast", "message", std::move (toast), 300, 60);

    auto long_ = std::make_unique<kesh::ui::Toast>();
    long_->show ("Could not read the preset file: it is damaged or from a newer version", 60000);
    gallery.add ("Toast", "longer than its area", std::move (long_), 300, 60);
}
} // namespace

void addSelectorPage (Gallery& gallery)
{
    addSegmentedControls (gallery);
    addToasts (gallery);
}
