// The editor's cost on the message thread, headless: its 33 ms timer with the meters moving as they do on real
// audio, and the painting of exactly what it asks to repaint, the way JUCE's Linux window paints it (the dirty
// rectangles at device pixels into an image, clipped to them); and the time from createEditor to the first
// complete paint. The window is 712 x 560 at device scale 1 and 2 (a HiDPI display).
//   build/bench/bench/tavrinel_editor_bench     (core% is the share of one core at 30 ticks per second)
#include <plugin/ParameterIds.h>
#include <plugin/PluginProcessor.h>
#include <plugin/TavrinelEditor.h>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <time.h>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int tickMs = TavrinelEditor::timerMs;
constexpr int samplesPerTick = (int) (sampleRate * tickMs / 1000.0); // 1584
constexpr int blockSize = samplesPerTick / 3;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// What the two meter records hold at one tick.
struct MeterFrame
{
    std::array<float, 5> in, out;
};

void store (TavrinelEngine::Meter& m, const std::array<float, 5>& v)
{
    m.rmsDbL = v[0];
    m.rmsDbR = v[1];
    m.peakDbL = v[2];
    m.peakDbR = v[3];
    m.maxTruePeakDb = v[4];
}

std::array<float, 5> load (const TavrinelEngine::Meter& m)
{
    return { m.rmsDbL.load(), m.rmsDbR.load(), m.peakDbL.load(), m.peakDbR.load(), m.maxTruePeakDb.load() };
}

// Ten seconds of a beat (kick every half second, a hat on the off-beats) over a pulsing chord, played
// through the processor; the records are taken every 33 ms, as the editor's timer would find them.
const std::vector<MeterFrame>& recordedMeters()
{
    static const auto frames = []
    {
        TavrinelProcessor processor;
        processor.apvts.getParameter (ParameterIds::amount)->setValueNotifyingHost (0.6f);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (3);
        std::vector<MeterFrame> out;
        const int ticks = 10 * 1000 / tickMs;
        for (int t = 0, n = 0; t < ticks; ++t)
        {
            for (int b = 0; b < samplesPerTick / blockSize; ++b)
            {
                for (int i = 0; i < blockSize; ++i, ++n)
                {
                    const double s = n / sampleRate;
                    const double beat = std::fmod (s, 0.5);
                    const double kick = std::exp (-beat * 18.0) * std::sin (juce::MathConstants<double>::twoPi * (50.0 + 90.0 * std::exp (-beat * 30.0)) * beat);
                    const double offBeat = std::fmod (s + 0.25, 0.5);
                    const double hat = std::exp (-offBeat * 60.0) * (random.nextDouble() - 0.5);
                    const double swell = 0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * 0.3 * s);
                    const auto tone = [s] (double hz) { return std::sin (juce::MathConstants<double>::twoPi * hz * s); };
                    const double chord = swell * (tone (220.0) + 0.7 * tone (277.2) + 0.5 * tone (329.6));
                    block.setSample (0, i, (float) (0.5 * kick + 0.2 * hat + 0.12 * chord));
                    block.setSample (1, i, (float) (0.5 * kick + 0.15 * hat + 0.1 * chord));
                }
                processor.processBlock (block, midi);
            }
            out.push_back ({ load (processor.engine.inputMeter), load (processor.engine.outputMeter) });
        }
        return out;
    }();
    return frames;
}

// Collects what the editor asks to repaint. The editor is the top level here, so JUCE hands every repaint
// that reaches it to this object and never paints through it.
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : owner (c) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        dirty.add (owner.getLocalBounds());
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        dirty.add (area);
        return false;
    }
    void releaseResources() override {}

    juce::Component& owner;
    juce::RectangleList<int> dirty;
};

// Paints the dirty region as the Linux window does: device pixels, an image the size of the region's bounds
// (kept between frames), each rectangle cleared, the whole editor painted clipped to the rectangles.
class Window
{
public:
    explicit Window (float deviceScale) : scale (deviceScale) {}

