/*
 * Builds the same knob and value-box specimens as the knob page, but on ParameterStore. That is a
 * bare processor holding only a parameter tree with the plug-in's layout. Each knob gets its own
 * store, which the gallery keeps alive, and its parameter is set before the knob is built. Each
 * knob therefore shows its value with the plug-in's text. Value boxes take their text directly.
 */
#include "Specimens.h"

#include "kesh/ui/Fonts.h"
#include "kesh/ui/Knob.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginProcessor.h"

namespace
{
// The plug-in's own parameters in a bare store, so knobs show the texts the editor shows.
class ParameterStore : public juce::AudioProcessor
{
public:
    // The tree is built from the plug-in's own layout, with no undo manager and the type name
    // Pictures.
    ParameterStore() : state (*this, nullptr, "Pictures", TavrinelProcessor::createLayout()) {}

    // Converts the value from the parameter's units to 0..1, and ignores an id that is not in the
    // layout.
    void set (const char* id, float value)
    {
        if (auto* p = state.getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // The remaining overrides only satisfy AudioProcessor: no audio, no MIDI, no editor, one
    // unnamed program and no saved state.
    const juce::String getName() const override { return "Pictures"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Public so that knob can hand it to the Knob constructor.
    juce::AudioProcessorValueTreeState state;
};

// A knob on a store of its own holding `value`.
std::unique_ptr<kesh::ui::Knob> knob (Gallery& gallery, const char* id, float value, const juce::String& caption, bool bipolar,
                                      bool main, bool enabled)
{
    // One store per knob, so setting one knob's value never moves another's; the gallery keeps the
    // store alive after knob returns.
    auto& store = gallery.keep (std::make_unique<ParameterStore>());
    store.set (id, value);
    auto k = std::make_unique<kesh::ui::Knob> (store.state, id, caption, bipolar, main);
    k->valueBox.setVisible (! main); // the editor shows the main knob's value in a large box of its own
    k->setEnabled (enabled);
    return k;
}

void addKnobs (Gallery& gallery)
{
    // The main knob at 0, 70 and 100, with captions printed without decimals.
    for (float amount : { 0.0f, 70.0f, 100.0f })
        gallery.add ("Knob main", juce::String (amount, 0) + " %", knob (gallery, ParameterIds::amount, amount, {}, false, true, true),
                     248, 264);
    gallery.add ("Knob main", "disabled", knob (gallery, ParameterIds::amount, 70.0f, {}, false, true, false), 248, 264);

    gallery.add ("Knob small", "input -12 dB", knob (gallery, ParameterIds::inputGain, -12.0f, "Input", true, false, true), 96, 106);
    gallery.add ("Knob small", "input 0 dB", knob (gallery, ParameterIds::inputGain, 0.0f, "Input", true, false, true), 96, 106);
    gallery.add ("Knob small", "output +12 dB", knob (gallery, ParameterIds::outputGain, 12.0f, "Output", true, false, true), 96, 106);
    gallery.add ("Knob small", "output -12 dB", knob (gallery, ParameterIds::outputGain, -12.0f, "Output", true, false, true), 96, 106);
    gallery.add ("Knob small", "disabled", knob (gallery, ParameterIds::outputGain, 12.0f, "Output", true, false, false), 96, 106);
    // An id that is absent from the layout: set ignores it, and the knob has no parameter behind
    // it.
    gallery.add ("Knob small", "no parameter", knob (gallery, "Missing", 0.0f, "Missing", true, false, true), 96, 106);
}

void addValueBoxes (Gallery& gallery)
{
    // Each call adds a box and returns it cast back to ValueBox, so the editing cases can call
    // showEditor after add has sized the box.
    auto box = [&] (const juce::String& state, const juce::String& text, bool enabled, bool amount)
    {
        auto b = std::make_unique<kesh::ui::ValueBox>();
        b->setText (text, juce::dontSendNotification);
        b->setEnabled (enabled);
        if (amount)
            b->setFont (kesh::ui::displayFont (42.0f, false));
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

// Knobs are added before value boxes, so their rows come out in that order.
void addKnobSpecimens (Gallery& gallery)
{
    addKnobs (gallery);
    addValueBoxes (gallery);
}
