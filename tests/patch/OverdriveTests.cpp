/*
 * Tests the overdrive stage and its kernel: worked outputs of the saturating curve, odd symmetry
 * and odd-only harmonics, agreement of the stereo path's faster exponent-10 form with the plain
 * per-channel form, the plain form's order of operations, gains that hold against non-finite
 * messages, which boxes feed which gains, and silence before the first block. The drive helper
 * sets the amount through the patch, then calls the stage's process directly on one buffer per
 * channel, outside the core's block loop.
 */
#include "PatchFixture.h"

#include <patch/OverdriveKernel.h>
#include <patch/PatchTags.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

using namespace Loom;
using PatchTest::PatchFixture;

namespace
{

class OverdriveStage : public PatchFixture
{
protected:
    // The stage's own block, both channels, at the amount given (start-up already run).
    std::pair<std::vector<double>, std::vector<double>> drive (double amountValue, const std::vector<double>& left,
                                                               const std::vector<double>& right)
    {
        // Parameter 0 is the amount, set at the engine's current time; the worked cases below
        // depend on the stage's gains following it before process runs.
        patch->setParameterValue (0, amountValue, now());
        std::vector<double> outL (left.size()), outR (right.size());
        const double* in[] = { left.data(), right.data() };
        double* out[] = { outL.data(), outR.data() };
        overdrive().process (in, 2, out, 2, left.size());
        return { outL, outR };
    }
};

TEST_F (OverdriveStage, CurveGivesTheWorkedValuesOnBothChannels)
{
    // One block through the core first, so the start-up events have set the stage's exponent and
    // gains.
    processBlocks (1);

    struct Case { double amount; double input; double output; };
    // Curve: u = 0.13x, m = max(1e-10, 1 - |u|), y = 1 - m^10 held to 0..1 with x's sign, then
    // times post and wet, plus x times dry, where wet = 0.008 x amount and dry = 1 - wet. At
    // amount 50 and x = 1: m = 0.87, y = 0.7516, times 1.2589254 and 0.4 gives 0.3785, plus 0.6
    // gives 0.9785.
    const Case cases[] = {
        { 100, 0.5, 0.5928527 },
        { 100, -0.5, -0.5928527 },
        { 100, 1.0, 0.9569431 },
        { 50, 1.0, 0.9784715 },
        { 100, 10.0, 3.0071403 },   // saturated: 1.2589254 x 0.8 + 0.2 x 10
        { 100, 0.001, 0.0015085 },
        { 100, 0.0, 0.0 },
        { 50, 0.0, 0.0 },
        { 0, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        // Right gets the negated input, so an odd curve must return exactly the negated left
        // sample.
        const auto [left, right] = drive (c.amount, { c.input }, { -c.input });
        EXPECT_NEAR (left[0], c.output, 6e-8) << c.amount << " " << c.input;
        EXPECT_EQ (right[0], -left[0]) << "odd: " << c.amount << " " << c.input;

        // The stage's own left settings, fed to the kernel's single-sample form, must reproduce
        // the stage's output.
        const OverdriveKernel::Settings plain = overdrive().getLeft();
        EXPECT_NEAR (left[0], OverdriveKernel::sample (c.input, plain), 1e-12) << "plain form";
    }

    // Small-signal gain at amount 100: dry + wet x 1.3 x post.
    const auto [small, unused] = drive (100, { 1e-6 }, { 0.0 });
    // Near zero, 1 - (1 - u)^10 is about 10u = 1.3x, so the gain is 0.2 + 0.8 x 1.3 x 1.2589254 =
    // 1.509282.
    EXPECT_NEAR (small[0] / 1e-6, 1.509282, 1e-6);

    // Amount 0 passes the input exactly, however loud.
    const std::vector<double> loud { 0.5, -3.0, 10.0, 1e-300, -1e6 };
    // With wet 0 and dry 1, the curve term is multiplied by zero and x x 1 is exact, so even -1e6
    // and 1e-300 come out unchanged.
    EXPECT_EQ (drive (0, loud, loud).first, loud);
}

TEST_F (OverdriveStage, SineComesOutWithOddHarmonicsOnly)
{
    processBlocks (1);

    // 16 cycles of 64 frames, the second half of each cycle the exact negative of the first.
    constexpr std::size_t period = 64, cycles = 16, frames = period * cycles;
    std::vector<double> sine (frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const auto k = i % period;
        // k % 32 makes the second half of each cycle reuse the first half's samples, and the sign
        // flip makes it their exact negative, so with an odd curve the even harmonics cancel to
        // rounding.
        const auto half = std::sin (2.0 * std::numbers::pi * static_cast<double> (k % (period / 2)) / period);
        sine[i] = 4.0 * (k < period / 2 ? half : -half);
    }

    // Amplitude 4 takes u to 0.52, well into the bend of the curve.
    const auto out = drive (100, sine, sine).first;
    const auto harmonic = [&] (std::size_t h)
    {
        std::complex<double> sum;
        for (std::size_t i = 0; i < frames; ++i)
            sum += out[i] * std::polar (1.0, -2.0 * std::numbers::pi * static_cast<double> (h * cycles * i) / frames);
        return std::abs (sum);
    };

    const auto fundamental = harmonic (1);
    ASSERT_GT (fundamental, 1.0);
    // h = 0 is the DC term.
    for (std::size_t h : { 0u, 2u, 4u, 6u, 8u })
        EXPECT_LT (harmonic (h), 1e-12 * fundamental) << "even harmonic " << h;
    for (std::size_t h : { 3u, 5u })
        EXPECT_GT (harmonic (h), 1e-3 * fundamental) << "odd harmonic " << h;
}

// The stage squares its way to the tenth power; it must stay within 1e-12 of exp (ln (m) x 10)
// everywhere, saturation and the smallest inputs included. Other exponents take the plain form.
TEST (OverdriveKernel, SquaringFormStaysWithinAPicoOfThePlainForm)
{
    std::vector<double> inputs;
    // A sweep of -20..20 in steps of 0.001, then powers of 7 from 1e-300 in both signs, then the
    // input where u reaches 1 and the one just below it, where m meets its 1e-10 floor.
    for (int i = -20000; i <= 20000; ++i)
        inputs.push_back (i * 1e-3);   // -20 .. 20
    for (double tiny = 1e-300; tiny < 1.0; tiny *= 7.0)
    {
        inputs.push_back (tiny);
        inputs.push_back (-tiny);
    }
    inputs.push_back (1.0 / 0.13);
    inputs.push_back (std::nextafter (1.0 / 0.13, 0.0));

    for (const double amountValue : { 0.0, 37.0, 100.0 })
    {
        // Gains derived as the stage derives them from the amount, so amount 0 makes the curve's
        // contribution vanish.
        const auto wet = 0.008 * amountValue;
        const OverdriveKernel::Settings settings { 1.0 - wet, wet, 10.0, 1.2589254117941673 };
        std::vector<double> fast (inputs.size()), plain (inputs.size());
        // Both stereo outputs point at one buffer; with equal inputs and settings they receive the
        // same values.
        OverdriveKernel::processStereo (inputs.data(), inputs.data(), fast.data(), fast.data(), inputs.size(), settings, settings);
        OverdriveKernel::processChannel (inputs.data(), plain.data(), inputs.size(), settings);

        double worst = 0.0;
        for (std::size_t i = 0; i < inputs.size(); ++i)
            worst = std::max (worst, std::abs (fast[i] - plain[i]) / std::max (1.0, std::abs (plain[i])));
        EXPECT_LE (worst, 1e-12) << amountValue;
    }

    // Exponent 3 must send processStereo down the plain path, so its results must equal
    // processChannel's exactly.
    const OverdriveKernel::Settings other { 0.5, 0.5, 3.0, 1.0 };
    std::vector<double> viaStereo (inputs.size()), viaChannel (inputs.size());
    OverdriveKernel::processStereo (inputs.data(), inputs.data(), viaStereo.data(), viaStereo.data(), inputs.size(), other, other);
    OverdriveKernel::processChannel (inputs.data(), viaChannel.data(), inputs.size(), other);
    EXPECT_EQ (viaStereo, viaChannel);
}

// Any exponent but 10 goes the plain way, which must be the stage's arithmetic step by step:
// curve, then post gain, then wet gain, then the dry input added.
TEST (OverdriveKernel, PlainFormKeepsTheStagesOrderOfOperations)
{
    // The test's own transcription of the curve, one operation at a time in the stage's order, so
    // any reordering inside processStereo shows up as a bit difference.
    const auto written = [] (double x, const OverdriveKernel::Settings& k)
    {
        const double u = x * 0.13;
        const double s = u == 0.0 ? 0.0 : (u < 0.0 ? -1.0 : 1.0);
        const double m = std::max (1e-10, 1.0 - u * s);
        double y = 1.0 - std::exp (std::log (m) * k.exponent);
        y = y > 1.0 ? 1.0 : std::max (0.0, y);
        double w = (y * s) * k.post;
        w = w * k.wet;
        return w + x * k.dry;
    };

    // Exponent 3 keeps the squaring form out; the inputs add 0, saturation at 10 and a huge
    // negative value to a sweep of about ±9.17.
    const OverdriveKernel::Settings settings { 0.37, 0.63, 3.0, 1.2589254117941673 };
    std::vector<double> inputs { 0.0, 10.0, -1e6 };
    for (int i = -1000; i <= 1000; ++i)
        inputs.push_back (i * 0.00917);
    std::vector<double> left (inputs.size()), right (inputs.size());
    OverdriveKernel::processStereo (inputs.data(), inputs.data(), left.data(), right.data(), inputs.size(), settings, settings);
    for (std::size_t i = 0; i < inputs.size(); ++i)
    {
        ASSERT_EQ (left[i], written (inputs[i], settings)) << inputs[i];
        ASSERT_EQ (right[i], left[i]) << inputs[i];
    }
}

// Bad values reaching a gain leave it as it was, so later audio is not NaN for good.
TEST_F (PatchFixture, NonFiniteSettingsLeaveTheGainsAsTheyWere)
{
    processBlocks (1);
    const auto time = now();
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    for (const double bad : { nan, inf, -inf })
    {
        // After one block the gains hold their start-up values; NaN and both infinities go to
        // dial15, to the dry box and to the wet input, and NaN and +infinity to dial14, and none
        // of them may change a gain.
        patch->processNumMessage (PatchTags::valin, PatchObjects::dial15, time, bad);
        patch->processNumMessage (PatchTags::valin, PatchObjects::overdriveNumber35, time, bad);
        overdrive().setWetInput (bad);
    }
    for (const double bad : { nan, inf })
        patch->processNumMessage (PatchTags::valin, PatchObjects::dial14, time, bad);

    EXPECT_NEAR (tone().getLeftGains().output, 1.0351422, 1e-7);
    EXPECT_NEAR (tone().getRightGains().output, 1.0351422, 1e-7);
    for (const auto* channel : { &overdrive().getLeft(), &overdrive().getRight() })
    {
        EXPECT_NEAR (channel->post, 1.2589254, 1e-7);
        EXPECT_EQ (channel->dry, 1.0);
        EXPECT_EQ (channel->wet, 0.0);
        EXPECT_EQ (channel->exponent, 10.0);
    }

    // One block carries a NaN in a single input frame and the next block is clean; that next block
    // must be finite on both channels, so no NaN stayed in the patch's state.
    inLeft[3] = nan;
    processBlocks (1);
    inLeft[3] = 0.25;
    processBlocks (1);
    for (std::size_t i = 0; i < blockSize; ++i)
        ASSERT_TRUE (std::isfinite (outLeft[i]) && std::isfinite (outRight[i])) << i;
}

// Messages to the stage's boxes: the exponent box holds every value at 10 and passes it on; the
// wet and post-gain boxes only show what they get; the dry box sets the dry gains from what it
// shows, truncated by its format.
TEST_F (PatchFixture, OverdriveBoxMessagesReachOnlyWhatTheirBoxesFeed)
{
    const auto send = [&] (MessageTag tag, ObjectId box, double value) { overdrive().processNumMessage (tag, box, now(), value); };

    // Before the start-up events the exponents are still 0, so the box's effect shows.
    for (const double value : { 3.0, 20.0 })
    {
        // The exponent box shows 10 whatever it is sent, and both channels' exponents take that
        // 10.
        send (PatchTags::valin, PatchObjects::overdriveNumber13, value);
        EXPECT_EQ (overdrive().getExponentBox().value, 10.0) << value;
        EXPECT_EQ (overdrive().getLeft().exponent, 10.0) << value;
        EXPECT_EQ (overdrive().getRight().exponent, 10.0) << value;
    }

    processBlocks (1);
    // Amount 50 gives nonzero wet and dry gains, so the values recorded in before are
    // distinguishable from defaults.
    patch->setParameterValue (0, 50.0, now());
    const auto before = overdrive().getLeft();

    // Format 0 makes the wet box truncate 55.5 to 55, yet the channels' wet, dry and post gains
    // stay as they were.
    send (PatchTags::format, PatchObjects::overdriveNumber7, 0.0);
    send (PatchTags::valin, PatchObjects::overdriveNumber7, 55.5);
    EXPECT_EQ (overdrive().getWetBox().value, 55.0);
    send (PatchTags::valin, PatchObjects::overdriveNumber9, 77.0);
    EXPECT_EQ (overdrive().getPostGainBox().value, 77.0);
    for (const auto* channel : { &overdrive().getLeft(), &overdrive().getRight() })
    {
        EXPECT_EQ (channel->wet, before.wet);
        EXPECT_EQ (channel->dry, before.dry);
        EXPECT_EQ (channel->post, before.post);
    }

    // Format 2.7 truncates to 2, which still shows a whole number: 30.9 becomes 30, dry becomes 30
    // x (1/100) on both channels, and wet stays put.
    send (PatchTags::format, PatchObjects::overdriveNumber35, 2.7);
    send (PatchTags::valin, PatchObjects::overdriveNumber35, 30.9);
    EXPECT_EQ (overdrive().getDryBox().value, 30.0);
    for (const auto* channel : { &overdrive().getLeft(), &overdrive().getRight() })
    {
        EXPECT_EQ (channel->dry, 30.0 * (1.0 / 100.0));
        EXPECT_EQ (channel->wet, before.wet);
    }
}

TEST_F (PatchFixture, ToneAndOverdriveAreSilentBeforeTheStartUpEvents)
{
    // Each stage is called directly before any block has run; with the start-up events still
    // pending, both output zeros despite nonzero input.
    const double* in[] = { inLeft.data(), inRight.data() };
    double* out[] = { outLeft.data(), outRight.data() };
    const std::vector<double> silence (blockSize, 0.0);

    tone().process (in, 2, out, 2, blockSize);
    EXPECT_EQ (outLeft, silence);
    EXPECT_EQ (outRight, silence);

    overdrive().process (in, 2, out, 2, blockSize);
    EXPECT_EQ (outLeft, silence);
    EXPECT_EQ (outRight, silence);
}

} // namespace
