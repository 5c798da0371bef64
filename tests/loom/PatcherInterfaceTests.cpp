/*
 * Tests a NullPatcher's defaults and silent output, PatcherInterface default methods as seen
 * through RecordingPatcher, and UniquePtr destroying a patcher once.
 */
#include "RecordingPatcher.h"

#include <loom/NullPatcher.h>
#include <loom/UniquePtr.h>

#include <gtest/gtest.h>

#include <vector>

using namespace Loom;

namespace
{

TEST (NullPatcher, RecordsItsPreparationAndWritesSilence)
{
    NullPatcher patcher;
    EXPECT_EQ (patcher.getSampleRate(), 0.0);
    EXPECT_EQ (patcher.getMaxBlockSize(), 0u);

    patcher.prepareToProcess (48000.0, 256, false);
    EXPECT_EQ (patcher.getSampleRate(), 48000.0);
    EXPECT_EQ (patcher.getMaxBlockSize(), 256u);

    std::vector<double> left (8, 1.0), right (8, 1.0);
    double* outputs[] { left.data(), right.data() };

    // Zero frames or zero output channels leave the buffers at 1.0. Only the full call writes
    // zeros to both channels.
    patcher.process (nullptr, 0, outputs, 2, 0);
    patcher.process (nullptr, 0, outputs, 0, 8);
    EXPECT_EQ (left, std::vector<double> (8, 1.0));

    patcher.process (nullptr, 0, outputs, 2, 8);
    EXPECT_EQ (left, std::vector<double> (8, 0.0));
    EXPECT_EQ (right, std::vector<double> (8, 0.0));

    EXPECT_EQ (patcher.getNumOutputChannels(), 2u);
    EXPECT_EQ (patcher.getNumParameters(), 0u);
    EXPECT_EQ (patcher.constrainParameterValue (0, 7.5), 7.5);
    EXPECT_EQ (patcher.getDataRef (0), nullptr);
    EXPECT_STREQ (patcher.getMessageInfo (3).text, "");
    EXPECT_EQ (patcher.getMessageInfo (3).kind, 2);
}

TEST (PatcherInterface, DefaultsGoThroughThePatchersOwnOperations)
{
    LoomTest::RecordingPatcher patcher;
    patcher.values = { 40.0, 0.0 };

    // With the parameter range 0..100, a value of 40 normalizes to 0.4.
    EXPECT_EQ (patcher.getParameterNormalized (0), 0.4);
    EXPECT_EQ (patcher.getPolyParameterValue (nullptr, 0), 40.0);
}

TEST (UniquePtr, ReleasesAPatcherThroughDestroyExactlyOnce)
{
    int destroyed = 0;
    {
        UniquePtr<PatcherInterface> owner (new LoomTest::RecordingPatcher (1, &destroyed));
        // After the move only the new owner releases the patcher, so the counter ends at 1, not 2.
        UniquePtr<PatcherInterface> moved = std::move (owner);
    }
    EXPECT_EQ (destroyed, 1);
}

} // namespace