    void paint (juce::Component& editor, const juce::RectangleList<int>& dirty)
    {
        juce::RectangleList<int> device;
        for (const auto& r : dirty)
            device.add (r * scale);
        const auto total = device.getBounds();
        if (total.isEmpty())
            return;

        if (image.isNull() || image.getWidth() < total.getWidth() || image.getHeight() < total.getHeight())
            image = juce::Image (juce::Image::ARGB, total.getWidth(), total.getHeight(), true);

        juce::RectangleList<int> clip (device);
        clip.offsetAll (-total.getX(), -total.getY());
        for (const auto& r : device)
            image.clear (r - total.getPosition());

        auto context = editor.getLookAndFeel().createGraphicsContext (image, -total.getPosition(), clip);
        context->addTransform (juce::AffineTransform::scale (scale));
        juce::Graphics g (*context);
        editor.paintEntireComponent (g, true);
        paintedPixels += area (device);
    }

    static double area (const juce::RectangleList<int>& list)
    {
        double sum = 0.0;
        for (const auto& r : list)
            sum += (double) r.getWidth() * (double) r.getHeight();
        return sum;
    }

    const float scale;
    juce::Image image;
    double paintedPixels = 0.0;
};

std::unique_ptr<TavrinelEditor> openEditor (TavrinelProcessor& processor)
{
    std::unique_ptr<TavrinelEditor> editor (dynamic_cast<TavrinelEditor*> (processor.createEditor()));
    editor->setVisible (true);
    return editor;
}

void closeEditor (TavrinelProcessor& processor, std::unique_ptr<TavrinelEditor>& editor)
{
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

// createEditor to the end of the first complete paint, wall time. The first opening in the process (fonts,
// typefaces and the grain built) is reported as first_ms; the timed iterations open warm.
void editorOpening (benchmark::State& state)
{
    static std::optional<double> firstMs;
    const float scale = (float) state.range (0);
    TavrinelProcessor processor;

    for (auto _ : state)
    {
        const auto started = std::chrono::steady_clock::now();
        auto editor = openEditor (processor);
        Window window (scale);
        window.paint (*editor, juce::RectangleList<int> (editor->getLocalBounds()));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        state.SetIterationTime (took.count());
        if (! firstMs.has_value())
            firstMs = 1000.0 * took.count();
        closeEditor (processor, editor);
    }
    state.counters["first_ms"] = *firstMs;
}

// Timer ticks with the meters moving, each followed by the paint of what it made dirty.
void editorTicks (benchmark::State& state)
{
    const float scale = (float) state.range (0);
    const auto& frames = recordedMeters();
    TavrinelProcessor processor;
    auto editor = openEditor (processor);
    auto* recorder = new RepaintRecorder (*editor);
    editor->setCachedComponentImage (recorder); // the editor owns it
    Window window (scale);

    size_t frame = 0;
    int paints = 0;
    const double started = threadCpuSeconds();
    for (auto _ : state)
    {
        store (processor.engine.inputMeter, frames[frame].in);
        store (processor.engine.outputMeter, frames[frame].out);
        frame = (frame + 1) % frames.size();

        recorder->dirty.clear();
        editor->timerCallback();
        if (! recorder->dirty.isEmpty())
        {
            window.paint (*editor, recorder->dirty);
            ++paints;
        }
    }
    const double cpuPerTick = (threadCpuSeconds() - started) / (double) state.iterations();

    state.counters["core%"] = 100.0 * cpuPerTick / (tickMs / 1000.0);
    state.counters["us_per_tick"] = 1.0e6 * cpuPerTick;
    state.counters["paints%"] = 100.0 * paints / (double) state.iterations();
    state.counters["kpx_per_tick"] = window.paintedPixels / 1000.0 / (double) state.iterations();

    closeEditor (processor, editor);
}
} // namespace

BENCHMARK (editorOpening)->Arg (1)->Arg (2)->ArgName ("scale")->UseManualTime()->Iterations (20)->Unit (benchmark::kMillisecond);
// 2400 ticks: 80 s of simulated time, a multiple of the eight-tick refresh.
BENCHMARK (editorTicks)->Arg (1)->Arg (2)->ArgName ("scale")->Iterations (2400)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // The editor keeps its settings under the home folder and finds presets under KESH_TEST_DATA_DIR: both go
    // into a scratch folder, so the user's own stay untouched.
    const auto scratch = juce::File::createTempFile ("editor-bench");
    scratch.createDirectory();
    setenv ("HOME", scratch.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    setenv ("KESH_TEST_DATA_DIR", scratch.getChildFile ("data").getFullPathName().toRawUTF8(), 1);

    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            status = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    scratch.deleteRecursively();
    return status;
}
