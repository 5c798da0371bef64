/*
 * Drives the whole patch through the fixture and checks the state its stages hold afterwards. The
 * tests cover the first block's start-up settings, the amount parameter's fan-out to every stage,
 * clamping and NaN refusal with preset touches, the parameter interface, presets, tag resolution,
 * the list helpers, control messages routed to objects, and process calls with odd block sizes and
 * channel counts. Audio advances through processBlocks, and stage state is read through width(),
 * tone() and overdrive(). Parameter changes are checked right after setParameterValue, with no
 * block processed in between. Many expected numbers follow the formulas of the reference model.
 */
#include "PatchFixture.h"

#include <loom/PatcherState.h>
#include <patch/PatchTags.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Loom;
using PatchTest::PatchFixture;

namespace
{

// Expected values given to seven digits are compared within this tolerance.
constexpr double tolerance = 1e-7;

const double* tableData (const TavrinelPatch& patch)
{
    // The table's raw storage is read as doubles; its size is checked as 512 doubles below.
    return reinterpret_cast<const double*> (patch.getTable().data);
}

TEST_F (PatchFixture, FirstProcessedBlockHoldsTheAmountZeroSettings)
{
    EXPECT_EQ (tone().getLeftGains().low, 0.0) << "silent until the start-up events of the first block";
    EXPECT_EQ (overdrive().getLeft().post, 0.0);

    // The first block runs the start-up events, which fill the table and send the start-up
    // settings.
    processBlocks (1);

    // The equal-power table, filled through the writer before the first frame.
    const auto& table = patch->getTable();
    ASSERT_EQ (table.allocatedSize, 512u * sizeof (double));
    ASSERT_EQ (table.type.channels, 1u);
    const auto* frames = tableData (*patch);
    EXPECT_EQ (frames[0], 0.0);
    // Frame m holds the square root of t × 0.003906, where t rises to 256 at the middle and falls
    // back to 1 at frame 511.
    EXPECT_NEAR (frames[128], 0.7070842, tolerance);
    EXPECT_NEAR (frames[256], 0.9999680, tolerance);
    EXPECT_NEAR (frames[384], 0.7070842, tolerance);
    EXPECT_NEAR (frames[511], 0.0624980, tolerance);
    // Both readers index the full 512-frame table, with last index 511.
    EXPECT_EQ (width().getMidReader().lastIndex, 511);
    EXPECT_EQ (width().getSideReader().lastIndex, 511);

    for (const auto* gains : { &tone().getLeftGains(), &tone().getRightGains() })
    {
        EXPECT_EQ (gains->low, 1.0);
        EXPECT_EQ (gains->mid, 1.0);
        EXPECT_EQ (gains->high, 1.0);
        // The start-up value 3, scaled from 0..3 to 0..0.3 dB, gives 0.3 dB, which is 1.0351422.
        EXPECT_NEAR (gains->output, 1.0351422, tolerance);
    }

    for (const auto* channel : { &overdrive().getLeft(), &overdrive().getRight() })
    {
        EXPECT_EQ (channel->wet, 0.0);
        EXPECT_EQ (channel->dry, 1.0);
        // The post gain is 2 dB, from the start-up value 20, and the exponent is pinned at 10.
        EXPECT_NEAR (channel->post, 1.2589254, tolerance);
        EXPECT_EQ (channel->exponent, 10.0);
    }

    // The width position glides from 0 to its amount-0 place over the first 100 ms.
    EXPECT_EQ (width().getPositionBox().value, 64.0);
    EXPECT_EQ (width().getRampTimeBox().value, 100.0);
    EXPECT_EQ (width().getPositionRamp().getRampTime(), 100.0);
    // After one 64-frame block of the 4800-frame glide toward 64 / 127 × 0.5 = 0.2519685, the ramp
    // has moved 64 steps.
    EXPECT_NEAR (width().getPositionRamp().getCurrentValue(), 64.0 * 0.2519685 / 4800.0, tolerance);

    EXPECT_EQ (tone().getGainStage().getGainRamp().getCurrentValue(), 1.174898);
    EXPECT_EQ (tone().getCrossover().getLowSplitRamp().getCurrentValue(), 180.0);
    EXPECT_EQ (tone().getCrossover().getHighSplitRamp().getCurrentValue(), 6000.0);

    // blocksPastGlide carries the glide to its end. The ramp time then drops to 0, so later
    // targets jump.
    processBlocks (blocksPastGlide);
    EXPECT_NEAR (width().getPositionRamp().getCurrentValue(), 0.2519685, tolerance);
    EXPECT_EQ (width().getPositionRamp().getRampTime(), 0.0);
}

// Expected stage state for one amount: the mid gain and the shared low/high gain as linear
// factors, the overdrive's wet and dry, the width position box, and the table read position it
// maps to.
struct FanOutCase
{
    double amount;
    double midGain;
    double wet;
    double dry;
    double widthPosition;
    double readPosition;
    double lowHighGain;
};

class AmountFanOut : public PatchFixture, public ::testing::WithParamInterface<FanOutCase> {};

TEST_P (AmountFanOut, EveryStageFollowsTheAmount)
{
    const auto& c = GetParam();
    // Processing past the start-up glide lets the position check below expect the target value at
    // once.
    processBlocks (1 + blocksPastGlide);

    // Stage state is read right after this call with no block processed, so the fan-out happens
    // inside setParameterValue.
    patch->setParameterValue (0, c.amount, now());

    for (const auto* gains : { &tone().getLeftGains(), &tone().getRightGains() })
    {
        EXPECT_NEAR (gains->mid, c.midGain, tolerance);
        EXPECT_NEAR (gains->low, c.lowHighGain, tolerance);
        EXPECT_NEAR (gains->high, c.lowHighGain, tolerance);
    }
    for (const auto* channel : { &overdrive().getLeft(), &overdrive().getRight() })
    {
        EXPECT_NEAR (channel->wet, c.wet, 1e-12);
        EXPECT_NEAR (channel->dry, c.dry, 1e-12);
    }
    EXPECT_EQ (width().getPositionBox().value, c.widthPosition);
    // Past the start-up glide the ramp time is 0, so the position jumps.
    EXPECT_NEAR (width().getPositionRamp().getCurrentValue(), c.readPosition, tolerance);
}

// For amount 50: mid 1 dB is 1.1220185; q = 40 gives wet 0.4 and dry 0.6; position 72 gives 72 /
// 127 × 0.5 = 0.2834646; and 1.5 dB low/high is 1.1885022.
INSTANTIATE_TEST_SUITE_P (Amounts, AmountFanOut, ::testing::Values (
    FanOutCase { 0.0, 1.0, 0.0, 1.0, 64.0, 0.2519685, 1.0 },
    FanOutCase { 50.0, 1.1220185, 0.4, 0.6, 72.0, 0.2834646, 1.1885022 },
    FanOutCase { 100.0, 1.2589254, 0.8, 0.2, 80.0, 0.3149606, 1.4125375 }));

TEST_F (PatchFixture, AmountIsClampedNaNIsRefusedAndOnlyChangesTouchThePreset)
{
    processBlocks (1);
    handler.events.clear();

    // Counts only the Touched preset events since the clear above.
    const auto touches = [this] {
        int count = 0;
        for (const auto& e : handler.eventsOf<PresetEvent>())
            count += e.type == PresetEvent::Touched ? 1 : 0;
        return count;
    };

    // touchesSoFar is cumulative. Repeating 42 adds no touch, 150 clamps to 100 and touches, NaN
    // is refused with the value and count unchanged, and -3 clamps to 0 and touches.
    struct Step { double value; double stored; int touchesSoFar; };
    const Step steps[] = {
        { 42.0, 42.0, 1 },
        { 42.0, 42.0, 1 },
        { 150.0, 100.0, 2 },
        { std::numeric_limits<double>::quiet_NaN(), 100.0, 2 },
        { -3.0, 0.0, 3 },
    };

    for (const auto& step : steps)
    {
        patch->setParameterValue (0, step.value, now());
        EXPECT_EQ (patch->getParameterValue (0), step.stored) << step.value;
        EXPECT_EQ (touches(), step.touchesSoFar) << step.value;
    }

    // The stored 0 means q = 0 in the fan-out, so dry is 1.
    EXPECT_EQ (overdrive().getLeft().dry, 1.0) << "the stages follow the stored value";
    // The amount box sends the stored value for every accepted call, including the repeated 42,
    // and sends nothing for NaN.
    EXPECT_EQ (sentNumbers (PatchTags::valout, PatchObjects::number24), (std::vector<double> { 42.0, 42.0, 100.0, 0.0 }));
}

TEST_F (PatchFixture, ParameterFaceAnswersForTheAmountAndDefaultsElsewhere)
{
    EXPECT_EQ (patch->getNumParameters(), 1u);
    EXPECT_STREQ (patch->getParameterName (0), "tavrinel");
    EXPECT_STREQ (patch->getParameterId (0), "tavrinel");
    EXPECT_STREQ (patch->getParameterName (1), "bogus");
    EXPECT_STREQ (patch->getParameterId (7), "bogus");
    EXPECT_EQ (patch->getParameterValue (7), 0.0);

    // Expected results of normalizing, denormalizing and constraining `in` for one index.
    struct Case { ParameterIndex index; double in; double normalized; double denormalized; double constrained; };
    // Index 0 maps 0..100 linearly onto 0..1 with clamping, so 0.25 normalizes to 0.0025 and
    // denormalizes to 25. Index 3 is not a parameter; there only denormalizing clamps to [0, 1].
    const Case cases[] = {
        { 0, 50.0, 0.5, 100.0, 50.0 },
        { 0, 150.0, 1.0, 100.0, 100.0 },
        { 0, -3.0, 0.0, 0.0, 0.0 },
        { 0, 0.25, 0.0025, 25.0, 0.25 },
        { 3, 1.7, 1.7, 1.0, 1.7 },
        { 3, -0.2, -0.2, 0.0, -0.2 },
    };
    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (patch->convertToNormalizedParameterValue (c.index, c.in), c.normalized) << c.index << " " << c.in;
        EXPECT_DOUBLE_EQ (patch->convertFromNormalizedParameterValue (c.index, c.in), c.denormalized) << c.index << " " << c.in;
        EXPECT_DOUBLE_EQ (patch->constrainParameterValue (c.index, c.in), c.constrained) << c.index << " " << c.in;
    }

