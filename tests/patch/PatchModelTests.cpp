#include "ReferenceModel.h"

#include <loom/CoreObject.h>
#include <patch/TavrinelPatch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

using namespace Loom;

namespace
{

struct ModelCase
{
    const char* name;
    double sampleRate;
    bool noise;
};

struct Stereo
{
    std::vector<double> left, right;
};

Stereo makeInput (const ModelCase& c, std::size_t frames)
{
    Stereo in { std::vector<double> (frames), std::vector<double> (frames) };
    if (c.noise)
    {
        std::mt19937_64 random (20261216);
        std::uniform_real_distribution<double> level (-1.5, 1.5);
        for (std::size_t i = 0; i < frames; ++i)
        {
            in.left[i] = level (random);
            in.right[i] = level (random);
        }
        return in;
    }

    // One sine in each band, louder than full scale on the left so the curve bends.
    const auto phase = [&] (double hz, std::size_t i) { return 2.0 * std::numbers::pi * hz * static_cast<double> (i) / c.sampleRate; };
    for (std::size_t i = 0; i < frames; ++i)
    {
        in.left[i] = 1.8 * std::sin (phase (1000.0, i)) + 0.4 * std::sin (phase (97.0, i));
        in.right[i] = 0.6 * std::sin (phase (150.0, i)) + 0.3 * std::sin (phase (9000.0, i));
    }
    return in;
}

// Largest deviation of a channel from the model, relative to the model's sample, with a floor of
// a thousandth of the channel's peak so that zero crossings do not count as failures.
double worstRelativeError (const std::vector<double>& patch, const std::vector<double>& model, std::size_t& where)
{
    double peak = 0.0;
    for (auto v : model)
        peak = std::max (peak, std::abs (v));

    double worst = 0.0;
    for (std::size_t i = 0; i < model.size(); ++i)
    {
        const auto error = std::abs (patch[i] - model[i]) / std::max (std::abs (model[i]), 1e-3 * peak);
        if (! (error <= worst))
        {
            worst = error;
            where = i;
        }
    }
    return worst;
}

constexpr Index maxBlock = 128;

struct Change
{
    double ms;
    double amount;
};

// The patch through the runtime and the model side by side over the same input, with the same
// amount changes between blocks of uneven sizes.
std::pair<Stereo, Stereo> runPatchAndModel (const ModelCase& c, double seconds, std::span<const Change> changes)
{
    const auto total = static_cast<std::size_t> (c.sampleRate * seconds);
    const auto in = makeInput (c, total);
    Stereo patchOut { std::vector<double> (total), std::vector<double> (total) };
    Stereo modelOut = patchOut;

    CoreObject core { UniquePtr<PatcherInterface> (new TavrinelPatch()) };
    core.prepareToProcess (c.sampleRate, maxBlock, false);
    const auto amountIndex = core.findParameterIndex ("tavrinel");
    PatchTest::ReferenceModel model (c.sampleRate);

    const Index blockSizes[] = { 128, 16, 16, 57, 1, 100, 64 };
    std::size_t position = 0, nextChange = 0, block = 0;
    while (position < total)
    {
        if (nextChange < changes.size() && static_cast<double> (position) >= changes[nextChange].ms * 0.001 * c.sampleRate)
        {
            core.setParameterValue (amountIndex, changes[nextChange].amount, 0.0);
            model.setAmount (changes[nextChange].amount);
            ++nextChange;
        }

        const auto frames = std::min<std::size_t> (blockSizes[block++ % std::size (blockSizes)], total - position);
        const double* inputs[] = { in.left.data() + position, in.right.data() + position };
        double* outputs[] = { patchOut.left.data() + position, patchOut.right.data() + position };
        core.process (inputs, 2, outputs, 2, frames);
        model.process (inputs[0], inputs[1], modelOut.left.data() + position, modelOut.right.data() + position, frames);
        position += frames;
    }
    EXPECT_EQ (nextChange, changes.size());
    return { patchOut, modelOut };
}

class PatchAgainstModel : public ::testing::TestWithParam<ModelCase> {};

// The patch through the runtime against the plain model: the start-up glide from the mono sum,
// amount changes that cut the glide, and later changes that jump, in uneven block sizes.
TEST_P (PatchAgainstModel, WholePatchFollowsTheModel)
{
    const Change changes[] = { { 20, 50 }, { 60, 100 }, { 200, 25 }, { 240, 80.5 }, { 270, 0 } };
    const auto [patchOut, modelOut] = runPatchAndModel (GetParam(), 0.3, changes);

    for (const auto* channel : { "left", "right" })
    {
        const bool left = std::string (channel) == "left";
        const auto& p = left ? patchOut.left : patchOut.right;
        const auto& m = left ? modelOut.left : modelOut.right;
        std::size_t where = 0;
        const auto worst = worstRelativeError (p, m, where);
        EXPECT_LE (worst, 1e-9) << channel << " frame " << where << ": patch " << p[where] << ", model " << m[where];
        EXPECT_GT (std::abs (*std::max_element (p.begin(), p.begin() + maxBlock, [] (double a, double b) { return std::abs (a) < std::abs (b); })), 0.01)
            << channel << ": the first block already carries audio";
    }
}

// At amount 0 the overdrive passes its input unchanged, so only the width stage (reading the
// table through the start-up glide) and the tone stage (both splits of both channels in one loop)
// shape the output: their faster forms must give the plain form's results bit for bit.
TEST_P (PatchAgainstModel, DryPatchEqualsTheModelBitForBit)
{
    const auto [patchOut, modelOut] = runPatchAndModel (GetParam(), 0.15, {});

    for (std::size_t i = 0; i < patchOut.left.size(); ++i)
    {
        ASSERT_EQ (patchOut.left[i], modelOut.left[i]) << "left frame " << i;
        ASSERT_EQ (patchOut.right[i], modelOut.right[i]) << "right frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndSignals, PatchAgainstModel, ::testing::Values (
    ModelCase { "Noise48k", 48000.0, true },
    ModelCase { "Sines48k", 48000.0, false },
    ModelCase { "Noise352k8", 352800.0, true },
    ModelCase { "Sines352k8", 352800.0, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
