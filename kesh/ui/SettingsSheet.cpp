#include "kesh/ui/SettingsSheet.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"
#include "kesh/ui/LedButton.h"
#include "kesh/ui/Segmented.h"
#include "kesh/ui/SettingsSheetRow.h"
#include "kesh/ui/SettingsSheetStepper.h"
#include "kesh/ui/SettingsSheetTextChip.h"

namespace kesh::ui
{
namespace
{
constexpr int rowHeight = 46;
constexpr int headerHeight = 56;
constexpr int titleHeight = 52;

// The about page's bands from the card's top, shared by the layout (the card's height, the link) and the painting.
namespace aboutBands
{
constexpr int top = 64, name = 34, version = 22, versionGap = 14, line = 24, link = 40, linkHeight = 28, rule = 1, ruleGap = 10,
              credit = 19, bottomMargin = 26;
constexpr int aboveLines = top + name + version + versionGap;
constexpr int fixed = aboveLines + rule + ruleGap + bottomMargin;

// Without an address there is no link and no band for it: the lines keep only the rule's own gap above it, as
// the small print has below it (closer, the rule would underline the last line like a link).
constexpr int linkBand (bool withLink) noexcept
{
    return withLink ? link : ruleGap;
}

// The area the bands are cut from, below the title.
juce::Rectangle<int> body (juce::Rectangle<int> card) noexcept
{
    return { card.getX() + 36, card.getY() + top, std::max (card.getWidth() - 72, 0), std::max (card.getHeight() - top, 0) };
}
} // namespace aboutBands

const juce::String lockHelp ("\nLock icon: save and recall this setting with presets.");

// Cuts a band off the top of the area and draws one line of text in it.
void drawBand (juce::Graphics& g, juce::Rectangle<int>& area, int height, const juce::String& text, const juce::Font& f, juce::Colour colour)
{
    const auto band = area.removeFromTop (height);
    g.setFont (f);
    g.setColour (colour);
    drawText (g, text, band.toFloat(), juce::Justification::centredLeft, true);
}
} // namespace

SettingsSheet::SettingsSheet (kesh::AppSettings& settings) : appSettings (settings)
{
    setWantsKeyboardFocus (true);

    addAndMakeVisible (closeButton);
    addChildComponent (backButton);
    addChildComponent (link);
    closeButton.onClick = [this] { close(); };
    backButton.onClick = [this] { showSettingsPage(); };

    link.setFont (font (14.0f, true), juce::Justification::centredLeft);
    link.setColour (juce::HyperlinkButton::textColourId, colours::text);
}

SettingsSheet::~SettingsSheet() = default;

SettingsSheet::Row* SettingsSheet::addRow (const juce::String& label, const juce::String& lockKey, const juce::String& description)
{
    auto* row = rows.add (new Row (*this, label, lockKey));
    if (description.isNotEmpty())
        row->setTooltip (lockKey.isNotEmpty() ? description + lockHelp : description);

    row->setVisible (! aboutPage);
    addChildComponent (row);
    resized();
    return row;
}

void SettingsSheet::addToggle (const juce::String& label, const juce::String& lockKey, std::function<bool()> get,
                               std::function<void (bool)> set, const juce::String& description)
{
    jassert (get != nullptr && set != nullptr); // getters and setters are required
    auto* row = addRow (label, lockKey, description);
    auto button = std::make_unique<LedButton> (label);
    auto* b = button.get();
    b->setClickingTogglesState (true);

    // The button always shows what the getter says, also when the setter refused the change.
    row->refresh = [b, get]
    {
        const bool on = get();
        b->setToggleState (on, juce::dontSendNotification);
        b->setButtonText (on ? "On" : "Off");
    };
    b->onClick = [get, set, refresh = row->refresh]
    {
        set (! get());
        refresh();
    };
    row->refresh();

    row->widgetWidth = 74;
    row->setWidget (std::move (button));
}

void SettingsSheet::addSegmented (const juce::String& label, const juce::String& lockKey, juce::StringArray options,
                                  std::function<int()> get, std::function<void (int)> set, const juce::String& description, int width)
{
    jassert (get != nullptr && set != nullptr); // getters and setters are required
    auto* row = addRow (label, lockKey, description);
    auto control = std::make_unique<Segmented> (std::move (options));
    auto* s = control.get();
    s->selectedSegment = get();

    row->refresh = [s, get]
    {
        const int index = get();
        if (index != s->selectedSegment)
            s->selectedSegment = index;
        s->repaint();
    };
    // Like the toggle, the control settles on what the getter says after the setter ran.
    s->onChange = [set, refresh = row->refresh] (int index)
    {
        set (index);
        refresh();
    };

    row->widgetWidth = width;
    row->setWidget (std::move (control));
}

void SettingsSheet::addStepper (const juce::String& label, const juce::String& lockKey, std::function<juce::String()> text,
                                std::function<void (int)> step, const juce::String& description)
{
    jassert (text != nullptr && step != nullptr); // getters and setters are required
    auto* row = addRow (label, lockKey, description);
    auto stepper = std::make_unique<Stepper> (std::move (text), std::move (step));
    auto* s = stepper.get();
    row->refresh = [s] { s->repaint(); };
    row->widgetWidth = 132;
    row->setWidget (std::move (stepper));
}

void SettingsSheet::setAbout (AboutInfo info)
{
    about = std::move (info);
    const auto label = about.productName + " " + about.versionText;

    if (aboutRow == nullptr)
    {
        aboutRow = addRow (label, {}, "Credits, website and trademarks");
        auto chip = std::make_unique<TextChip> ("About");
        chip->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        chip->onClick = [this] { showAboutPage(); };
        aboutRow->widgetWidth = 84;
        aboutRow->setWidget (std::move (chip));
    }
    else
    {
        aboutRow->labelText = label;
        aboutRow->repaint();
    }

    // A link without its own text shows its address rather than nothing at all.
    const auto text = about.linkText.isNotEmpty() ? about.linkText : about.linkUrl;
    if (link.getButtonText() != text)
        link.setButtonText (text);
    link.setAddress (about.linkUrl);

    link.setVisible (aboutPage && about.linkUrl.isNotEmpty());
    resized();
    repaint();
}

void SettingsSheet::showAboutPage()
{
    setPage (true);
}

void SettingsSheet::showSettingsPage()
{
    setPage (false);
}

void SettingsSheet::setPage (bool showAbout)
{
    aboutPage = showAbout;
    for (auto* row : rows)
        row->setVisible (! showAbout);
    backButton.setVisible (showAbout);
    link.setVisible (showAbout && about.linkUrl.isNotEmpty());
    resized();
    repaint();
    // The control that opened the page has just been hidden; Escape must still reach the sheet.
    if (isShowing())
        grabKeyboardFocus();
}

void SettingsSheet::close()
{
    setVisible (false);
    if (aboutPage)
        setPage (false);
    if (onClose)
        onClose();
}

SettingsSheet::Layout SettingsSheet::layoutFor (int width, int height, int rowCount, bool onAboutPage, int lineCount, int creditCount,
                                                bool withLink) noexcept
{
    Layout l;
    namespace a = aboutBands;
    const int content = onAboutPage ? creditCount * a::credit + lineCount * a::line + a::linkBand (withLink) + a::fixed
                                    : rowCount * rowHeight + 78;
    const int cardWidth = std::max (std::min (width, 560) - 40, 0);
    const int cardHeight = std::max (std::min (height - 30, content), 0);
    l.card = { (width - cardWidth) / 2, (height - cardHeight) / 2, cardWidth, cardHeight };

    l.closeButton = { l.card.getRight() - 40, l.card.getY() + 12, 28, 28 };
    l.backButton = { l.card.getX() + 14, l.card.getY() + 12, 28, 28 };

    // The about page's body, cut from the top in bands as it is painted; bands past the card get what is left.
    const int linkWidth = cardWidth < 332 ? std::max (cardWidth - 72, 0) : 260;
    const int linkTop = l.card.getY() + a::aboveLines + lineCount * a::line;
    l.link = { l.card.getX() + 36, linkTop + (a::link - a::linkHeight) / 2, linkWidth, withLink ? a::linkHeight : 0 };
    auto body = a::body (l.card);
    body.removeFromTop (a::aboveLines - a::top + lineCount * a::line + a::linkBand (withLink));
    l.rule = body.removeFromTop (a::rule);
    body.removeFromTop (a::ruleGap);
    l.credits = body;

    int y = l.card.getY() + headerHeight;
    int budget = std::max (cardHeight - headerHeight, 0);
    for (int i = 0; i < rowCount; ++i)
    {
        const int h = std::min (budget, rowHeight);
        l.rows.push_back ({ l.card.getX() + 14, y, std::max (cardWidth - 28, 0), h });
        y += h;
        budget -= h;
    }
    return l;
}

SettingsSheet::Layout SettingsSheet::layout() const noexcept
{
    return layoutFor (getWidth(), getHeight(), rows.size(), aboutPage, about.lines.size(), about.credits.size(), about.linkUrl.isNotEmpty());
}

void SettingsSheet::resized()
{
    const auto l = layout();
    card = l.card;
    closeButton.setBounds (l.closeButton);
    backButton.setBounds (l.backButton);
    link.setBounds (l.link);
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (l.rows[(size_t) i]);
}

void SettingsSheet::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    drawPlate (g, card.toFloat(), 9.0f, juce::Colour (0xff1b1d22));