    int userData = 0;
    ParameterInfo info;
    info.userData = &userData;
    // getParameterInfo fills the amount's fields but leaves userData as the caller set it.
    patch->getParameterInfo (0, &info);
    EXPECT_EQ (info.type, 0);
    EXPECT_EQ (info.ioType, 2);
    EXPECT_EQ (info.min, 0.0);
    EXPECT_EQ (info.max, 100.0);
    EXPECT_EQ (info.initialValue, 0.0);
    EXPECT_EQ (info.exponent, 1.0);
    EXPECT_EQ (info.steps, 0);
    EXPECT_EQ ((std::vector<bool> { info.debug, info.saveable, info.transmittable, info.initialized, info.visible }),
               (std::vector<bool> { false, true, true, true, true }));
    EXPECT_STREQ (info.unit, "");
    EXPECT_STREQ (info.displayName, "");
    EXPECT_EQ (info.signalIndex, -1);
    EXPECT_EQ (info.userData, &userData);

    ParameterInfo untouched;
    untouched.max = 7.0;
    // An index with no parameter leaves the struct as it was.
    patch->getParameterInfo (1, &untouched);
    EXPECT_EQ (untouched.max, 7.0);
}

TEST_F (PatchFixture, PresetCarriesTheAmountAndNothingElseIsRead)
{
    processBlocks (1);

    PatcherState preset;
    // Only the "value" entry of the "tavrinel" sub-state is read.
    preset.getSubState ("tavrinel").add ("value", 42.0);
    patch->setPreset (now(), preset);
    EXPECT_EQ (patch->getParameterValue (0), 42.0);
    // Setting 42 runs the fan-out: q = 42 × 0.8 = 33.6, so wet is 0.336.
    EXPECT_NEAR (overdrive().getLeft().wet, 0.336, 1e-12) << "the fan-out ran";

    PatcherState saved;
    patch->getPreset (saved);
    EXPECT_STREQ (saved.getString ("__presetid"), "loom");
    EXPECT_EQ (saved.getSubState ("tavrinel").getDouble ("value"), 42.0);
    // Each sub-part gets its own entry under "__sps", nested the same way for the tone stage's two
    // parts.
    auto& parts = saved.getSubState ("__sps");
    for (const auto* name : { "ms", "toneShaping", "Tavrinel_Pl_SoftClippingOverdrive", "fill-the-buffer" })
        EXPECT_TRUE (parts.containsValue (name)) << name;
    auto& toneParts = parts.getSubState ("toneShaping").getSubState ("__sps");
    EXPECT_TRUE (toneParts.containsValue ("Crossover"));
    EXPECT_TRUE (toneParts.containsValue ("gainStage"));

    PatcherState withoutAmount;
    PatcherState withOtherValues;
    withOtherValues.getSubState ("tavrinel").add ("other", 7.0);
    // A preset without "value", whether empty or carrying other keys, leaves the amount at 42.
    for (auto* state : { &withoutAmount, &withOtherValues })
    {
        patch->setPreset (now(), *state);
        EXPECT_EQ (patch->getParameterValue (0), 42.0);
    }
}

