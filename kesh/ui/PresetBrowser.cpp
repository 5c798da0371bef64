/*
 * Implements the preset drop-down. Static helpers turn a height, a scroll offset and the item and
 * action counts into the list height, row hits, scroll limits and the thumb, and the component's
 * members feed them its own size and fields. Rows share one index space: item i is i and action j
 * is itemCount + j, for hover, painting and picking alike. open() places the browser and a sibling
 * Shadow in the parent, centres the current preset and starts a MouseWatcher, which close() and
 * any hiding stop. Escape, a press outside the browser and its anchor, or focus leaving the window
 * after a short delay all end in close().
 */
#include "kesh/ui/PresetBrowser.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"

#include <cmath>

namespace kesh::ui
{
namespace
{
// The scrolled list starts right under the header, so list y 0 is component y 30.
constexpr int listTop = PresetBrowser::headerHeight;
constexpr int rowH = PresetBrowser::rowHeight;
constexpr int separatorGap = 8;  // from the list's bottom to the first action row
constexpr int separatorLine = 3; // the rule's offset inside that gap
constexpr int bottomMargin = 8;  // below the last action row
constexpr int thumbInset = 4;    // the scroll track's inset at the list's top and bottom
// 30 + 8 + 8 = 46 pixels: the header, the gap holding the separator, and the margin under the
// actions.
constexpr int chrome = listTop + separatorGap + bottomMargin; // the height that is neither list nor actions
constexpr int minimumListHeight = 29;

int listContentHeight (int itemCount) noexcept
{
    return rowH * itemCount;
}

juce::Font rowFont (const juce::String& text, bool isCurrent)
{
    return fontFor (font (13.5f, isCurrent), text);
}

// Row text starts at x 32 and stops 6 pixels short of the right edge, where scrollThumb puts the
// thumb at width - 6.
int rowTextWidth (int width) noexcept
{
    return std::max (width - 38, 0);
}
} // namespace

// Watches every press in the application while the browser is open. A listener of its own, not the browser:
// JUCE also hands global listeners the browser's own events, and a release on a row whose callback reopens the
// browser would otherwise reach the reopened browser a second time and pick twice.
class PresetBrowser::MouseWatcher : public juce::MouseListener
{
public:
    // Registration lives exactly as long as the watcher, so creating or resetting the unique_ptr
    // is what starts or stops the watching.
    explicit MouseWatcher (PresetBrowser& b) : browser (b) { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~MouseWatcher() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

    void mouseDown (const juce::MouseEvent& e) override { browser.handleGlobalPress (e); }

private:
    PresetBrowser& browser;
};

// A sibling of the browser, bigger by reach on every side, that ignores clicks so presses in the
// shadow reach whatever lies under it.
class PresetBrowser::Shadow : public juce::Component
{
public:
    static constexpr int reach = 24; // the shadow's radius and offset

    Shadow()
    {
        setInterceptsMouseClicks (false, false);
    }

    void placeFor (juce::Rectangle<int> list)
    {
        setBounds (list.expanded (reach));
    }

    void paint (juce::Graphics& g) override
    {
        // Reducing the bounds by reach gives back the browser's own rectangle, so the shadow is
        // cast by exactly that area.
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x99), 18, { 0, 6 })
            .drawForRectangle (g, getLocalBounds().reduced (reach));
    }
};

PresetBrowser::PresetBrowser() : shadow (std::make_unique<Shadow>())
{
    setWantsKeyboardFocus (true);
}

PresetBrowser::~PresetBrowser()
{
    // Removes the global listener before the members go, so no press is sent to a half-destroyed
    // browser.
    stopWatchingMouse();
}

// For 300 pixels and 2 actions: 300 - 56 - 46 = 198. Below 29 pixels the list falls back to one
// row (28) so that an empty state still shows.
int PresetBrowser::listHeight (int height, int actionCount) noexcept
{
    const int l = height - rowH * actionCount - chrome;
    return l >= minimumListHeight ? l : rowH;
}

int PresetBrowser::preferredHeight (int itemCount, int actionCount) noexcept
{
    // An empty list still gets one row. For 5 items and 2 actions: 7 × 28 + 46 = 242, and
    // listHeight (242, 2) gives back 140 = 5 rows.
    return (std::max (itemCount, 1) + actionCount) * rowH + chrome;
}

