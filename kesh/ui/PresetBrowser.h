#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kesh::ui
{
// The drop-down list under the preset field: a header, the preset files with the current one marked, and a few
// action rows. It acts like a pop-up menu inside the window: a click on a row picks it and closes the list;
// Escape, a press anywhere else or focus leaving the window closes it without a pick. It holds only what its
// owner gave it and knows nothing of presets.
class PresetBrowser : public juce::Component, public juce::TooltipClient
{
public:
    struct Action
    {
        juce::String title;
        std::function<void()> callback;
    };

    static constexpr int headerHeight = 30;
    static constexpr int rowHeight = 28;
    static constexpr int focusLossDelayMs = 120;

    PresetBrowser();
    ~PresetBrowser() override;

    // Shows the browser in `parent` at `bounds`, with the current preset scrolled to the middle of the list.
    // `anchor` (parent coordinates) is the control that opened it: presses there are left to that control.
    void open (juce::Component& parent, juce::Rectangle<int> bounds, juce::Rectangle<int> anchor);

    // Stops watching the application's mouse, hides the browser and takes it out of its parent.
    void close();

    // Paints one row, list or action, at y.
    void drawRow (juce::Graphics& g, int rowIndex, int y, const juce::String& text, bool isCurrent, bool muted);

    // What the application-wide watcher does with a press anywhere while the browser is open.
    void handleGlobalPress (const juce::MouseEvent& e);

    // True between open() and close() (or the browser being hidden some other way).
    bool isWatchingMouse() const noexcept;

    std::function<void (const juce::File&)> onPick;
    juce::Array<juce::File> items;
    juce::Array<Action> actions;
    juce::String currentName;
    juce::Rectangle<int> anchorBounds;
    int hoverIndex = -1;
    int scrollOffset = 0;

    // Geometry and decisions, pure so that tests can call them.

    // Height of the scrolled list for a browser `height` high with `actionCount` action rows.
    static int listHeight (int height, int actionCount) noexcept;

    // Height that shows `itemCount` items (at least one row, for the empty state) and the actions.
    static int preferredHeight (int itemCount, int actionCount) noexcept;

    // The row at a y position: an item index, itemCount + an action index, or -1 for nothing.
    static int rowAt (int y, int listHeight, int scrollOffset, int itemCount, int actionCount) noexcept;

    // An offset kept between the first item at the top and the last item at the bottom.
    static int clampScroll (int offset, int itemCount, int listHeight) noexcept;

    // The offset after a wheel move of deltaY (positive moves towards the top of the list).
    static int scrollAfterWheel (int offset, float deltaY, int itemCount, int listHeight) noexcept;

    // The offset that centres the last item named exactly `currentName`; 0 when none is.
    static int scrollToCentre (const juce::Array<juce::File>& files, const juce::String& currentName, int listHeight) noexcept;

    // Whether a press at `position` (parent coordinates) leaves the browser: not on the browser nor the anchor.
    static bool pressCloses (juce::Point<float> position, juce::Rectangle<int> browserBounds, juce::Rectangle<int> anchor) noexcept;

    // Whether the browser stays open with keyboard focus on `focused`: on the browser or anything inside its
    // window, but not the window's top-level component, another window or nothing.
    static bool keepsOpenWithFocusOn (const juce::Component& browser, const juce::Component* focused) noexcept;

    // The text of a row in a browser this wide, or empty when the row shows it whole (the hovered row's tooltip).
    static juce::String tooltipForRow (const juce::String& text, bool isCurrent, int width);

    // The scroll bar's thumb, or an empty rectangle when every item fits.
    static juce::Rectangle<float> scrollThumb (int width, int listHeight, int itemCount, int scrollOffset) noexcept;

    // The whole name of the hovered preset when its row shortens it.
    juce::String getTooltip() override;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusLost (FocusChangeType cause) override;
    void visibilityChanged() override;

private:
    class MouseWatcher;

    int currentListHeight() const noexcept;
    int rowAtY (int y) const noexcept;
    void setHoverIndex (int index);
    void startWatchingMouse();
    void stopWatchingMouse();

    std::unique_ptr<MouseWatcher> mouseWatcher;

    // The shadow falls outside the list's own bounds, as a pop-up menu's does (painted inside them it would be
    // clipped away but for the corners): a sibling behind the list, shown while it is open.
    class Shadow;
    std::unique_ptr<Shadow> shadow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
} // namespace kesh::ui
