// tavrinel_render: renders an audio file offline through a VST3 plug-in (see RenderOptions::usage).
// Every file and value is checked before anything is rendered; each mistake is a message and a non-zero exit:
// 2 for a command line this tool cannot read, 1 for a file, a plug-in or a parameter value it cannot use.
#include "HostedParameters.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

// The VST3 interfaces, to ask a plug-in for its latency itself (the SDK's headers are not warning-free).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#pragma GCC diagnostic pop

#include <chrono>
#include <iostream>
#include <limits>

namespace
{
// What list and render throw on any problem and main catches, printing the message and exiting
// with exitCode; only a --param without "=" sets 2, every other failure keeps the default 1.
struct Failure
{
    juce::String message;
    int exitCode = 1;
};

// Prints to the error stream and lets the run go on, unlike a Failure.
void warn (const juce::String& message)
{
    std::cerr << "tavrinel_render: warning: " << message << "\n";
}

// Trims the user's path; a relative path is taken from the working directory.
juce::File fileAt (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path.trim());
}

// ---------------------------------------------------------------------------------------------------
std::optional<Failure> checkPluginPath (const juce::File& bundle)
{
    // Existence is checked before the extension, so a missing "x.vst3" reports no plug-in rather
    // than a wrong kind.
    if (! bundle.exists())
        return Failure { "no plug-in at " + bundle.getFullPathName() };
    if (! bundle.hasFileExtension ("vst3"))
        return Failure { bundle.getFullPathName() + " is not a VST3 plug-in (a .vst3 bundle)" };
    return std::nullopt;
}

std::optional<Failure> checkInput (const juce::File& input, const juce::File& output)
{
    const auto path = input.getFullPathName();
    // A folder is tested before existsAsFile, which is false for folders too, so the user gets the
    // more exact message.
    if (input.isDirectory())
        return Failure { "cannot read " + path + ": it is a folder" };
    if (! input.existsAsFile())
        return Failure { "cannot read " + path + ": no such file" };
    if (! input.hasReadAccess())
        return Failure { "cannot read " + path + ": permission denied" };
    // Refused because render writes the output to a file beside this path and would replace the
    // very file it reads.
    if (input == output)
        return Failure { "--out names the input file " + path + "; give another file" };
    return std::nullopt;
}

// The output is checked before anything is rendered; an existing folder is never replaced.
std::optional<Failure> checkOutput (const juce::File& output)
{
    const auto path = output.getFullPathName();
    if (output.isDirectory())
        return Failure { path + " is a folder; give --out a file name inside it" };
    const auto folder = output.getParentDirectory();
    if (! folder.isDirectory())
        return Failure { "cannot write " + path + ": the folder " + folder.getFullPathName() + " does not exist" };
    // The folder must be writable even when the file exists, since writeWav first writes a
    // temporary file beside the target.
    if (! folder.hasWriteAccess() || (output.exists() && ! output.hasWriteAccess()))
        return Failure { "cannot write " + path + ": permission denied" };
    // Only a warning: writeWav writes WAV data whatever the extension says.
    if (! output.hasFileExtension ("wav"))
        warn ("the output is a WAV file, whatever its name (" + output.getFileName() + ")");
    return std::nullopt;
}

std::unique_ptr<juce::AudioFormatReader> openInput (const juce::File& input, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));
    // The length limit leaves room for render to add the latency in an int; for example,
    // 1,073,741,823 samples plus a latency of 4096 still fits.
    if (reader == nullptr)
        error = "cannot read " + input.getFullPathName() + ": not an audio file this tool reads (WAV or AIFF)";
    else if (reader->numChannels < 1 || reader->sampleRate <= 0.0 || reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        error = "cannot read " + input.getFullPathName() + ": no channels, no sample rate or too long";
    else
        return reader;
    return nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double rate, int block, juce::String& error)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::OwnedArray<juce::PluginDescription> found;
    // Every default format that might host the path adds its descriptions to found; only the first
    // one is loaded below.
    for (auto* format : formats.getFormats())
        if (format->fileMightContainThisPluginType (bundle.getFullPathName()))
            format->findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        error = "cannot load " + bundle.getFullPathName() + ": no VST3 plug-in found in it";
        return nullptr;
    }

    // On failure createPluginInstance may leave error empty, hence the fallback text.
    auto instance = formats.createPluginInstance (*found.getFirst(), rate, block, error);
    if (instance == nullptr)
        error = "cannot load " + bundle.getFullPathName() + ": " + (error.isNotEmpty() ? error : juce::String ("the plug-in refused"));
    return instance;
}