int PresetBrowser::rowAt (int y, int l, int offset, int itemCount, int actionCount) noexcept
{
    // The list area runs from y 30 to l + 29. With l 140 and offset 0, y 100 is item (100 - 30) /
    // 28 = 2; a row index past the last item, in the blank below a short list, hits nothing.
    if (y >= listTop && y <= l + listTop - 1)
    {
        const int index = (y + offset - listTop) / rowH;
        return index < itemCount ? index : -1;
    }

    // Actions sit after the list and the separator gap: with l 140 they start at y 178, so y 190
    // is action 0, returned as itemCount + 0.
    const int actionsTop = l + listTop + separatorGap;
    if (y >= actionsTop && y < actionsTop + rowH * actionCount)
        return itemCount + (y - actionsTop) / rowH;

    return -1;
}

int PresetBrowser::clampScroll (int offset, int itemCount, int l) noexcept
{
    // With 10 items (280 pixels) in a 140 list the offset stays within 0..140; when the items fit,
    // the upper limit drops to 0.
    return juce::jlimit (0, std::max (listContentHeight (itemCount) - l, 0), offset);
}

int PresetBrowser::scrollAfterWheel (int offset, float deltaY, int itemCount, int l) noexcept
{
    // Each unit of deltaY scrolls 200 pixels, so deltaY 0.1 takes the offset 20 pixels towards the
    // top.
    return clampScroll (offset - juce::roundToInt (deltaY * 200.0f), itemCount, l);
}

int PresetBrowser::scrollToCentre (const juce::Array<juce::File>& files, const juce::String& name, int l) noexcept
{
    int offset = 0;
    // Later matches overwrite earlier ones, so the last file with the name wins. Item 6 in a 140
    // list: 168 - 70 + 14 = 112, which puts the row at 56..84, around the list's middle at 70.
    for (int i = 0; i < files.size(); ++i)
        if (files.getReference (i).getFileNameWithoutExtension() == name)
            offset = clampScroll (rowH * i - l / 2 + rowH / 2, files.size(), l);
    return offset;
}

bool PresetBrowser::pressCloses (juce::Point<float> position, juce::Rectangle<int> browserBounds, juce::Rectangle<int> anchor) noexcept
{
    return ! browserBounds.toFloat().contains (position) && ! anchor.toFloat().contains (position);
}

bool PresetBrowser::keepsOpenWithFocusOn (const juce::Component& browser, const juce::Component* focused) noexcept
{
    if (focused == nullptr)
        return false;
    if (focused == &browser || browser.isParentOf (focused))
        return true;

    // Focus on the window's top-level component itself counts as leaving, like focus in another
    // window.
    const auto* top = browser.getTopLevelComponent();
    return focused != top && top->isParentOf (focused);
}

juce::Rectangle<float> PresetBrowser::scrollThumb (int width, int l, int itemCount, int offset) noexcept
{
    // 10 items in a 140 list: track 132, thumb 140 × 132 / 280 = 66 (never below 18). At offset
    // 140 the thumb's top is 34 + 66 = 100 and its bottom 166, four pixels above the list's end.
    const int content = listContentHeight (itemCount);
    if (content <= l)
        return {};

    const float track = (float) (l - 2 * thumbInset);
    const float thumbHeight = std::max ((float) l * track / (float) content, 18.0f);
    const float y = (float) (listTop + thumbInset) + (track - thumbHeight) * (float) offset / (float) (content - l);
    return { (float) width - 6.0f, y, 2.5f, thumbHeight };
}

juce::String PresetBrowser::tooltipForRow (const juce::String& text, bool isCurrent, int width)
{
    // Measured with the same font and width as drawRow, so the tooltip appears exactly when the
    // drawn text is shortened.
    return rowFont (text, isCurrent).getStringWidthFloat (text) > (float) rowTextWidth (width) ? text : juce::String();
}

juce::String PresetBrowser::getTooltip()
{
    // Action rows and the no-hover state (-1) fall outside this range, so they get no tooltip.
    if (! juce::isPositiveAndBelow (hoverIndex, items.size()))
        return {};
    const auto name = items.getReference (hoverIndex).getFileNameWithoutExtension();
    return tooltipForRow (name, name == currentName, getWidth());
}

