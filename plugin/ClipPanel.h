#pragma once

#include "kesh/ui/FineSlider.h"
#include "kesh/ui/Segmented.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The clipper's pop-up card: character and softness, opened above the Clip LED's arrow. The panel covers the
// whole body to catch clicks outside its card, which close it; only the card is drawn.
class ClipPanel : public juce::Component,
                  private juce::AudioProcessorValueTreeState::Listener,
                  private juce::AsyncUpdater
{
public:
    explicit ClipPanel (juce::AudioProcessorValueTreeState& parameters);
    ~ClipPanel() override;

    // Places the card for an anchor (the Clip LED's bounds in the panel's coordinates) and shows the panel.
    void open (juce::Rectangle<int> anchor);

    // Pure placement: the card and the caret's x for a panel size and an anchor.
    struct Placement
    {
        juce::Rectangle<int> card;
        int caretX;
    };
    static Placement place (int panelWidth, int panelHeight, juce::Rectangle<int> anchor);

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // Hides the panel and tells the editor (onClose).
    void close();

    std::function<void()> onClose;

    juce::AudioProcessorValueTreeState& parameters;
    kesh::ui::Segmented characterSelector;
    kesh::ui::FineSlider softnessSlider;
    std::unique_ptr<juce::SliderParameterAttachment> softnessAttachment;
    juce::Rectangle<int> cardArea, characterCaptionArea, softnessCaptionArea;
    int caretX = 0;
    juce::String kneeText;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void refreshKneeText();
    juce::Path cardPath() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipPanel)
};