// ---------------------------------------------------------------------------------------------------
// The latency the VST3 reports through its own processing interface; -1 when it cannot be asked.
int reportedLatency (juce::AudioPluginInstance& plugin)
{
    // getExtensions calls visitVST3Client only for a VST3-hosted instance, so for any other format
    // latency stays -1.
    struct Asker : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            using namespace Steinberg;
            auto* component = client.getIComponentPtr();
            Vst::IAudioProcessor* processor = nullptr;
            // queryInterface adds a reference on success, which the release below gives back.
            if (component != nullptr && component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor) == kResultOk
                && processor != nullptr)
            {
                latency = (int) processor->getLatencySamples();
                processor->release();
            }
        }

        int latency = -1;
    } asker;

    plugin.getExtensions (asker);
    return asker.latency;
}

// A VST3 tells its host of a new latency through the message loop, after it has been prepared: let the loop
// run until the host's view agrees with what the plug-in reports, then read it.
int settledLatency (juce::AudioPluginInstance& plugin)
{
    // The loop runs at least once for 5 ms, then keeps going while the host's value differs, for
    // at most 5 seconds; for example, with 64 reported and 0 seen by the host, it waits until the
    // host shows 64 or warns and returns 64. When reported is -1, it returns the host's value
    // after one pass.
    auto* messages = juce::MessageManager::getInstance();
    const int reported = reportedLatency (plugin);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    do
        messages->runDispatchLoopUntil (5);
    while (reported >= 0 && plugin.getLatencySamples() != reported && std::chrono::steady_clock::now() < deadline);

    if (reported >= 0 && plugin.getLatencySamples() != reported)
    {
        warn ("the plug-in reports a latency of " + juce::String (reported) + " samples that never reached its host; using it");
        return reported;
    }
    return plugin.getLatencySamples();
}

// ---------------------------------------------------------------------------------------------------
std::optional<Failure> setParameters (juce::AudioPluginInstance& plugin, const juce::StringArray& assignments)
{
    for (const auto& assignment : assignments)
    {
        // A missing "=" is a command-line form error, so this one exits with 2.
        if (! assignment.contains ("="))
            return Failure { "--param " + assignment.quoted() + " needs the form \"<name or identifier>=<value>\"", 2 };

        // Only the name is trimmed here; the value is everything after the first "=", so
        // "Mode=a=b" passes "a=b" to assign.
        const auto name = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
        auto* param = hostedParameters::find (plugin, name);
        if (param == nullptr)
            return Failure { "no parameter " + name.quoted() + "; --list shows them" };

        const auto outcome = hostedParameters::assign (*param, assignment.fromFirstOccurrenceOf ("=", false, false));
        const auto label = param->getName (1024).trim();
        // An error means nothing was set and ends the run; a warning means the value was set but
        // differs from the text.
        if (outcome.error.isNotEmpty())
            return Failure { label + ": " + outcome.error };
        if (outcome.warning.isNotEmpty())
            warn (label + ": " + outcome.warning);
    }
    return std::nullopt;
}

void printParameters (const juce::AudioProcessor& plugin)
{
    // Shows the values as the plug-in reports them after setting and preparing, so any rounding by
    // the plug-in is visible.
    for (auto* param : plugin.getParameters())
        std::cout << "  " << param->getName (1024).trim() << ": " << param->getCurrentValueAsText().trim() << "\n";
}

