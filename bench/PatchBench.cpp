// The sound patch through the core object at the oversampled rates the processor runs it at, in blocks
// of 4096 frames: the amount still, or moving every 16 frames as the processor's two-sample slices do at
// 8x. Reported as the time per stereo frame (per_frame) and as the share of one core that real-time
// processing at 48 kHz x 8 takes (core_at_384k, in seconds of work per second of audio: 20m is 2 %).
#include <loom/CoreObject.h>
#include <patch/OverdriveKernel.h>
#include <patch/TavrinelPatch.h>

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

namespace
{

constexpr Loom::Index blockFrames = 4096;
constexpr Loom::Index sliceFrames = 16;
constexpr double realTimeRate = 384000.0;

std::array<std::vector<double>, 2> noise (std::size_t frames)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<double> level (-0.7, 0.7);
    std::array<std::vector<double>, 2> audio { std::vector<double> (frames), std::vector<double> (frames) };
    for (auto& channel : audio)
        for (auto& sample : channel)
            sample = level (random);
    return audio;
}

void reportPerFrame (benchmark::State& state, double frames)
{
    using benchmark::Counter;
    state.SetItemsProcessed (static_cast<std::int64_t> (frames));
    state.counters["per_frame"] = Counter (frames, Counter::kIsRate | Counter::kInvert);
    state.counters["core_at_384k"] = Counter (frames / realTimeRate, Counter::kIsRate | Counter::kInvert);
}

void patchProcess (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    const bool moving = state.range (1) != 0;

    Loom::CoreObject core { Loom::UniquePtr<Loom::PatcherInterface> (new Loom::TavrinelPatch()) };
    core.prepareToProcess (sampleRate, blockFrames, true);
    const auto amountIndex = core.findParameterIndex ("tavrinel");

    const auto in = noise (blockFrames);
    std::array<std::vector<double>, 2> out { std::vector<double> (blockFrames), std::vector<double> (blockFrames) };

    // Past the start-up glide, at half the amount.
    core.setParameterValue (amountIndex, 50.0, 0.0);
    for (int i = 0; i < 16; ++i)
    {
        const double* inputs[] = { in[0].data(), in[1].data() };
        double* outputs[] = { out[0].data(), out[1].data() };
        core.process (inputs, 2, outputs, 2, blockFrames);
    }

    double amount = 50.0;
    for (auto _ : state)
    {
        if (! moving)
        {
            const double* inputs[] = { in[0].data(), in[1].data() };
            double* outputs[] = { out[0].data(), out[1].data() };
            core.process (inputs, 2, outputs, 2, blockFrames);
        }
        else
        {
            for (Loom::Index start = 0; start < blockFrames; start += sliceFrames)
            {
                amount = amount >= 99.0 ? 0.0 : amount + 0.37;
                core.setParameterValue (amountIndex, amount, 0.0);
                const double* inputs[] = { in[0].data() + start, in[1].data() + start };
                double* outputs[] = { out[0].data() + start, out[1].data() + start };
                core.process (inputs, 2, outputs, 2, sliceFrames);
            }
        }
        benchmark::DoNotOptimize (out[0].data());
        benchmark::DoNotOptimize (out[1].data());
        benchmark::ClobberMemory();
    }

    reportPerFrame (state, static_cast<double> (state.iterations()) * blockFrames);
}

BENCHMARK (patchProcess)->ArgsProduct ({ { 352800, 384000 }, { 0, 1 } })->ArgNames ({ "rate", "moving" });

// The overdrive's curve alone, both channels: the plain exp (ln (m) x E) against the tenth power by squaring.
void overdriveCurve (benchmark::State& state)
{
    const bool squaring = state.range (0) != 0;
    const auto in = noise (blockFrames);
    std::array<std::vector<double>, 2> out { std::vector<double> (blockFrames), std::vector<double> (blockFrames) };
    const Loom::OverdriveKernel::Settings settings { 0.6, 0.4, 10.0, 1.2589254117941673 };

    for (auto _ : state)
    {
        if (squaring)
        {
            Loom::OverdriveKernel::processStereoExponentTen (in[0].data(), in[1].data(), out[0].data(), out[1].data(),
                                                             blockFrames, settings, settings);
        }
        else
        {
            Loom::OverdriveKernel::processChannel (in[0].data(), out[0].data(), blockFrames, settings);
            Loom::OverdriveKernel::processChannel (in[1].data(), out[1].data(), blockFrames, settings);
        }
        benchmark::DoNotOptimize (out[0].data());
        benchmark::DoNotOptimize (out[1].data());
        benchmark::ClobberMemory();
    }

    reportPerFrame (state, static_cast<double> (state.iterations()) * blockFrames);
}

BENCHMARK (overdriveCurve)->Arg (0)->Arg (1)->ArgName ("squaring");

} // namespace
