#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace kesh::ui
{
// A row of equal segments, one of them selected. Bound to a choice parameter, a click becomes one host gesture
// and parameter changes from any thread (the audio thread too) come back through an asynchronous update.
class Segmented : public juce::Component,
                  public juce::SettableTooltipClient,
                  public juce::AudioProcessorValueTreeState::Listener,
                  public juce::AsyncUpdater
{
public:
    explicit Segmented (juce::StringArray segmentTexts);
    ~Segmented() override;

    // Binds to a choice parameter of the store: shows its value and sends clicks to the host. Stays bound for life.
    void setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID);

    // The segment under a mouse x: never outside 0 ... count - 1 (-1 only when there are no segments).
    static int indexAt (float x, int width, int count) noexcept;

    std::function<void (int)> onChange;
    juce::StringArray segments;
    int selectedSegment = 0;
    int hoverSegment = -1;
    std::atomic<int> pendingSegment { 0 }; // written by the parameter listener on any thread
    juce::AudioProcessorValueTreeState* boundState = nullptr;
    juce::String boundParamID;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
};
} // namespace kesh::ui
