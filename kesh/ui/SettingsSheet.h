#pragma once

#include "kesh/AppSettings.h"
#include "kesh/ui/IconButton.h"
#include "kesh/ui/SafeHyperlink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kesh::ui
{
// A modal card over the whole window: a dimmed backdrop, a raised card with a title, setting rows and a close
// button, and an about page reached from a row. It knows nothing of the product: the owner adds rows with getters
// and setters and fills the about page with plain text; the sheet itself only flips the padlock settings
// "lock." + a row's key. Row, Stepper and TextChip are declared in SettingsSheetRow.h, SettingsSheetStepper.h and
// SettingsSheetTextChip.h.
class SettingsSheet : public juce::Component
{
public:
    class Row;
    class Stepper;
    class TextChip;

    struct AboutInfo
    {
        juce::String productName;
        juce::String versionText;
        juce::StringArray lines;
        juce::String linkText;
        juce::String linkUrl; // the link stays hidden while this is empty
        juce::StringArray credits;
    };

    // Where everything goes for a sheet of this size and content. On the about page the rule above the small
    // print and the area the small print is drawn in follow the link's band, or the lines when there is no link.
    struct Layout
    {
        juce::Rectangle<int> card, closeButton, backButton, link, rule, credits;
        std::vector<juce::Rectangle<int>> rows;
    };

    explicit SettingsSheet (kesh::AppSettings& settings);
    ~SettingsSheet() override;

    // A bare row, appended below the others.
    Row* addRow (const juce::String& label, const juce::String& lockKey, const juce::String& description);
    void addToggle (const juce::String& label, const juce::String& lockKey, std::function<bool()> get, std::function<void (bool)> set,
                    const juce::String& description);
    void addSegmented (const juce::String& label, const juce::String& lockKey, juce::StringArray options, std::function<int()> get,
                       std::function<void (int)> set, const juce::String& description, int width);
    void addStepper (const juce::String& label, const juce::String& lockKey, std::function<juce::String()> text,
                     std::function<void (int)> step, const juce::String& description);
    // Stores the about page's content and adds (once) the row that opens it.
    void setAbout (AboutInfo info);

    void showAboutPage();
    void showSettingsPage();
    // Hides the sheet (back on its settings page for next time), then calls onClose.
    void close();

    static Layout layoutFor (int width, int height, int rowCount, bool onAboutPage, int lineCount, int creditCount,
                             bool withLink) noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    std::function<void()> onClose;
    kesh::AppSettings& appSettings;
    juce::OwnedArray<Row> rows;
    juce::Rectangle<int> card;
    IconButton closeButton { "Close", Icon::close };
    IconButton backButton { "Back to settings", Icon::previous };
    SafeHyperlink link;
    AboutInfo about;
    bool aboutPage = false;

private:
    Layout layout() const noexcept;
    void setPage (bool about);
    void paintSettingsPage (juce::Graphics& g);
    void paintAboutPage (juce::Graphics& g);

    Row* aboutRow = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsSheet)
};
} // namespace kesh::ui
