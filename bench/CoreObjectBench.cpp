/*
 * Measures the time of CoreObject::process with a two-channel gain patcher, for blocks of 2, 16
 * and 64 frames, with and without a parameter change before each block. GainPatcher clamps and
 * stores the gain when an event arrives and reports it to its engine when it has one. Its process
 * scales each input channel by that gain.
 */
#include <loom/CoreObject.h>
#include <loom/NullPatcher.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{

// The least a patcher can do: one gain parameter applied to two channels.
class GainPatcher : public Loom::NullPatcher
{
public:
    Loom::ParameterIndex getNumParameters() const override { return 1; }
    const char* getParameterName (Loom::ParameterIndex) const override { return "gain"; }
    const char* getParameterId (Loom::ParameterIndex) const override { return "gain"; }
    Loom::ParameterValue getParameterValue (Loom::ParameterIndex) override { return gain; }
    Loom::ParameterValue constrainParameterValue (Loom::ParameterIndex, Loom::ParameterValue value) const override
    {
        // Out-of-range values are pinned, so a request of 1.3 becomes a gain of 1.
        return std::clamp (value, 0.0, 1.0);
    }

    Loom::Index getNumInputChannels() const override { return 2; }

    void processParameterEvent (Loom::ParameterIndex index, Loom::ParameterValue value, Loom::MillisecondTime) override
    {
        gain = constrainParameterValue (index, value);
        if (auto* engine = getEngine())
            engine->notifyParameterValueChanged (index, gain, false);
    }

    void process (const Loom::SampleValue* const* inputs, Loom::Index numInputs,
                  Loom::SampleValue* const* outputs, Loom::Index numOutputs, Loom::Index frames) override
    {
        for (Loom::Index channel = 0; channel < numOutputs; ++channel)
            for (Loom::Index i = 0; i < frames; ++i)
                outputs[channel][i] = channel < numInputs ? inputs[channel][i] * gain : 0.0;
    }

private:
    double gain = 1.0;
};

// ns per CoreObject::process; with an event, each block is preceded by a parameter change
// set on the same thread at time 0, as the processor does between slices.
void coreObjectProcess (benchmark::State& state)
{
    const auto frames = static_cast<Loom::Index> (state.range (0));
    const bool withEvent = state.range (1) != 0;

    Loom::CoreObject core (Loom::UniquePtr<Loom::PatcherInterface> (new GainPatcher()));
    core.prepareToProcess (48000.0, 64, true);

    // Buffers hold 64 samples, so the frames argument must stay at or below 64, as all three
    // benchmarked sizes do.
    std::array<std::vector<double>, 2> in { std::vector<double> (64, 0.25), std::vector<double> (64, -0.25) };
    std::array<std::vector<double>, 2> out { std::vector<double> (64), std::vector<double> (64) };
    const std::array<const double*, 2> inputs { in[0].data(), in[1].data() };
    const std::array<double*, 2> outputs { out[0].data(), out[1].data() };

    double value = 0.0;
    for (auto _ : state)
    {
        if (withEvent)
        {
            // Steps by 0.001 and wraps to 0 once it reaches 1, so every iteration sends a changed
            // value.
            value = value >= 1.0 ? 0.0 : value + 0.001;
            core.setParameterValue (0, value, 0.0);
        }
        core.process (inputs.data(), 2, outputs.data(), 2, frames);
        // Keeps the writes to the output from being optimised away.
        benchmark::DoNotOptimize (out[0][0]);
    }

    // Items are frames, not blocks: 16 frames over 1000 iterations reports 16000 items.
    state.SetItemsProcessed (state.iterations() * static_cast<std::int64_t> (frames));
}

BENCHMARK (coreObjectProcess)->ArgsProduct ({ { 2, 16, 64 }, { 0, 1 } })->ArgNames ({ "frames", "event" });

} // namespace

BENCHMARK_MAIN();