void PresetBrowser::open (juce::Component& parent, juce::Rectangle<int> bounds, juce::Rectangle<int> anchor)
{
    // Clears what the last opening left, before the new bounds are used.
    hoverIndex = -1;
    scrollOffset = 0;

    setBounds (bounds);
    shadow->placeFor (bounds);
    // The shadow is added first; toBehind below then keeps it under the browser even when both are
    // already children.
    parent.addChildComponent (*shadow);
    setVisible (true);
    parent.addChildComponent (this);
    anchorBounds = anchor;

    // Runs after setBounds because currentListHeight reads the new height.
    scrollOffset = scrollToCentre (items, currentName, currentListHeight());

    toFront (true);
    shadow->toBehind (this);
    // Only a showing component can take the keyboard focus, which Escape and focusLost depend on.
    if (isShowing())
        grabKeyboardFocus();
    startWatchingMouse();
    repaint();
}

void PresetBrowser::close()
{
    // Stops the watcher first, so no global press reaches a browser that is going away.
    stopWatchingMouse();
    setVisible (false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    if (auto* parent = shadow->getParentComponent())
        parent->removeChildComponent (shadow.get());
}

bool PresetBrowser::isWatchingMouse() const noexcept
{
    return mouseWatcher != nullptr;
}

void PresetBrowser::startWatchingMouse()
{
    // Repeated opens keep the existing watcher rather than registering a second one.
    if (mouseWatcher == nullptr)
        mouseWatcher = std::make_unique<MouseWatcher> (*this);
}

void PresetBrowser::stopWatchingMouse()
{
    mouseWatcher.reset();
}

void PresetBrowser::visibilityChanged()
{
    // However the owner hides it, a hidden browser watches nothing and casts no shadow.
    if (! isVisible())
        stopWatchingMouse();
    // The shadow follows the browser's visibility, for hiding done by close() or by the owner.
    shadow->setVisible (isVisible());
}

int PresetBrowser::currentListHeight() const noexcept
{
    return listHeight (getHeight(), actions.size());
}

int PresetBrowser::rowAtY (int y) const noexcept
{
    return rowAt (y, currentListHeight(), scrollOffset, items.size(), actions.size());
}

void PresetBrowser::setHoverIndex (int index)
{
    if (hoverIndex != index)
    {
        hoverIndex = index;
        repaint();
    }
}

void PresetBrowser::mouseMove (const juce::MouseEvent& e)
{
    setHoverIndex (rowAtY (e.y));
}

void PresetBrowser::mouseDrag (const juce::MouseEvent& e)
{
    // Press, drag and release picks like a pop-up menu: show the row the release would pick.
    setHoverIndex (getLocalBounds().contains (e.getPosition()) ? rowAtY (e.y) : -1);
}

void PresetBrowser::mouseExit (const juce::MouseEvent&)
{
    // Clears unconditionally, so no row stays lit once the pointer has left.
    hoverIndex = -1;
    repaint();
}

void PresetBrowser::mouseUp (const juce::MouseEvent& e)
{
    // A press dragged off the browser and released beside it picks nothing.
    if (! getLocalBounds().contains (e.getPosition()))
        return;

    // The header, the separator gap, the margin and the blank under a short list pick nothing and
    // leave the browser open.
    const int row = rowAtY (e.y);
    if (row < 0)
        return;

    // Work on copies after closing: the callback may refill or reopen the browser.
    const auto pickedItems = items;
    const auto pickedActions = actions;
    const auto pick = onPick;
    close();

    // Indices below the item count are presets; the rest map back to action row - itemCount.
    if (row < pickedItems.size())
    {
        if (pick)
            pick (pickedItems.getReference (row));
    }
    else if (auto& callback = pickedActions.getReference (row - pickedItems.size()).callback)
    {
        callback();
    }
}

void PresetBrowser::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    scrollOffset = scrollAfterWheel (scrollOffset, wheel.deltaY, items.size(), currentListHeight());
    // The list moved under the pointer: highlight the row now beneath it.
    hoverIndex = rowAtY (e.y);
    repaint();
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key)
{
    // Escape with a modifier, and every other key, returns false so the key passes on.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        close();
        return true;
    }
    return false;
}

