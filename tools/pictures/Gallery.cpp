/*
 * Lays out gallery specimens on boards and writes each board as PNG files. Gallery::add sizes each
 * specimen and stores it in entries. write groups the entries by widget name in the order the
 * names first appear, lends each group's components to a temporary Board as children, and
 * snapshots the board at every requested scale. The board's destructor removes the children again,
 * so the gallery stays their owner. scaleMark and writePng build and write the file names for
 * these pictures and for the editor pictures.
 */
#include "Gallery.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"

namespace
{
// Layout sizes in pixels: the outer margin, the space between specimens, the caption strip under
// each specimen and the title strip above the row.
constexpr int margin = 24;
constexpr int gap = 28;
constexpr int captionHeight = 22;
constexpr int titleHeight = 34;

// One widget's row: its specimens side by side with their state under each.
class Board : public juce::Component
{
public:
    Board (const juce::String& widgetName, std::vector<std::pair<juce::String, juce::Component*>> specimens)
        : title (widgetName), cells (std::move (specimens))
    {
        // Each cell takes at least 90 pixels plus the gap. Two 96-wide knobs give x = 24, 148,
        // 272, so the board is 272 - 28 + 24 = 268 wide and, with h = 106, 24 + 34 + 106 + 22 + 24
        // = 210 high.
        int x = margin, h = 0;
        for (auto& [state, component] : cells)
        {
            // Showing a button resets its hover or pressed state to the real mouse's; keep the one the specimen set.
            auto* button = dynamic_cast<juce::Button*> (component);
            const auto buttonState = button != nullptr ? button->getState() : juce::Button::buttonNormal;
            addAndMakeVisible (component);
            if (button != nullptr)
                button->setState (buttonState);
            component->setTopLeftPosition (x, margin + titleHeight);
            x += std::max (component->getWidth(), 90) + gap;
            h = std::max (h, component->getHeight());
        }
        setSize (x - gap + margin, margin + titleHeight + h + captionHeight + margin);
    }

    // Detaches the borrowed specimens without deleting them, because Gallery's entries own them.
    ~Board() override
    {
        for (auto& cell : cells)
            removeChildComponent (cell.second);
    }

    void paint (juce::Graphics& g) override
    {
        kesh::ui::drawChassis (g, getLocalBounds().toFloat());
        kesh::ui::drawLabel (g, title, { (float) margin, (float) margin, (float) getWidth(), 20.0f }, juce::Justification::centredLeft,
                             11.0f, kesh::ui::colours::label, true);
        for (auto& [state, component] : cells)
        {
            const auto r = component->getBounds();
            // The caption reaches 10 pixels past each side of the cell's 90-pixel minimum width
            // and starts 6 pixels below the specimen.
            kesh::ui::drawLabel (g, state, juce::Rectangle<int> (r.getX() - 10, r.getBottom() + 6, std::max (r.getWidth(), 90) + 20, 14).toFloat(),
                                 juce::Justification::centredTop, 9.5f, kesh::ui::colours::textDim, true);
        }
    }

private:
    juce::String title;
    std::vector<std::pair<juce::String, juce::Component*>> cells;
};
} // namespace

Gallery::PaintBox::PaintBox (std::function<void (juce::Graphics&, juce::Component&)> painter) : paintFn (std::move (painter)) {}

void Gallery::PaintBox::paint (juce::Graphics& g)
{
    paintFn (g, *this);
}

juce::Component& Gallery::add (const juce::String& widget, const juce::String& state, std::unique_ptr<juce::Component> specimen,
                               int width, int height)
{
    // Sized here, before any board lays it out. The returned reference stays valid while the
    // gallery lives, because the vector moves only the pointer.
    specimen->setSize (width, height);
    auto& ref = *specimen;
    entries.push_back ({ widget, state, std::move (specimen), width, height });
    return ref;
}

juce::Array<juce::File> Gallery::write (const juce::File& folder, const juce::String& prefix, juce::LookAndFeel& lookAndFeel,
                                        std::initializer_list<float> scales) const
{
    juce::Array<juce::File> written;
    juce::StringArray widgets;
    // Entries that share a name form one board even when they were added apart, and boards come
    // out in first-seen order.
    for (auto& e : entries)
        widgets.addIfNotAlreadyThere (e.widget);

    for (auto& widget : widgets)
    {
        std::vector<std::pair<juce::String, juce::Component*>> cells;
        for (auto& e : entries)
            if (e.widget == widget)
                cells.emplace_back (e.state, e.component.get());

        Board board (widget, cells);
        // Children without a look and feel of their own inherit this one; it is cleared before the
        // board goes out of scope.
        board.setLookAndFeel (&lookAndFeel);
        for (float scale : scales)
        {
            const auto image = board.createComponentSnapshot (board.getLocalBounds(), true, scale);
            const auto file = folder.getChildFile (prefix + widget.toLowerCase().replaceCharacter (' ', '-') + "@" + scaleMark (scale) + ".png");
            if (writePng (image, file))
                written.add (file);
        }
        board.setLookAndFeel (nullptr);
    }
    return written;
}

juce::String scaleMark (float scale)
{
    // Formats with two decimals, then strips trailing zeros and then a bare point: 1.0 becomes
    // 1.00, then 1., then 1x; 1.5 becomes 1.5x; 1.25 stays 1.25x.
    return juce::String (scale, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + "x";
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // Deleted first because FileOutputStream appends to an existing file, which would otherwise
    // keep the old bytes in front of the new image.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