void printLevels (const juce::String& path, const juce::AudioBuffer<float>& audio)
{
    // Peak is the largest magnitude over all channels; the RMS is taken over every sample of every
    // channel together.
    float peak = 0.0f;
    double sumSquares = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        peak = juce::jmax (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sumSquares += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    }
    // At least 1 so that an empty buffer gives an RMS of 0 ("-inf") instead of dividing by zero.
    const double count = juce::jmax (1.0, (double) audio.getNumChannels() * audio.getNumSamples());
    const double rms = std::sqrt (sumSquares / count);
    // For example, a peak of 0.5 prints -6.02; silence prints "-inf" instead of taking the
    // logarithm of zero.
    auto toDb = [] (double v) { return v > 0.0 ? juce::String (20.0 * std::log10 (v), 2) : juce::String ("-inf"); };
    std::cout << path << "  peak " << toDb (peak) << " dBFS  rms " << toDb (rms) << " dBFS\n";
}

// Counts samples strictly above the limit in magnitude, so a sample of exactly 1.0 is not counted.
int samplesAbove (const juce::AudioBuffer<float>& audio, float limit)
{
    int count = 0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            count += std::abs (audio.getSample (ch, i)) > limit ? 1 : 0;
    return count;
}

// Written to a temporary file beside the target, which replaces the target only once complete.
std::optional<Failure> writeWav (const juce::File& output, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    juce::TemporaryFile temporary (output);
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (stream->failedToOpen())
        return Failure { "cannot write " + output.getFullPathName() + ": " + stream->getStatus().getErrorMessage() };

    // If no writer is made, the stream is still owned by the unique_ptr and is closed when this
    // returns.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return Failure { "cannot write " + output.getFullPathName() + ": no " + juce::String (bits) + "-bit WAV at this rate" };
    stream.release(); // the writer owns it now

    // The writer is destroyed before the temporary file replaces the target, so the data is
    // flushed and the file closed first; on failure the temporary file is discarded and the target
    // stays as it was.
    const bool written = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) && writer->flush();
    writer.reset();
    if (! written || ! temporary.overwriteTargetFileWithTemporary())
        return Failure { "cannot write " + output.getFullPathName() };
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------
int list (const RenderOptions& options)
{
    // Listing needs no audio, so the plug-in is loaded at a fixed 48 kHz with 512-sample blocks.
    const auto bundle = fileAt (options.plugin);
    if (auto failure = checkPluginPath (bundle))
        throw *failure;
    juce::String error;
    auto plugin = loadPlugin (bundle, 48000.0, 512, error);
    if (plugin == nullptr)
        throw Failure { error };

    std::cout << plugin->getName() << " (" << plugin->getPluginDescription().pluginFormatName << "), "
              << plugin->getParameters().size() << " parameters: name (identifier): value, values\n";
    for (auto* param : plugin->getParameters())
        std::cout << "  " << hostedParameters::describe (*param) << "\n";
    return 0;
}

