#include "kesh/AppSettings.h"

#include <benchmark/benchmark.h>

namespace
{
// A folder of its own holding a settings file with the given number of keys, as the writer renders them; short
// names keep 30,000 keys inside the reader's size limit.
class SettingsFixture
{
public:
    explicit SettingsFixture (int keys)
    {
        folder.createDirectory();
        juce::MemoryOutputStream text;
        text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n";

        for (int i = 0; i < keys; ++i)
            text << "  <VALUE name=\"k" << i << "\" val=\"" << (i % 10) << "\"/>\r\n";

        text << "</PROPERTIES>\r\n";
        file.replaceWithData (text.getData(), text.getDataSize());
    }

    ~SettingsFixture() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kesh-bench", "");
    const juce::File file = folder.getChildFile ("Tavrinel.settings");
};

// What the editor's open does: the store reads the whole file.
void settingsOpen (benchmark::State& state)
{
    SettingsFixture fixture (static_cast<int> (state.range (0)));

    for (auto _ : state)
    {
        kesh::AppSettings store (fixture.file);
        benchmark::DoNotOptimize (store.props.getDoubleValue ("uiScale", 1.0));
    }
}

// An editor opened, one key changed, the editor closed: the read, the merge and the rewrite of the whole file.
void settingsOpenSetClose (benchmark::State& state)
{
    SettingsFixture fixture (static_cast<int> (state.range (0)));
    int round = 0;

    for (auto _ : state)
    {
        kesh::AppSettings store (fixture.file);
        store.set ("uiScale", 1.0 + (++round % 2) * 0.25);
    }
}
} // namespace

BENCHMARK (settingsOpen)->Arg (1000)->Arg (10000)->Arg (30000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (settingsOpenSetClose)->Arg (1000)->Arg (10000)->Arg (30000)->Unit (benchmark::kMillisecond)->UseRealTime();
