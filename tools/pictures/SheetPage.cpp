/*
 * Builds the settings-sheet pictures: four full sheets, each a kesh::ui::SettingsSheet filled by
 * sampleSheet and wrapped in a Backdrop that paints the editor chrome behind it, plus standalone
 * chip and stepper parts. addSheetPage is the entry point: it creates the settings store and the
 * shared Model, writes the Oversampling lock, then calls addSheets and addParts. Every sheet's
 * getters and setters point at that one Model, so all sheets read the same values.
 */
#include "GalleryPages.h"

#include "kesh/AppSettings.h"
#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"
#include "kesh/ui/SettingsSheet.h"
#include "kesh/ui/SettingsSheetRow.h"
#include "kesh/ui/SettingsSheetStepper.h"
#include "kesh/ui/SettingsSheetTextChip.h"

namespace
{
// The editor's area under the sheet: chassis and header strip, so the dimming shows.
class Backdrop : public juce::Component
{
public:
    // Takes ownership of the sheet and makes it a visible child, so the sheet lives exactly as
    // long as the backdrop.
    explicit Backdrop (std::unique_ptr<kesh::ui::SettingsSheet> s) : sheet (std::move (s)) { addAndMakeVisible (*sheet); }

    // Sizes the sheet to the whole backdrop, so whatever the sheet leaves unpainted reveals the
    // chrome drawn below.
    void resized() override { sheet->setBounds (getLocalBounds()); }

    void paint (juce::Graphics& g) override
    {
        kesh::ui::drawChassis (g, getLocalBounds().toFloat());
        // A translucent black band 46 px tall across the top edge marks the header strip.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x47));
        g.fillRect (0, 0, getWidth(), 46);
        g.setColour (kesh::ui::colours::text.withAlpha ((juce::uint8) 230));
        g.setFont (kesh::ui::font (19.0f, true).withExtraKerningFactor (0.34f));
        // The title uses fixed coordinates rather than ones derived from the component size, so it
        // lands in the same place whatever the window height.
        g.drawText ("TAVRINEL", juce::Rectangle<int> (206, 446, 300, 26), juce::Justification::centred, true);
    }

    kesh::ui::SettingsSheet& get() { return *sheet; }

private:
    std::unique_ptr<kesh::ui::SettingsSheet> sheet;
};

// Backing values for the sheet's controls; the lambdas in sampleSheet read and write these fields
// by reference.
struct Model
{
    // An index into the Oversampling choices: 3 selects "8x" from Off, 2x, 4x, 8x, 16x.
    int factor = 3;
    bool gainMatch = true, tooltips = true;
};

// Returns the about-page content; url is the link target, and callers pass either an address or {}
// to picture the page without a link.
kesh::ui::SettingsSheet::AboutInfo aboutInfo (const juce::String& url)
{
    return { "Tavrinel", "1.5.0",
             { "A harmonic saturator by Keshware.", "Its sound engine was drawn as a patch and compiled to code.",
               "Thanks to everyone who tried the early builds." },
             "Product page", url,
             { "Interface set in Open Sans (Apache License 2.0).", "Copyright Keshware. All rights reserved." } };
}

// Builds a fresh sheet on each call, so each gallery entry owns its own widgets while sharing
// settings and model. Rows are added in the order Size, Oversampling, Gain match, Tooltips, which
// rows[2] in addSheets depends on.
std::unique_ptr<Backdrop> sampleSheet (kesh::AppSettings& settings, Model& model, const juce::String& url)
{
    auto sheet = std::make_unique<kesh::ui::SettingsSheet> (settings);
    // The Size stepper always reads 100% and ignores steps, so it only shows layout.
    sheet->addStepper ("Size", {}, [] { return juce::String ("100%"); }, [] (int) {}, "Interface size.");
    sheet->addSegmented ("Oversampling", "Oversampling", { "Off", "2x", "4x", "8x", "16x" }, [&model] { return model.factor; },
                         [&model] (int i) { model.factor = i; }, "How cleanly the top end is saturated.", 230);
    sheet->addToggle ("Gain match  (Ctrl+G)", "AutoGainComp", [&model] { return model.gainMatch; },
                      [&model] (bool on) { model.gainMatch = on; }, "Keeps the loudness of the input.");
    sheet->addToggle ("Tooltips  (Ctrl+H)", {}, [&model] { return model.tooltips; }, [&model] (bool on) { model.tooltips = on; },
                      "Show these help bubbles");
    sheet->setAbout (aboutInfo (url));
    sheet->setVisible (true);
    return std::make_unique<Backdrop> (std::move (sheet));
}

void addSheets (Gallery& gallery, kesh::AppSettings& settings, Model& model)
{
    // Gain match's open padlock hovered; Oversampling's locked.
    auto settingsPage = sampleSheet (settings, model, {});
    // rows[2] is the third row added, Gain match; setting lockHover directly shows the hover look
    // without a mouse.
    settingsPage->get().rows[2]->lockHover = true;
    gallery.add ("Settings sheet", "settings, a padlock hovered", std::move (settingsPage), 712, 560);

    auto about = sampleSheet (settings, model, "https://example.invalid/tavrinel");
    // Switches to the about page before the sheet is handed to the gallery.
    about->get().showAboutPage();
    gallery.add ("Settings sheet", "about", std::move (about), 712, 560);

    auto noLink = sampleSheet (settings, model, {});
    noLink->get().showAboutPage();
    gallery.add ("Settings sheet about", "no address: no link", std::move (noLink), 712, 560);

    auto crowded = sampleSheet (settings, model, {});
    // The same sheet in a 260 px tall window instead of 560, to picture it with little room.
    gallery.add ("Settings sheet", "settings, short window", std::move (crowded), 712, 260);
}

void addParts (Gallery& gallery)
{
    using B = juce::Button;
    // Each pair names a specimen and the button state it is forced into with setState, so no
    // pointer is needed.
    for (auto [state, buttonState] : { std::pair { "normal", B::buttonNormal }, { "hover", B::buttonOver }, { "pressed", B::buttonDown } })
    {
        auto chip = std::make_unique<kesh::ui::SettingsSheet::TextChip> ("About");
        chip->setState (buttonState);
        gallery.add ("Settings parts", juce::String ("chip ") + state, std::move (chip), 84, 28);
    }
    auto stepper = std::make_unique<kesh::ui::SettingsSheet::Stepper> ([] { return juce::String ("125%"); }, [] (int) {});
    // Only the plus button is forced to hover; the stepper shows a fixed 125% and ignores steps.
    stepper->plusButton.setState (B::buttonOver);
    gallery.add ("Settings parts", "stepper, + hover", std::move (stepper), 132, 28);
}
} // namespace

void addSheetPage (Gallery& gallery)
{
    // A store on a file nobody writes: the locks are set in memory only.
    auto& settings = gallery.keep (std::make_unique<kesh::AppSettings> (
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tavrinel-pictures.settings")));
    // Written before addSheets builds any sheet, so every sheet is constructed with the lock
    // already in the store.
    settings.props.setValue ("lock.Oversampling", true);
    // Kept by the gallery so it outlives the sheet lambdas that capture it by reference.
    auto& model = gallery.keep (std::make_unique<Model>());

    addSheets (gallery, settings, model);
    addParts (gallery);
}
