// Loading preset files that stay under the size cap but hold far more than a preset ever does: tens of
// thousands of attributes on the parameters element, named in ascending or descending order.
#include <plugin/PluginProcessor.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
juce::String crowdedPreset (int attributes, bool descending)
{
    juce::String text;
    text.preallocateBytes ((size_t) attributes * 12 + 100);
    text << "<TavrinelPreset version=\"2\"><Params tavrinel=\"40\"";

    for (int i = 0; i < attributes; ++i)
        text << " p" << juce::String (descending ? attributes - i : i).paddedLeft ('0', 5) << "=\"1\"";

    return text + "/></TavrinelPreset>";
}

void loadCrowdedPreset (benchmark::State& state)
{
    juce::MessageManager::getInstance();
    const auto attributes = (int) state.range (0);
    const bool descending = state.range (1) != 0;

    juce::TemporaryFile file (".keshpr");
    file.getFile().replaceWithText (crowdedPreset (attributes, descending));
    auto processor = std::make_unique<TavrinelProcessor>();

    for (auto _ : state)
        benchmark::DoNotOptimize (processor->loadPreset (file.getFile()));

    state.SetLabel (juce::String (file.getFile().getSize() / 1024).toStdString() + " KiB");
}

BENCHMARK (loadCrowdedPreset)
    ->ArgNames ({ "attributes", "descending" })
    ->ArgsProduct ({ { 20000, 90000 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);
} // namespace
