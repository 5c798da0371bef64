// tavrinel_render as its users run it: whole command lines against the built VST3, their exit codes and what
// they print, and the files they write.
#include "kesh/ScratchFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
// Sample rate of every file written here and of the sine's phase; 4800 samples are a tenth of a
// second at it.
constexpr double rate = 48000.0;

// ASSERT_ inside this void helper records the failure but returns only from the helper, so the
// calling test runs on.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, int bits = 32)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// What `readWav` reports, so a test can check the format the tool chose as well as the samples.
struct WavFile
{
    juce::AudioBuffer<float> audio;
    unsigned bits = 0;
    bool floatingPoint = false;
};

// Returns an empty result (0 bits, no channels) when the file can't be opened as WAV, so the
// checks then fail on those values.
WavFile readWav (const juce::File& file)
{
    WavFile result;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return result;
    result.bits = reader->bitsPerSample;
    result.floatingPoint = reader->usesFloatingPointData;
    result.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&result.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

// One sample of `height` at the start of each channel and silence after it, so the response's peak
// position shows any delay.
juce::AudioBuffer<float> impulse (int channels, int length, float height)
{
    juce::AudioBuffer<float> audio (channels, length);
    audio.clear();
    for (int c = 0; c < channels; ++c)
        audio.setSample (c, 0, height);
    return audio;
}

// A 220 Hz sine, alike on every channel; 4800 samples at 48 kHz hold 22 whole cycles, starting at
// 0.
juce::AudioBuffer<float> sine (int channels, int length, float peak)
{
    juce::AudioBuffer<float> audio (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i, peak * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
    return audio;
}

// `exitCode` stays -1 when the process can't start or doesn't finish within the wait.
struct ToolRun
{
    int exitCode = -1;
    juce::String output; // standard output and error together
};

class RenderTool : public ::testing::Test
{
protected:
    // Fixtures for the cases: stereo, mono and six-channel sines, a stereo impulse, a text file
    // named like a WAV, a folder, and an empty folder named like a VST3 bundle.
    void SetUp() override
    {
        writeWav (scratch.file ("in.wav"), sine (2, 4800, 0.25f));
        writeWav (scratch.file ("mono.wav"), sine (1, 4800, 0.25f));
        writeWav (scratch.file ("six.wav"), sine (6, 4800, 0.25f));
        writeWav (scratch.file ("impulse.wav"), impulse (2, 4800, 0.5f));
        scratch.file ("text.wav").replaceWithText ("not audio");
        scratch.file ("folder").createDirectory();
        scratch.file ("empty.vst3").createDirectory();
    }

    // Runs the tool with arguments in which {vst3} stands for the built bundle and {dir} for the scratch folder.
    ToolRun run (const juce::StringArray& args)
    {
        // The tool's and the bundle's paths come from macros defined for this compile.
        juce::StringArray command { TAVRINEL_RENDER_PATH };
        for (auto arg : args)
            command.add (arg.replace ("{vst3}", TAVRINEL_VST3_PATH).replace ("{dir}", scratch.folder.getFullPathName()));

        juce::ChildProcess process;
        ToolRun result;
        // A process that won't start leaves the result at -1, which fails any expected code.
        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return result;
        // All output is drained before waiting, so a child that fills its output pipe can't stall
        // while the test waits on it.
        result.output = process.readAllProcessOutput();
        // Up to a minute; a timeout leaves the exit code at -1.
        if (process.waitForProcessToFinish (60000))
            result.exitCode = (int) process.getExitCode();
        return result;
    }

    ScratchFolder scratch;
};

// ---------------------------------------------------------------------------------------------------
TEST_F (RenderTool, EachCommandLineExitsWithItsCodeAndSaysWhy)
{
    // A complete working render; `with` appends to it, so each such case differs from a success by
    // its extra arguments alone.
    const juce::StringArray render { "--plugin", "{vst3}", "--in", "{dir}/in.wav", "--out", "{dir}/out.wav" };
    auto with = [&] (juce::StringArray extra) {
        auto args = render;
        args.addArray (extra);
        return args;
    };

    // Exit codes in the table: 2 for a malformed command line, 1 for a file, plug-in or value
    // refused, 0 for a render, with or without warnings.
    struct Case
    {
        juce::StringArray args;
        int exitCode;
        std::vector<const char*> says;
    };
    // Each `says` entry must appear somewhere in the combined output; parameter names and values
    // are matched loosely, ignoring case and spaces.
    const Case cases[] = {
        // The command line itself.
        { {}, 2, { "--plugin is missing", "usage:" } },
        { { "--help" }, 0, { "usage:", "--list" } },
        { with ({ "--frobnicate" }), 2, { "unknown option \"--frobnicate\"" } },
        { with ({ "--block", "abc" }), 2, { "--block needs a whole number of samples from 1 to 65536, not \"abc\"" } },
        { with ({ "--block", "0" }), 2, { "--block needs a whole number" } },
        { with ({ "--block", "-64" }), 2, { "--block needs a whole number" } },
        { with ({ "--block" }), 2, { "--block needs a value" } },
        { with ({ "--bits", "20" }), 2, { "--bits takes 16, 24 or 32, not \"20\"" } },
        { with ({ "--in", "{dir}/mono.wav" }), 2, { "--in is given twice" } },
        { with ({ "--param", "Effect Amount" }), 2, { "needs the form" } },
        { { "--plugin", "{vst3}", "--in", "{dir}/in.wav" }, 2, { "--out is missing" } },
        { { "--plugin", "{vst3}", "--list", "--in", "{dir}/in.wav" }, 2, { "--list takes only --plugin" } },

        // Files.
        { { "--plugin", "{dir}/none.vst3", "--in", "{dir}/in.wav", "--out", "{dir}/out.wav" }, 1, { "no plug-in at", "none.vst3" } },
        { { "--plugin", "{dir}/in.wav", "--in", "{dir}/in.wav", "--out", "{dir}/out.wav" }, 1, { "is not a VST3 plug-in" } },
        { { "--plugin", "{dir}/empty.vst3", "--in", "{dir}/in.wav", "--out", "{dir}/out.wav" }, 1, { "cannot load", "empty.vst3: no VST3 plug-in found in it" } },
        { { "--plugin", "{vst3}", "--in", "{dir}/missing.wav", "--out", "{dir}/out.wav" }, 1, { "cannot read", "missing.wav: no such file" } },
        { { "--plugin", "{vst3}", "--in", "{dir}/text.wav", "--out", "{dir}/out.wav" }, 1, { "text.wav: not an audio file this tool reads" } },
        { { "--plugin", "{vst3}", "--in", "{dir}/folder", "--out", "{dir}/out.wav" }, 1, { "folder: it is a folder" } },
        { { "--plugin", "{vst3}", "--in", "{dir}/in.wav", "--out", "{dir}/nowhere/out.wav" }, 1, { "the folder", "nowhere does not exist" } },
        { { "--plugin", "{vst3}", "--in", "{dir}/in.wav", "--out", "{dir}/folder" }, 1, { "folder is a folder; give --out a file name" } },
        { { "--plugin", "{vst3}", "--in", "{dir}/in.wav", "--out", "{dir}/in.wav" }, 1, { "--out names the input file" } },

        // Parameters and their values.
        { with ({ "--param", "Effect Amount=banana" }), 1, { "Effect Amount: \"banana\" is not a value it takes", "0% to 100%" } },
        { with ({ "--param", "Effect Amount=" }), 1, { "Effect Amount: no value given" } },
        { with ({ "--param", "Clip Mode=Bogus" }), 1, { "Clip Mode: \"Bogus\" is not one of Digital, Transformer, Diode" } },
        { with ({ "--param", "Oversampling=32x" }), 1, { "Oversampling: \"32x\" is not one of Off, 2x, 4x, 8x, 16x" } },
        { with ({ "--param", "Clip Softness=Soft" }), 1, { "Clip Softness: \"Soft\" is not a value" } },
        { with ({ "--param", "Loudness=3" }), 1, { "no parameter \"Loudness\"; --list shows them" } },
        { with ({ "--param", "Effect Amount=-20%" }), 0, { "warning: Effect Amount: \"-20%\" reads as 20%", "Effect Amount: 20%" } },
        { with ({ "--param", "Input Gain=99 dB" }), 0, { "warning: Input Gain: \"99 dB\" reads as +42.0 dB" } },
        { with ({ "--param", "effect amount=60%", "--param", "CLIP MODE=diode", "--param", "Clip Softness=hard" }), 0,
          { "Effect Amount: 60%", "Clip Mode: Diode", "Clip Softness: Hard" } },
        { with ({ "--param", "InputGain=+3.5 dB", "--param", "tavrinel=50", "--param", "outputgain=-6dB" }), 0,
          { "Input Gain: +3.5 dB", "Effect Amount: 50%", "Output Gain: -6.0 dB" } },

        // What the render says besides.
        { with ({}), 0, { "latency 65 samples", "Automatic Gain Compensation: On", "Oversampling: 8x", "out.wav  peak" } },
        { { "--plugin", "{vst3}", "--in", "{dir}/six.wav", "--out", "{dir}/out.wav" }, 0, { "six.wav has 6 channels; rendering channels 1 and 2 as stereo" } },
        { { "--plugin", "{vst3}", "--list" }, 0,
          { "Tavrinel (VST3), 10 parameters", "Oversampling (Oversampling): 8x, one of Off, 2x, 4x, 8x, 16x",
            "Effect Amount (tavrinel): 0%, from 0% to 100%", "Clip Softness (ClipKnee): 50%, from Hard to 100%" } },
    };

    // Every case is a separate process, so no case sees a parameter set by another.
    for (const auto& c : cases)
    {
        const auto result = run (c.args);
        // Puts the command line and everything it printed into any failure below.
        SCOPED_TRACE (c.args.joinIntoString (" ") + "\n" + result.output);
        EXPECT_EQ (result.exitCode, c.exitCode);
        for (const char* text : c.says)
            EXPECT_TRUE (result.output.contains (text)) << "missing: " << text;
        // A successful render prints a peak line for the file it wrote, so a failing run that
        // prints "peak" went ahead and rendered.
        if (c.exitCode != 0)
        {
            EXPECT_FALSE (result.output.contains ("peak")) << "rendered all the same";
        }
    }

    // Checked after every case has run, since one case named the folder as --out and another named
    // a file inside the missing folder.
    EXPECT_TRUE (scratch.file ("folder").isDirectory()); // refused as --out, never replaced
    EXPECT_FALSE (scratch.file ("nowhere").exists());
}

TEST_F (RenderTool, WritesFloatingPointByDefaultSoLevelsAboveFullScaleSurvive)
{
    // A 0.9 sine with +12 dB of output gain (about 3.98 times) and compensation turned off, for
    // output meant to go past full scale.
    writeWav (scratch.file ("hot.wav"), sine (2, 4800, 0.9f));
    const juce::StringArray hot { "--plugin", "{vst3}", "--in", "{dir}/hot.wav", "--param", "Output Gain=+12 dB",
                                  "--param", "Automatic Gain Compensation=Off" };

    // Starts from `hot` again for each run, so one run's --out and --bits never carry into the
    // next.
    auto args = hot;
    args.addArray ({ "--out", "{dir}/float.wav" });
    const auto floatRun = run (args);
    ASSERT_EQ (floatRun.exitCode, 0) << floatRun.output;
    const auto floatFile = readWav (scratch.file ("float.wav"));
    EXPECT_TRUE (floatFile.floatingPoint);
    EXPECT_EQ (floatFile.bits, 32u);
    EXPECT_EQ (floatFile.audio.getNumChannels(), 2);
    EXPECT_EQ (floatFile.audio.getNumSamples(), 4800);
    // A magnitude above 1.0 survives only in a floating-point file.
    EXPECT_GT (floatFile.audio.getMagnitude (0, 4800), 1.0f);
    EXPECT_FALSE (floatRun.output.contains ("warning"));

    args = hot;
    args.addArray ({ "--out", "{dir}/int24.wav", "--bits", "24" });
    const auto intRun = run (args);
    ASSERT_EQ (intRun.exitCode, 0) << intRun.output;
    const auto intFile = readWav (scratch.file ("int24.wav"));
    EXPECT_FALSE (intFile.floatingPoint);
    EXPECT_EQ (intFile.bits, 24u);
    // Only the integer file clips, so only it warns.
    EXPECT_TRUE (intRun.output.contains ("samples above 0 dBFS are clipped in the 24-bit file")) << intRun.output;

    // A mono input must come back mono rather than widened to stereo.
    args = { "--plugin", "{vst3}", "--in", "{dir}/mono.wav", "--out", "{dir}/mono-out.wav" };
    ASSERT_EQ (run (args).exitCode, 0);
    EXPECT_EQ (readWav (scratch.file ("mono-out.wav")).audio.getNumChannels(), 1);
}

// The VST3 reports its latency through the message loop after preparation; a file rendered before that
// arrived came out late by the whole latency.
TEST_F (RenderTool, AnImpulseComesOutAtSampleZeroAtEveryOversampling)
{
    // The peak position of the first pass ("Off"), against which every oversampling factor is
    // compared.
    int processedPeakAt = -1;
    for (const char* factor : { "Off", "2x", "4x", "8x", "16x" })
    {
        SCOPED_TRACE (factor);
        const juce::String setting = juce::String ("Oversampling=") + factor;

        // Bypassed, the output is the input delayed by exactly the reported latency, which the tool removes.
        auto bypassed = run ({ "--plugin", "{vst3}", "--in", "{dir}/impulse.wav", "--out", "{dir}/bypassed.wav",
                               "--param", setting, "--param", "Bypass=On", "--block", "256" });
        ASSERT_EQ (bypassed.exitCode, 0) << bypassed.output;
        const auto dry = readWav (scratch.file ("bypassed.wav"));
        ASSERT_EQ (dry.audio.getNumSamples(), 4800);
        // Exact equality: the delay removed must be exactly the reported latency, or the 0.5 lands
        // on another sample.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < dry.audio.getNumSamples(); ++i)
                ASSERT_EQ (dry.audio.getSample (c, i), i == 0 ? 0.5f : 0.0f) << "channel " << c << ", sample " << i;

        // Processed, the impulse's response peaks where it does without oversampling.
        auto processed = run ({ "--plugin", "{vst3}", "--in", "{dir}/impulse.wav", "--out", "{dir}/processed.wav",
                                "--param", setting, "--param", "Automatic Gain Compensation=Off" });
        ASSERT_EQ (processed.exitCode, 0) << processed.output;
        const auto wet = readWav (scratch.file ("processed.wav"));
        // Channel 0 only; the strict comparison keeps the earliest of equal peaks.
        int peakAt = 0;
        for (int i = 0; i < wet.audio.getNumSamples(); ++i)
            if (std::abs (wet.audio.getSample (0, i)) > std::abs (wet.audio.getSample (0, peakAt)))
                peakAt = i;
        if (processedPeakAt < 0)
            processedPeakAt = peakAt;
        EXPECT_EQ (peakAt, processedPeakAt);
        // Within the first four samples, so no factor leaves its latency in the file.
        EXPECT_LT (peakAt, 4);
    }
}
} // namespace