TEST_F (PatchFixture, TagNumbersResolveThroughTheTopLevelAndEveryPart)
{
    // Top-level numbers resolve to plain names, numbers owned by a sub-part to its name and a
    // slash, and unknown numbers to "".
    struct Case { MessageTag number; const char* text; };
    const Case cases[] = {
        { PatchTags::setup, "setup" },
        { PatchTags::startupbang, "startupbang" },
        { PatchObjects::loadbang5, "loadbang_obj-5" },
        { PatchObjects::number24, "number_obj-24" },
        { PatchObjects::msNumber21, "ms/number_obj-21" },
        { PatchObjects::toneNumber22, "toneShaping/number_obj-22" },
        { PatchObjects::overdriveNumber9, "Tavrinel_Pl_SoftClippingOverdrive/number_obj-9" },
        { PatchObjects::overdriveNumber35, "Tavrinel_Pl_SoftClippingOverdrive/number_obj-35" },
        { 12345, "" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ (patch->resolveTag (c.number), c.text) << c.number;
}

TEST (TavrinelPatchLists, QuicksortCarriesTheCompanionAndSwapExchangesTwoElements)
{
    listbase<double> keys { 3.0, 1.0, 2.0 };
    listbase<double> companion { 30.0, 10.0, 20.0 };
    // Sorts keys over indices 0 through 2 and applies every move to companion as well, so each key
    // stays paired with its companion value.
    TavrinelPatch::listquicksort (keys, companion, 0, 2);

    EXPECT_EQ (std::vector<double> (keys.begin(), keys.end()), (std::vector<double> { 1.0, 2.0, 3.0 }));
    EXPECT_EQ (std::vector<double> (companion.begin(), companion.end()), (std::vector<double> { 10.0, 20.0, 30.0 }));

    TavrinelPatch::listswapelements (companion, 0, 2);
    EXPECT_EQ (std::vector<double> (companion.begin(), companion.end()), (std::vector<double> { 30.0, 20.0, 10.0 }));
}

TEST_F (PatchFixture, ControlMessagesReachTheirObjects)
{
    processBlocks (1 + blocksPastGlide);
    const auto time = now();

    // A truncating format on the amount box: the stages see 42, the parameter keeps 42.9.
    patch->processNumMessage (PatchTags::format, PatchObjects::number24, time, 2.7);
    patch->setParameterValue (0, 42.9, time);
    EXPECT_EQ (patch->getParameterValue (0), 42.9);
    // The wet box sees the truncated 42, and 42 × 0.8 = 33.6.
    EXPECT_DOUBLE_EQ (overdrive().getWetBox().value, 33.6);

    // Running the start-up routine again rewrites the same table and re-sends the same settings.
    const std::vector<double> before (tableData (*patch), tableData (*patch) + TavrinelPatch::tableFrames);
    patch->processBangMessage (PatchTags::startupbang, PatchObjects::loadbang5, time);
    EXPECT_EQ (std::vector<double> (tableData (*patch), tableData (*patch) + TavrinelPatch::tableFrames), before);
    // The start-up routine puts 100 back in the ramp-time box.
    EXPECT_EQ (width().getRampTimeBox().value, 100.0);
    EXPECT_NEAR (overdrive().getLeft().post, 1.2589254, tolerance);

    // A new list in the ramp-time message box, then a bang: the width ramp time comes from 3.
    listbase<double> list { 3.0, 7.0 };
    // The list is stored in the message box first; only the bang afterwards sends it on.
    patch->processListMessage (PatchTags::listin, PatchObjects::message30, time, list);
    patch->processBangMessage (PatchTags::listin, PatchObjects::message30, time);
    EXPECT_EQ (width().getRampTimeBox().value, 3.0);
    // The new time reaches the position ramp itself, not only its box.
    EXPECT_EQ (width().getPositionRamp().getRampTime(), 3.0);

    // Messages to a stage's boxes are forwarded down to it.
    patch->processNumMessage (PatchTags::valin, PatchObjects::overdriveNumber35, time, 50.0);
    // The forwarded 50 sets dry to 0.5 directly, while wet keeps the 0.336 from the amount of 42.
    EXPECT_EQ (overdrive().getLeft().dry, 0.5);
    EXPECT_DOUBLE_EQ (overdrive().getLeft().wet, 0.336);
    patch->processNumMessage (PatchTags::valin, PatchObjects::toneNumber22, time, 2.0);
    EXPECT_EQ (tone().getOutputBox().value, 2.0);
    // The tone box takes 2.0, but the output gains keep their start-up 1.0351422.
    EXPECT_NEAR (tone().getLeftGains().output, 1.0351422, tolerance);
}

TEST_F (PatchFixture, BlockLargerThanPreparedComesOutSilentAndMissingChannelsAreStoodInFor)
{
    processBlocks (1);

    // The block is twice the prepared size, and the outputs are prefilled with 1.0 so that the
    // zeroing shows.
    std::vector<double> in (2 * blockSize, 0.5), left (2 * blockSize, 1.0), right (2 * blockSize, 1.0);
    const double* inputs[] = { in.data(), in.data() };
    double* outputs[] = { left.data(), right.data() };
    patch->process (inputs, 2, outputs, 2, 2 * blockSize);
    EXPECT_EQ (left, std::vector<double> (2 * blockSize, 0.0));
    EXPECT_EQ (right, std::vector<double> (2 * blockSize, 0.0));

    // One input and one output: the right input reads silence, the right output goes nowhere.
    double* oneOutput[] = { left.data() };
    patch->process (inputs, 1, oneOutput, 1, blockSize);
    patch->process (nullptr, 0, nullptr, 0, blockSize);
    // The count is the fixture's block plus the two blockSize calls here. So the oversized call
    // did not advance the clock, while the call with no buffers did.
    EXPECT_EQ (width().getClock().sampleCounter, 3 * static_cast<std::int64_t> (blockSize));
}

} // namespace