    if (aboutPage)
        paintAboutPage (g);
    else
        paintSettingsPage (g);
}

void SettingsSheet::paintSettingsPage (juce::Graphics& g)
{
    g.setFont (font (16.0f, true));
    g.setColour (colours::text);
    drawText (g, "Settings", juce::Rectangle<int> (card.getX() + 22, card.getY(), std::max (card.getWidth() - 44, 0), titleHeight).toFloat(),
              juce::Justification::centredLeft, true);

    drawLabel (g, "Lock = saved with presets",
               juce::Rectangle<int> (card.getX() + 22, card.getY(), std::max (card.getWidth() - 84, 0), titleHeight).toFloat(),
               juce::Justification::centredRight, 9.5f, colours::textDim, true);
}

void SettingsSheet::paintAboutPage (juce::Graphics& g)
{
    g.setFont (font (16.0f, true));
    g.setColour (colours::text);
    drawText (g, "About", juce::Rectangle<int> (card.getX() + 52, card.getY(), std::max (card.getWidth() - 74, 0), titleHeight).toFloat(),
              juce::Justification::centredLeft, true);

    namespace a = aboutBands;
    auto body = a::body (card);
    drawBand (g, body, a::name, about.productName, displayFont (26.0f, false), colours::text);
    drawBand (g, body, a::version, "Version " + about.versionText, font (13.0f, false), colours::textMuted);
    body.removeFromTop (a::versionGap);
    for (auto& line : about.lines)
        drawBand (g, body, a::line, line, font (14.0f, false), colours::text);

    // The link (a child) sits between the lines and the rule.
    const auto l = layout();
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
    g.fillRect (l.rule);
    auto credits = l.credits;
    for (auto& line : about.credits)
        drawBand (g, credits, a::credit, line, font (12.0f, false), colours::textDim);
}

void SettingsSheet::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the card itself (between its controls) do nothing; the dimmed area around it closes the sheet.
    if (! card.contains (e.getPosition()))
        close();
}

bool SettingsSheet::keyPressed (const juce::KeyPress& key)
{
    // Escape with a modifier belongs to someone else (a host shortcut, say).
    if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (aboutPage)
        showSettingsPage();
    else
        close();
    return true;
}
} // namespace kesh::ui