void PresetBrowser::handleGlobalPress (const juce::MouseEvent& e)
{
    auto* parent = getParentComponent();
    // The browser's own presses are left to mouseUp; a hidden or parentless browser has no bounds
    // to compare against.
    if (e.eventComponent == this || ! isVisible() || parent == nullptr)
        return;

    // Converted into the parent's coordinates, which getBounds and anchorBounds both use.
    const auto position = parent->getLocalPoint (e.eventComponent, e.position);
    if (! pressCloses (position, getBounds(), anchorBounds))
        return;

    // Posted, so that the press reaches its own target first.
    juce::Component::SafePointer<PresetBrowser> safeThis (this);
    juce::MessageManager::callAsync ([safeThis]
    {
        if (safeThis != nullptr && safeThis->isVisible())
            safeThis->close();
    });
}

void PresetBrowser::focusLost (FocusChangeType)
{
    juce::Component::SafePointer<PresetBrowser> safeThis (this);
    // Waits focusLossDelayMs (120 ms) and then looks at where focus landed, so a focus move that
    // settles inside the window does not close the list.
    juce::Timer::callAfterDelay (focusLossDelayMs, [safeThis]
    {
        if (safeThis != nullptr && safeThis->isVisible()
            && ! keepsOpenWithFocusOn (*safeThis, juce::Component::getCurrentlyFocusedComponent()))
            safeThis->close();
    });
}

void PresetBrowser::drawRow (juce::Graphics& g, int rowIndex, int y, const juce::String& text, bool isCurrent, bool muted)
{
    const int w = getWidth();
    // Hover shares the row index space, so a hovered action is lit with the same inset rounded
    // fill as an item.
    if (rowIndex == hoverIndex)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
        g.fillRoundedRectangle (juce::Rectangle<int> (6, y, w - 12, rowH).toFloat(), 4.0f);
    }

    if (isCurrent)
        drawLed (g, { 18.0f, (float) y + 14.0f }, 3.2f, true, true);

    g.setFont (rowFont (text, isCurrent));
    g.setColour (muted ? colours::textMuted : colours::text);
    drawText (g, text, juce::Rectangle<int> (32, y, rowTextWidth (w), rowH).toFloat(), juce::Justification::centredLeft, true);
}

void PresetBrowser::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int l = currentListHeight();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (juce::Colour (0xff16171b));
    g.fillRoundedRectangle (bounds, 7.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    g.drawRoundedRectangle (outlineRect (bounds), 7.0f, 1.0f);

    drawLabel (g, "Presets", { 16.0f, 8.0f, (float) (w - 32), 18.0f }, juce::Justification::centredLeft, 10.0f, colours::textDim, true);

    {
        juce::Graphics::ScopedSaveState saved (g);
        // Rows partly scrolled past either end are cut at the list's edges instead of drawing over
        // the header or the separator.
        g.reduceClipRegion (0, listTop, w, l);
        if (items.isEmpty())
        {
            g.setFont (font (13.0f, false));
            g.setColour (colours::textDim);
            drawText (g, "No presets saved yet", juce::Rectangle<int> (16, listTop, w - 32, rowH).toFloat(), juce::Justification::centredLeft, true);
        }
        else
        {
            for (int i = 0; i < items.size(); ++i)
            {
                const int y = listTop + rowH * i - scrollOffset;
                // Rows wholly outside the visible list are skipped; the clip trims the partly
                // visible ones.
                if (y + rowH <= listTop || y >= listTop + l)
                    continue;
                const auto name = items.getReference (i).getFileNameWithoutExtension();
                drawRow (g, i, y, name, name == currentName, false);
            }
        }
    }

    if (const auto thumb = scrollThumb (w, l, items.size(), scrollOffset); ! thumb.isEmpty())
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
        g.fillRoundedRectangle (thumb, 1.25f);
    }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
    // The separator line sits 3 pixels into the 8-pixel gap between the list and the actions.
    g.fillRect (12, l + listTop + separatorLine, w - 24, 1);

    for (int j = 0; j < actions.size(); ++j)
        drawRow (g, items.size() + j, l + listTop + separatorGap + rowH * j, actions.getReference (j).title, false, true);
}
} // namespace kesh::ui