int render (const RenderOptions& options)
{
    const auto bundle = fileAt (options.plugin);
    const auto input = fileAt (options.input);
    const auto output = fileAt (options.output);
    // All three paths are checked before the input is read or the plug-in loaded.
    if (auto failure = checkPluginPath (bundle))
        throw *failure;
    if (auto failure = checkInput (input, output))
        throw *failure;
    if (auto failure = checkOutput (output))
        throw *failure;

    juce::String error;
    auto reader = openInput (input, error);
    if (reader == nullptr)
        throw Failure { error };
    const int sourceChannels = (int) reader->numChannels;
    // More than two channels are cut to the first two; the plug-in is given mono or stereo only.
    const int channels = juce::jmin (sourceChannels, 2);
    const int length = (int) reader->lengthInSamples;
    const double rate = reader->sampleRate;
    if (sourceChannels > 2)
        std::cout << input.getFileName() << " has " << sourceChannels << " channels; rendering channels 1 and 2 as stereo\n";

    // The plug-in is loaded at the input file's own rate, so no resampling takes place.
    auto plugin = loadPlugin (bundle, rate, options.blockSize, error);
    if (plugin == nullptr)
        throw Failure { error };

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! plugin->setBusesLayout (layout))
        throw Failure { "the plug-in refuses " + set.getDescription().toLowerCase() + " audio" };

    // Parameters are set before prepareToPlay, so the latency read afterwards reflects them.
    if (auto failure = setParameters (*plugin, options.params))
        throw *failure;

    plugin->setNonRealtime (true);
    plugin->prepareToPlay (rate, options.blockSize);
    // Read only after prepareToPlay, since that is when a VST3 announces its latency.
    const int latency = settledLatency (*plugin);

    std::cout << "Rendering " << input.getFileName() << " (" << juce::String (rate, 0) << " Hz) through " << plugin->getName()
              << ", latency " << latency << " samples, with:\n";
    printParameters (*plugin);

    // The latency samples after the input stay cleared to silence and are fed through to push out
    // the plug-in's delayed audio; for example, 48000 input samples with a latency of 64 process
    // 48064 samples.
    juce::AudioBuffer<float> audio (channels, length + latency);
    audio.clear();
    // The right channel is read only for stereo; mono takes just the file's first channel.
    reader->read (&audio, 0, length, 0, true, channels > 1);

    juce::AudioBuffer<float> block (channels, options.blockSize);
    juce::MidiBuffer midi;
    // Works in place on the whole buffer block by block; the last block is shorter, so 1100
    // samples in blocks of 512 run as 512, 512 and 76.
    for (int pos = 0; pos < length + latency; pos += options.blockSize)
    {
        const int n = juce::jmin (options.blockSize, length + latency - pos);
        // Resizing without reallocating keeps the block's memory across the loop even when the
        // last block is shorter.
        block.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, audio, ch, pos, n);
        plugin->processBlock (block, midi);
        for (int ch = 0; ch < channels; ++ch)
            audio.copyFrom (ch, pos, block, ch, 0, n);
        // Cleared each block because the plug-in may write MIDI into it.
        midi.clear();
    }
    plugin->releaseResources();

    // The first latency samples are the plug-in's delay; what follows lines up with the input.
    juce::AudioBuffer<float> aligned (channels, length);
    // Skipping the first latency samples makes sample 0 of the output line up with sample 0 of the
    // input.
    for (int ch = 0; ch < channels; ++ch)
        aligned.copyFrom (ch, 0, audio, ch, latency, length);

    // Only integer formats clip; the 32-bit float default keeps values above 1.0.
    if (options.bits < 32)
        if (const int clipped = samplesAbove (aligned, 1.0f); clipped > 0)
            warn (juce::String (clipped) + " samples above 0 dBFS are clipped in the " + juce::String (options.bits)
                  + "-bit file; leave out --bits to keep them in 32-bit floating point");

    if (auto failure = writeWav (output, aligned, rate, options.bits))
        throw *failure;
    // Levels come from the float buffer, so for 16- or 24-bit files they show levels before
    // clipping.
    printLevels (output.getFullPathName(), aligned);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // Sets up JUCE's message manager, which loading plug-ins and settledLatency's dispatch loop
    // rely on.
    juce::ScopedJuceInitialiser_GUI juceSetUp;
    juce::StringArray args;
    // Arguments are taken as UTF-8 so that non-ASCII paths and parameter values survive.
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    RenderOptions options;
    if (const auto problem = RenderOptions::parse (args, options); problem.isNotEmpty())
    {
        std::cerr << "tavrinel_render: " << problem << "\n" << RenderOptions::usage();
        return 2;
    }
    // Checked only after a successful parse; parse skips its checks for required options when help
    // is set.
    if (options.help)
    {
        std::cout << RenderOptions::usage();
        return 0;
    }

    try
    {
        // Any Failure thrown while listing or rendering ends here as an error message and its exit
        // code.
        return options.list ? list (options) : render (options);
    }
    catch (const Failure& failure)
    {
        std::cerr << "tavrinel_render: error: " << failure.message << "\n";
        return failure.exitCode;
    }
}
