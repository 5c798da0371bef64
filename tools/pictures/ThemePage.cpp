/*
 * Fills the theme page with one specimen per look: icons, icon and text buttons, toggles, rotary
 * and linear sliders, drawing helpers, and parts that the look and feel paints directly. Real
 * widgets are added with their state forced through setState, setToggleState and setEnabled, so
 * each picture shows one state without mouse input. Anything that is not a component is drawn
 * through paintBox, which wraps a painting lambda in a Gallery::PaintBox. addThemePage runs the
 * helpers in a fixed order, which is the order their entries are added.
 */
#include "GalleryPages.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/IconButton.h"
#include "kesh/ui/LookAndFeel.h"

namespace
{
using Painter = std::function<void (juce::Graphics&, juce::Component&)>;

// Wraps a painting lambda in a component so free drawing calls can be added to the gallery like
// widgets.
std::unique_ptr<juce::Component> paintBox (Painter painter)
{
    return std::make_unique<Gallery::PaintBox> (std::move (painter));
}

// Names are looked up by icon index, so they must follow the kesh::ui::Icon order and hold at
// least iconCount entries.
const char* const iconNames[] = { "copy", "previous", "next", "power", "settings", "expand", "collapse", "key", "menu", "undo",
                                  "redo", "lockClosed", "lockOpen", "close", "link", "list", "plus", "minus", "help" };

void addIcons (Gallery& gallery)
{
    // i is captured by value, so each box keeps its own icon index after the loop moves on; the
    // int is cast straight to the enum.
    for (int i = 0; i < kesh::ui::iconCount; ++i)
        gallery.add ("Icons", iconNames[i], paintBox ([i] (juce::Graphics& g, juce::Component& c)
        {
            g.setColour (kesh::ui::colours::textMuted);
            kesh::ui::drawIcon (g, (kesh::ui::Icon) i, c.getLocalBounds().toFloat(), 1.6f);
        }), 24, 24);
}

void addIconButtons (Gallery& gallery)
{
    // Builds one Bypass power button per call; its width is 30 without a caption and 110 with one,
    // to fit the text.
    auto button = [&] (const juce::String& state, juce::Button::ButtonState buttonState, bool on, bool enabled,
                       const juce::String& caption = {})
    {
        auto b = std::make_unique<kesh::ui::IconButton> ("Bypass", kesh::ui::Icon::power);
        b->setState (buttonState);
        b->setToggleState (on, juce::dontSendNotification);
        b->setEnabled (enabled);
        b->caption = caption;
        gallery.add ("Icon button", state, std::move (b), caption.isEmpty() ? 30 : 110, 30);
    };
    button ("normal", juce::Button::buttonNormal, false, true);
    button ("hover", juce::Button::buttonOver, false, true);
    button ("pressed", juce::Button::buttonDown, false, true);
    // The only case with enabled false; the button state stays normal, so only the disabled look
    // differs.
    button ("disabled", juce::Button::buttonNormal, false, false);
    button ("on", juce::Button::buttonNormal, true, true);
    button ("caption", juce::Button::buttonNormal, false, true, "Bypassed");

    auto flashing = std::make_unique<kesh::ui::IconButton> ("Copy", kesh::ui::Icon::copy);
    // The flashing field is set directly rather than triggered, so the picture freezes that look.
    flashing->flashing = true;
    gallery.add ("Icon button", "flashing", std::move (flashing), 28, 30);
}

void addHelpers (Gallery& gallery)
{
    // The three LEDs share a 4.2 radius at the box centre and differ only in the two flags: off is
    // false/false, on is true/false, soft is true/true.
    gallery.add ("Drawing helpers", "LED off", paintBox ([] (juce::Graphics& g, juce::Component& c)
    { kesh::ui::drawLed (g, c.getLocalBounds().toFloat().getCentre(), 4.2f, false, false); }), 30, 30);
    gallery.add ("Drawing helpers", "LED on", paintBox ([] (juce::Graphics& g, juce::Component& c)
    { kesh::ui::drawLed (g, c.getLocalBounds().toFloat().getCentre(), 4.2f, true, false); }), 30, 30);
    gallery.add ("Drawing helpers", "LED soft", paintBox ([] (juce::Graphics& g, juce::Component& c)
    { kesh::ui::drawLed (g, c.getLocalBounds().toFloat().getCentre(), 4.2f, true, true); }), 30, 30);
    gallery.add ("Drawing helpers", "inset", paintBox ([] (juce::Graphics& g, juce::Component& c)
    { kesh::ui::drawInset (g, c.getLocalBounds().toFloat(), 5.0f, kesh::ui::colours::well); }), 120, 44);
    // reduced (14.0f) leaves a 14 px margin, so the 150x90 box holds a 122x62 plate.
    gallery.add ("Drawing helpers", "plate", paintBox ([] (juce::Graphics& g, juce::Component& c)
    { kesh::ui::drawPlate (g, c.getLocalBounds().toFloat().reduced (14.0f), 9.0f, juce::Colour (0xff1b1d22)); }), 150, 90);
    gallery.add ("Drawing helpers", "labels", paintBox ([] (juce::Graphics& g, juce::Component& c)
    {
        // Two 20 px rows taken off the top fill the 40 px box exactly: a small caption above a
        // larger line.
        auto r = c.getLocalBounds().toFloat();
        kesh::ui::drawLabel (g, "Caption", r.removeFromTop (20.0f), juce::Justification::centredLeft, 10.5f, kesh::ui::colours::label, true);
        kesh::ui::drawLabel (g, "Gain match", r.removeFromTop (20.0f), juce::Justification::centredLeft, 13.0f, kesh::ui::colours::text, false);
    }), 120, 40);
}

void addTextButtons (Gallery& gallery)
{
    // primary is stored as a component property, the only thing that separates the plain and
    // primary specimens.
    auto button = [&] (const juce::String& state, juce::Button::ButtonState buttonState, bool primary, bool enabled)
    {
        auto b = std::make_unique<juce::TextButton> ("Save preset");
        b->setState (buttonState);
        b->getProperties().set ("primary", primary);
        b->setEnabled (enabled);
        gallery.add ("Text button", state, std::move (b), 120, 28);
    };
    button ("normal", juce::Button::buttonNormal, false, true);
    button ("hover", juce::Button::buttonOver, false, true);
    button ("pressed", juce::Button::buttonDown, false, true);
    button ("disabled", juce::Button::buttonNormal, false, false);
    button ("primary", juce::Button::buttonNormal, true, true);
    button ("primary hover", juce::Button::buttonOver, true, true);
    button ("primary pressed", juce::Button::buttonDown, true, true);

    // The disabled toggle below is left on, so it shows the ticked look in its disabled form.
    auto toggle = [&] (const juce::String& state, juce::Button::ButtonState buttonState, bool on, bool enabled)
    {
        auto b = std::make_unique<juce::ToggleButton> ("Show tooltips");
        b->setState (buttonState);
        b->setToggleState (on, juce::dontSendNotification);
        b->setEnabled (enabled);
        gallery.add ("Toggle button", state, std::move (b), 150, 28);
    };
    toggle ("off", juce::Button::buttonNormal, false, true);
    toggle ("hover", juce::Button::buttonOver, false, true);
    toggle ("on", juce::Button::buttonNormal, true, true);
    toggle ("disabled", juce::Button::buttonNormal, true, false);
}

// Builds a rotary knob sweeping 1.5π, from 1.25π to 2.75π, with stopAtEnd true. Bipolar knobs span
// -42 to 42 and unipolar ones 0 to 100; style and polarity go in as properties.
std::unique_ptr<juce::Slider> rotary (double value, bool main, bool bipolar, bool enabled)
{
    auto s = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // With JUCE angles measured clockwise from twelve o'clock, 0 on the bipolar range sits at
    // 1.25π + 0.5 × 1.5π = 2π, straight up; 70 on 0 to 100 sits 0.7 × 1.5π = 1.05π past the start.
    s->setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    s->setRange (bipolar ? -42.0 : 0.0, bipolar ? 42.0 : 100.0);
    // dontSendNotification sets the value without calling listeners, since the knob only needs to
    // be drawn.
    s->setValue (value, juce::dontSendNotification);
    s->getProperties().set ("knobStyle", main ? "main" : "small");
    s->getProperties().set ("bipolar", bipolar);
    s->setEnabled (enabled);
    return s;
}

void addSliders (Gallery& gallery)
{
    gallery.add ("Rotary main", "0 %", rotary (0, true, false, true), 200, 200);
    gallery.add ("Rotary main", "70 %", rotary (70, true, false, true), 200, 200);
    gallery.add ("Rotary main", "disabled", rotary (70, true, false, false), 200, 200);

    // -12 on the ±42 range is (−12 + 42) / 84 ≈ 0.36 of the sweep, left of the top.
    gallery.add ("Rotary small", "-12 dB", rotary (-12, false, true, true), 80, 80);
    gallery.add ("Rotary small", "0 dB", rotary (0, false, true, true), 80, 80);
    gallery.add ("Rotary small", "+30 dB", rotary (30, false, true, true), 80, 80);
    gallery.add ("Rotary small", "unipolar 40", rotary (40, false, false, true), 80, 80);
    gallery.add ("Rotary small", "disabled", rotary (30, false, true, false), 80, 80);

    for (double v : { 0.0, 50.0, 100.0 })
    {
        auto s = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        s->setRange (0.0, 100.0);
        s->setValue (v, juce::dontSendNotification);
        // juce::String (v, 0) prints no decimal places, giving captions 0, 50 and 100.
        gallery.add ("Linear slider", juce::String (v, 0), std::move (s), 200, 24);
    }
}

void addLookAndFeelParts (Gallery& gallery, juce::LookAndFeel& lookAndFeel)
{
    // lf is captured by reference, so the look and feel must outlive every paint box that draws
    // with it.
    auto& lf = lookAndFeel;
    gallery.add ("Pop-up menu", "items", paintBox ([&lf] (juce::Graphics& g, juce::Component& c)
    {
        const int w = c.getWidth();
        lf.drawPopupMenuBackground (g, w, c.getHeight());
        // Rows are placed by hand: the header at y 6, 28 px items from y 30, a 9 px separator at
        // 114, and the last row ending at 179 inside the 186 px box.
        lf.drawPopupMenuSectionHeader (g, { 0, 6, w, 24 }, "Oversampling");
        const juce::Colour red = kesh::ui::colours::red;
        // The flags after the area are separator, active, highlighted, ticked and submenu, giving
        // a plain Off, a highlighted and ticked 8x with a shortcut, an inactive 16x, a separator,
        // More with a submenu, and a row drawn in red.
        lf.drawPopupMenuItem (g, { 0, 30, w, 28 }, false, true, false, false, false, "Off", {}, nullptr, nullptr);
        lf.drawPopupMenuItem (g, { 0, 58, w, 28 }, false, true, true, true, false, "8x", "Ctrl+8", nullptr, nullptr);
        lf.drawPopupMenuItem (g, { 0, 86, w, 28 }, false, false, false, false, false, "16x (inactive)", {}, nullptr, nullptr);
        lf.drawPopupMenuItem (g, { 0, 114, w, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        lf.drawPopupMenuItem (g, { 0, 123, w, 28 }, false, true, false, false, true, "More", {}, nullptr, nullptr);
        // red is a local, so its address stays valid for the length of this call.
        lf.drawPopupMenuItem (g, { 0, 151, w, 28 }, false, true, false, false, false, "Coloured", {}, nullptr, &red);
    }), 220, 186);

    // The short tip gets a 90x36 box and the long one 364x84, so tooltip layout is pictured at
    // both sizes.
    gallery.add ("Tooltip", "short", paintBox ([&lf] (juce::Graphics& g, juce::Component& c)
    { lf.drawTooltip (g, "Presets", c.getWidth(), c.getHeight()); }), 90, 36);
    gallery.add ("Tooltip", "long", paintBox ([&lf] (juce::Graphics& g, juce::Component& c)
    {
        const juce::String tip = "Link input and output gain (Ctrl+L): moving one moves the other the opposite way, keeping their offset";
        lf.drawTooltip (g, tip, c.getWidth(), c.getHeight());
    }), 364, 84);

    // The flags are mouse-over and dragging; only rest and hover are pictured.
    gallery.add ("Corner resizer", "rest", paintBox ([&lf] (juce::Graphics& g, juce::Component& c)
    { lf.drawCornerResizer (g, c.getWidth(), c.getHeight(), false, false); }), 16, 16);
    gallery.add ("Corner resizer", "hover", paintBox ([&lf] (juce::Graphics& g, juce::Component& c)
    { lf.drawCornerResizer (g, c.getWidth(), c.getHeight(), true, false); }), 16, 16);

    // Never given focus, so it shows the unfocused look.
    auto editor = std::make_unique<juce::TextEditor>();
    editor->setText ("Typed text");
    gallery.add ("Text editor", "unfocused", std::move (editor), 140, 28);
}
} // namespace

void addThemePage (Gallery& gallery, juce::LookAndFeel& lookAndFeel)
{
    addIcons (gallery);
    addIconButtons (gallery);
    addHelpers (gallery);
    addTextButtons (gallery);
    addSliders (gallery);
    addLookAndFeelParts (gallery, lookAndFeel);
}
