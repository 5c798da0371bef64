/*
 * Adds the knob and value-box specimens. Each knob gets its own TavrinelProcessor, which the
 * gallery keeps alive. The knob's parameter is set before the knob is built, so each knob shows
 * its own value with the text the plug-in formats. Value boxes stand alone, with their text set
 * directly.
 */
#include "GalleryPages.h"

#include "kesh/ui/Fonts.h"
#include "kesh/ui/Knob.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

namespace
{
// The plug-in's own parameters, so knobs show the texts the editor shows.
void set (TavrinelProcessor& processor, const char* id, float value)
{
    // An id that is not a parameter is skipped, and the no-parameter specimen relies on that.
    if (auto* p = processor.apvts.getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// A knob on a processor of its own holding `value`.
std::unique_ptr<kesh::ui::Knob> knob (Gallery& gallery, const char* id, float value, const juce::String& caption, bool bipolar,
                                      bool main, bool enabled)
{
    // Kept by the gallery because the knob is built on this processor's parameter state, which
    // must outlive it.
    auto& processor = gallery.keep (std::make_unique<TavrinelProcessor>());
    set (processor, id, value);
    auto k = std::make_unique<kesh::ui::Knob> (processor.apvts, id, caption, bipolar, main);
    k->valueBox.setVisible (! main); // the editor shows the main knob's value in a large box of its own
    k->setEnabled (enabled);
    return k;
}

void addKnobs (Gallery& gallery)
{
    // The captions read 0 %, 70 % and 100 %, because juce::String (amount, 0) prints no decimals.
    for (float amount : { 0.0f, 70.0f, 100.0f })
        gallery.add ("Knob main", juce::String (amount, 0) + " %", knob (gallery, ParameterIds::amount, amount, {}, false, true, true),
                     248, 264);
    gallery.add ("Knob main", "disabled", knob (gallery, ParameterIds::amount, 70.0f, {}, false, true, false), 248, 264);

    gallery.add ("Knob small", "input -12 dB", knob (gallery, ParameterIds::inputGain, -12.0f, "Input", true, false, true), 96, 106);
    gallery.add ("Knob small", "input 0 dB", knob (gallery, ParameterIds::inputGain, 0.0f, "Input", true, false, true), 96, 106);
    gallery.add ("Knob small", "output +12 dB", knob (gallery, ParameterIds::outputGain, 12.0f, "Output", true, false, true), 96, 106);
    gallery.add ("Knob small", "output -12 dB", knob (gallery, ParameterIds::outputGain, -12.0f, "Output", true, false, true), 96, 106);
    gallery.add ("Knob small", "disabled", knob (gallery, ParameterIds::outputGain, 12.0f, "Output", true, false, false), 96, 106);
    // Missing is not a parameter id, so set does nothing and the knob is built with no parameter
    // behind it.
    gallery.add ("Knob small", "no parameter", knob (gallery, "Missing", 0.0f, "Missing", true, false, true), 96, 106);
}

void addValueBoxes (Gallery& gallery)
{
    // Returns the box as a ValueBox pointer taken from the reference that add returns. A caller
    // can then open its editor once the box has its final size.
    auto box = [&] (const juce::String& state, const juce::String& text, bool enabled, bool amount)
    {
        auto b = std::make_unique<kesh::ui::ValueBox>();
        b->setText (text, juce::dontSendNotification);
        b->setEnabled (enabled);
        if (amount)
            b->setFont (kesh::ui::displayFont (42.0f, false));
        // Amount boxes are 150 by 50 to fit the 42-point display font; the others are 78 by 20.
        return &dynamic_cast<kesh::ui::ValueBox&> (gallery.add ("Value box", state, std::move (b), amount ? 150 : 78, amount ? 50 : 20));
    };
    box ("normal", "+3.5 dB", true, false);
    box ("disabled", "+3.5 dB", false, false);
    box ("long text", "-41.99 dB and more", true, false);
    box ("editing", "+3.5 dB", true, false)->showEditor();
    box ("amount", "70%", true, true);
    box ("amount disabled", "70%", false, true);
    box ("amount editing", "70%", true, true)->showEditor();
}
} // namespace

void addKnobPage (Gallery& gallery)
{
    addKnobs (gallery);
    addValueBoxes (gallery);
}
