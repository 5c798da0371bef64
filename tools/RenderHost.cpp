// tavrinel_render: renders an audio file offline through a VST3 plug-in.
//   tavrinel_render --plugin <bundle.vst3> --in <in.wav> --out <out.wav> [--param "<name or id>=<text>"]... [--block N]
// Parameter values are given as the plug-in shows them ("50%", "-6 dB", "On"). The output is aligned for the
// plug-in's reported latency, and the tool prints the output's path, peak and RMS levels in dBFS.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
struct Options
{
    juce::String plugin, input, output;
    juce::StringArray params;
    int blockSize = 512;
};

bool parseOptions (const juce::StringArray& args, Options& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (! hasValue)
            return false;
        if (arg == "--plugin") options.plugin = args[++i];
        else if (arg == "--in") options.input = args[++i];
        else if (arg == "--out") options.output = args[++i];
        else if (arg == "--param") options.params.add (args[++i]);
        else if (arg == "--block") options.blockSize = juce::jlimit (1, 65536, args[++i].getIntValue());
        else return false;
    }
    return options.plugin.isNotEmpty() && options.input.isNotEmpty() && options.output.isNotEmpty();
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& path, double rate, int block)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : formats.getFormats())
        if (format->fileMightContainThisPluginType (path))
            format->findAllTypesForFile (found, path);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    auto instance = formats.createPluginInstance (*found.getFirst(), rate, block, error);
    if (instance == nullptr)
        std::cerr << "cannot load plug-in: " << error << "\n";
    return instance;
}

bool setParameter (juce::AudioPluginInstance& plugin, const juce::String& assignment)
{
    const auto name = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    for (auto* param : plugin.getParameters())
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param);
        const bool matches = param->getName (256) == name || (hosted != nullptr && hosted->getParameterID() == name);
        if (matches)
        {
            param->setValueNotifyingHost (param->getValueForText (text));
            return true;
        }
    }
    return false;
}

void printLevels (const juce::String& path, const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    double sumSquares = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        peak = juce::jmax (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sumSquares += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    }
    const double count = juce::jmax (1.0, (double) audio.getNumChannels() * audio.getNumSamples());
    const double rms = std::sqrt (sumSquares / count);
    auto toDb = [] (double v) { return v > 0.0 ? juce::String (20.0 * std::log10 (v), 2) : juce::String ("-inf"); };
    std::cout << path << "  peak " << toDb (peak) << " dBFS  rms " << toDb (rms) << " dBFS\n";
}

int render (const Options& options)
{
    juce::AudioFormatManager audioFormats;
    audioFormats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (audioFormats.createReaderFor (juce::File (options.input)));
    if (reader == nullptr)
    {
        std::cerr << "cannot read " << options.input << "\n";
        return 1;
    }
    const int channels = (int) juce::jlimit (1u, 2u, reader->numChannels);
    const int length = (int) reader->lengthInSamples;
    const double rate = reader->sampleRate;

    auto plugin = loadPlugin (options.plugin, rate, options.blockSize);
    if (plugin == nullptr)
        return 1;

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! plugin->setBusesLayout (layout))
    {
        std::cerr << "the plug-in refuses a " << channels << "-channel layout\n";
        return 1;
    }
    for (const auto& assignment : options.params)
        if (! setParameter (*plugin, assignment))
        {
            std::cerr << "no parameter named in: " << assignment << "\n";
            return 1;
        }

    plugin->setNonRealtime (true);
    plugin->prepareToPlay (rate, options.blockSize);
    const int latency = plugin->getLatencySamples();

    juce::AudioBuffer<float> input (channels, length + latency);
    input.clear();
    reader->read (&input, 0, length, 0, true, channels > 1);

    juce::AudioBuffer<float> output (channels, length + latency);
    juce::AudioBuffer<float> block (channels, options.blockSize);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < length + latency; pos += options.blockSize)
    {
        const int n = juce::jmin (options.blockSize, length + latency - pos);
        block.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, input, ch, pos, n);
        plugin->processBlock (block, midi);
        for (int ch = 0; ch < channels; ++ch)
            output.copyFrom (ch, pos, block, ch, 0, n);
    }
    plugin->releaseResources();

    juce::AudioBuffer<float> aligned (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        aligned.copyFrom (ch, 0, output, ch, latency, length);

    juce::File outFile (options.output);
    outFile.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (outFile), rate, (unsigned) channels, 24, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (aligned, 0, length))
    {
        std::cerr << "cannot write " << options.output << "\n";
        return 1;
    }
    writer.reset();
    printLevels (outFile.getFullPathName(), aligned);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    Options options;
    if (! parseOptions (args, options))
    {
        std::cerr << "usage: tavrinel_render --plugin <bundle.vst3> --in <in.wav> --out <out.wav> "
                     "[--param \"<name or id>=<text>\"]... [--block N]\n";
        return 2;
    }
    return render (options);
}
