#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <numeric>
#include <vector>

namespace test
{
// The parameters' change gestures as a host learns of them: JUCE's plug-in wrappers listen to the processor.
class GestureWatch final : private juce::AudioProcessorListener
{
public:
    explicit GestureWatch (juce::AudioProcessor& p) : processor (p), open ((size_t) p.getParameters().size())
    {
        processor.addListener (this);
    }

    ~GestureWatch() override { processor.removeListener (this); }

    // Gestures begun and not yet ended on a parameter, and on all of them.
    int openOn (const juce::AudioProcessorParameter& parameter) const { return open.at ((size_t) parameter.getParameterIndex()).load(); }
    int openInAll() const
    {
        return std::accumulate (open.begin(), open.end(), 0, [] (int sum, const std::atomic<int>& n) { return sum + n.load(); });
    }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++open.at ((size_t) index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { --open.at ((size_t) index); }

    juce::AudioProcessor& processor;
    std::vector<std::atomic<int>> open;
};
} // namespace test
