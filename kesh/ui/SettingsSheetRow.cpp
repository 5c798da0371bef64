/*
 * Implements a settings-sheet row: a padlock column on the left when the row has a lock key, the
 * label, and a control owned by the row at its right edge. setWidget installs the control and lays
 * it out through resized, which uses widgetBoundsFor. paint then keeps the label left of wherever
 * the control ended up. Mouse handling tracks whether the pointer is over the padlock column, and
 * a click there flips the "lock." + key flag in the sheet's settings, which isLocked reads back to
 * pick the padlock's look.
 */
#include "kesh/ui/SettingsSheetRow.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"
#include "kesh/ui/Icon.h"

namespace kesh::ui
{
SettingsSheet::Row::Row (SettingsSheet& owner, const juce::String& label, const juce::String& key)
    : sheet (owner), labelText (label), lockKey (key), refresh ([] {})
{
}

SettingsSheet::Row::~Row() = default;

void SettingsSheet::Row::setWidget (std::unique_ptr<juce::Component> newWidget)
{
    // The old control is detached before the assignment destroys it, so the row never keeps a
    // deleted child.
    if (widget != nullptr)
        removeChildComponent (widget.get());

    widget = std::move (newWidget);
    // A null widget just clears the row, and paint then lets the label run to the full width.
    if (widget == nullptr)
        return;

    // JUCE shows the tooltip of the component under the mouse only, so the control carries the row's help too.
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (widget.get()))
        client->setTooltip (getTooltip());

    addAndMakeVisible (*widget);
    resized();
}

bool SettingsSheet::Row::isLocked() const
{
    return lockKey.isNotEmpty() && sheet.appSettings.props.getBoolValue ("lock." + lockKey, false);
}

juce::Rectangle<int> SettingsSheet::Row::widgetBoundsFor (int rowWidth, int rowHeight, int width) noexcept
{
    // The height is the row height capped at 40, less 12, and never negative: a row 48 high gives
    // 28 at y 10, and a row 10 high gives 0.
    const int height = std::max (std::min (rowHeight, 40) - 12, 0);
    return { rowWidth - 8 - width, (rowHeight - height) / 2, width, height };
}

void SettingsSheet::Row::resized()
{
    if (widget != nullptr)
        widget->setBounds (widgetBoundsFor (getWidth(), getHeight(), widgetWidth));
}

void SettingsSheet::Row::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    // The padlock column shrinks when the row is narrower than 32, and the label always starts at
    // pw + 4.
    const int pw = std::min (w, lockColumn);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0b));
    g.fillRect (8, h - 1, std::max (w - 16, 0), 1);

    if (lockKey.isNotEmpty())
    {
        // A 16-pixel square centred in the padlock column.
        const juce::Rectangle<float> box ((float) (pw - 16) / 2.0f, (float) (h - 16) / 2.0f, 16.0f, 16.0f);
        const bool locked = isLocked();
        if (locked)
            g.setGradientFill (accentGradient ({ 0.0f, (float) h }, { (float) pw, 0.0f }));
        else
            g.setColour (lockHover ? colours::textMuted : colours::textDim);
        drawIcon (g, locked ? Icon::lockClosed : Icon::lockOpen, box, 1.5f);
    }

    // The label stops short of the control rather than running underneath it.
    int labelRight = w;
    if (widget != nullptr && widget->getWidth() > 0)
        labelRight = std::max (std::min (w, widget->getX() - 8), pw + 4);

    g.setFont (font (14.0f, false));
    g.setColour (colours::text);
    drawText (g, labelText, juce::Rectangle<int> (pw + 4, 0, std::max (labelRight - pw - 4, 0), h).toFloat(), juce::Justification::centredLeft, true);
}

void SettingsSheet::Row::mouseMove (const juce::MouseEvent& e)
{
    // Hover changes, and so repaints, only when the pointer crosses the column edge. It is tracked
    // on every row, but the hand cursor appears only where there is a padlock.
    const bool over = e.x < lockColumn;
    if (over != lockHover)
    {
        lockHover = over;
        setMouseCursor (over && lockKey.isNotEmpty() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void SettingsSheet::Row::mouseExit (const juce::MouseEvent&)
{
    if (lockHover)
    {
        lockHover = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void SettingsSheet::Row::mouseDown (const juce::MouseEvent& e)
{
    if (e.x >= lockColumn || lockKey.isEmpty())
        return;

    const auto key = "lock." + lockKey;
    // The next paint reads the toggled flag back through isLocked.
    sheet.appSettings.set (key, ! sheet.appSettings.props.getBoolValue (key, false));
    repaint();
}
} // namespace kesh::ui
