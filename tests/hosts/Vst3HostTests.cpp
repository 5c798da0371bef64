// The built VST3 bundle through JUCE's own VST3 hosting, as a host would load it.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadTavrinel (double rate, int block)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TAVRINEL_VST3_PATH);
    if (found.size() != 1)
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found.getFirst(), rate, block, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

TEST (Vst3Host, DescribesThePlugin)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TAVRINEL_VST3_PATH);
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "Tavrinel");
    EXPECT_EQ (found[0]->manufacturerName, "Keshware");
    EXPECT_EQ (found[0]->version, "1.5.0");
    EXPECT_FALSE (found[0]->isInstrument);
    EXPECT_EQ (found[0]->category, "Fx|Distortion"); // what a host's plug-in browser files it under
}

TEST (Vst3Host, ShowsTheTenParametersByName)
{
    auto plugin = loadTavrinel (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const char* names[] = { "Automatic Gain Compensation", "Link", "Bypass", "Input Gain", "Output Gain",
                            "Effect Amount", "Oversampling", "Clip", "Clip Mode", "Clip Softness" };
    // VST3 adds no parameters of its own here: the bypass is one of ours.
    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (params[i]->getName (100), names[i]);
    EXPECT_EQ (params[5]->getText (params[5]->getValue(), 16), "0%");
}

TEST (Vst3Host, ProcessesBlocksAtSeveralRatesAndSizes)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : { 1, 64, 512, 1024 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block));
            auto plugin = loadTavrinel (rate, block);
            ASSERT_NE (plugin, nullptr);
            plugin->prepareToPlay (rate, block);
            const int total = (int) (rate / 10);
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            double energy = 0.0;
            for (int pos = 0; pos < total; pos += block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (pos + i) / rate));
                plugin->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                    {
                        const float s = buffer.getSample (ch, i);
                        ASSERT_TRUE (std::isfinite (s));
                        energy += (double) s * s;
                    }
            }
            EXPECT_GT (energy, 0.0);
            plugin->releaseResources();
        }
}

TEST (Vst3Host, StateRoundTripKeepsEveryParameter)
{
    auto source = loadTavrinel (48000.0, 512);
    ASSERT_NE (source, nullptr);
    const auto& params = source->getParameters();
    const float values[] = { 0.0f, 1.0f, 1.0f, 0.75f, 0.25f, 0.5f, 0.25f, 1.0f, 1.0f, 0.3f };
    for (int i = 0; i < params.size(); ++i)
        params[i]->setValueNotifyingHost (values[i]);
    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto restored = loadTavrinel (48000.0, 512);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    for (int i = 0; i < params.size(); ++i)
        EXPECT_NEAR (restored->getParameters()[i]->getValue(), params[i]->getValue(), 1e-6f) << params[i]->getName (100);
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
