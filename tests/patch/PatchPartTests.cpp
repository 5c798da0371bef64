/*
 * Runs every sub-part of the patch through the part interface they share and checks each one's
 * answers: no parameters and placeholder parameter answers, its own channel counts, the fixture's
 * block size and sample rate, its parent patcher, the engine and its parameter offset. Each
 * PartCase reaches its part and parent through lambdas applied to the fixture's patch, so every
 * test instance inspects the patch set up for it. The face test's last steps and a separate test
 * check that tag numbers resolve only in the part that owns them, and that parameter reports climb
 * through the parents.
 */
#include "PatchFixture.h"

#include <loom/PatcherState.h>
#include <patch/PatchTags.h>

#include <functional>
#include <string>

using namespace Loom;
using PatchTest::PatchFixture;

namespace
{

// One row per part. The name also becomes the test name, and it lets toneShaping keep a non-empty
// preset.
struct PartCase
{
    const char* name;
    std::function<PatchPart& (TavrinelPatch&)> part;
    std::function<PatcherInterface* (TavrinelPatch&)> parent;
    Index inputs;
    Index outputs;
    // Expected offset: 1 for parts directly under the top-level patch, 0 for the two parts under
    // the tone stage.
    ParameterIndex parameterOffset;
    ObjectId ownObject;          // a number only this part (or its children) knows; 0 for none
    // Expected resolveTag text for ownObject. The check is skipped when ownObject is 0.
    const char* ownObjectText;
};

class PatchPartFace : public PatchFixture, public ::testing::WithParamInterface<PartCase> {};

TEST_P (PatchPartFace, AnswersTheCommonQuestions)
{
    const auto& c = GetParam();
    auto& part = c.part (*patch);

    // With no parameters, index 0 gets placeholder answers. Names and ids are "bogus" and values
    // are 0. convertFromNormalized clamps to [0, 1] (1.7 gives 1, -0.2 gives 0), while
    // convertToNormalized and constrain pass the value through.
    EXPECT_EQ (part.getNumParameters(), 0u);
    EXPECT_STREQ (part.getParameterName (0), "bogus");
    EXPECT_STREQ (part.getParameterId (0), "bogus");
    EXPECT_EQ (part.getParameterValue (0), 0.0);
    EXPECT_EQ (part.convertFromNormalizedParameterValue (0, 1.7), 1.0);
    EXPECT_EQ (part.convertFromNormalizedParameterValue (0, -0.2), 0.0);
    EXPECT_EQ (part.convertToNormalizedParameterValue (0, 3.5), 3.5);
    EXPECT_EQ (part.constrainParameterValue (0, -7.0), -7.0);
    ParameterInfo info;
    info.max = 7.0;
    // For an index it doesn't have, getParameterInfo must leave the struct untouched, so the 7 put
    // in beforehand survives.
    part.getParameterInfo (0, &info);
    EXPECT_EQ (info.max, 7.0);

    EXPECT_EQ (part.getNumMidiInputPorts(), 0u);
    EXPECT_EQ (part.getNumMidiOutputPorts(), 0u);
    EXPECT_EQ (part.getNumInputChannels(), c.inputs);
    EXPECT_EQ (part.getNumOutputChannels(), c.outputs);
    EXPECT_EQ (part.getNumDataRefs(), 0);
    EXPECT_EQ (part.getDataRef (0), nullptr);
    EXPECT_EQ (part.getNumSignalInParameters(), 0u);
    EXPECT_EQ (part.getNumSignalOutParameters(), 0u);
    EXPECT_FALSE (part.hasFixedVectorSize());
    EXPECT_EQ (part.getProbingChannels (0), 0);
    // Every part reports the block size and sample rate the fixture prepared the patch with.
    EXPECT_EQ (part.getMaxBlockSize(), blockSize);
    EXPECT_EQ (part.getSampleRate(), sampleRate);

    EXPECT_EQ (part.getPatcher(), c.parent (*patch));
    EXPECT_EQ (part.getEngine(), static_cast<EngineInterface*> (&engine()));
    EXPECT_EQ (part.getParameterOffset(), c.parameterOffset);

    // For an unknown number, STREQ against "" also requires a non-null pointer.
    EXPECT_STREQ (part.resolveTag (12345), "");
    if (c.ownObject != 0)
    {
        EXPECT_STREQ (part.resolveTag (c.ownObject), c.ownObjectText);
    }

    PatcherState preset;
    part.getPreset (preset);
    // Only toneShaping may fill its preset. Every other part leaves the state empty.
    EXPECT_TRUE (preset.isEmpty() || std::string (c.name) == "toneShaping");

    // A part reports parameters through its parents, shifted by each one's offset.
    handler.events.clear();
    part.sendParameter (0, true);
    const auto reported = handler.eventsOf<ParameterEvent>();
    ASSERT_EQ (reported.size(), 1u);
    // The index grows by each offset on the way up. For ms it is 0 + 1 = 1. For Crossover it is 0
    // + its own 0 + the tone stage's 1 = 1.
    EXPECT_EQ (reported[0].index, 1u);
}

using Top = TavrinelPatch;

INSTANTIATE_TEST_SUITE_P (Parts, PatchPartFace, ::testing::Values (
    PartCase { "ms", [] (Top& p) -> PatchPart& { return p.getWidthStage(); }, [] (Top& p) -> PatcherInterface* { return &p; },
               2, 2, 1, PatchObjects::msNumber13, "ms/number_obj-13" },
    PartCase { "toneShaping", [] (Top& p) -> PatchPart& { return p.getToneStage(); }, [] (Top& p) -> PatcherInterface* { return &p; },
               2, 2, 1, PatchObjects::toneNumber22, "toneShaping/number_obj-22" },
    PartCase { "Crossover", [] (Top& p) -> PatchPart& { return p.getToneStage().getCrossover(); },
               [] (Top& p) -> PatcherInterface* { return &p.getToneStage(); }, 2, 6, 0, 0, "" },
    PartCase { "gainStage", [] (Top& p) -> PatchPart& { return p.getToneStage().getGainStage(); },
               [] (Top& p) -> PatcherInterface* { return &p.getToneStage(); }, 2, 2, 0, 0, "" },
    PartCase { "overdrive", [] (Top& p) -> PatchPart& { return p.getOverdrive(); }, [] (Top& p) -> PatcherInterface* { return &p; },
               2, 2, 1, PatchObjects::overdriveNumber7, "Tavrinel_Pl_SoftClippingOverdrive/number_obj-7" },
    PartCase { "fillTheBuffer", [] (Top& p) -> PatchPart& { return p.getTableFiller(); }, [] (Top& p) -> PatcherInterface* { return &p; },
               0, 0, 1, 0, "" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A number belongs to one part only. The tone stage's number is unknown to its own crossover, the
// width stage doesn't know an overdrive number, and top-level tags such as setup and listin
// resolve in no part.
TEST_F (PatchFixture, PartsKnowOnlyTheirOwnNumbers)
{
    auto& tone = patch->getToneStage();
    EXPECT_STREQ (tone.resolveTag (PatchObjects::toneNumber22), "toneShaping/number_obj-22");
    EXPECT_STREQ (tone.getCrossover().resolveTag (PatchObjects::toneNumber22), "");
    EXPECT_STREQ (patch->getWidthStage().resolveTag (PatchObjects::overdriveNumber9), "");
    EXPECT_STREQ (patch->getTableFiller().resolveTag (PatchTags::setup), "");
    EXPECT_STREQ (patch->getOverdrive().resolveTag (PatchTags::listin), "");
}

} // namespace
