#pragma once

#include "loom/RecordingHandler.h"

#include <loom/CoreObject.h>
#include <loom/ParameterEventInterface.h>
#include <patch/Subpatcher_37.h>
#include <patch/Subpatcher_38.h>
#include <patch/Subpatcher_39.h>
#include <patch/Subpatcher_40.h>
#include <patch/Subpatcher_41.h>
#include <patch/Subpatcher_42.h>
#include <patch/TavrinelPatch.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace PatchTest
{

// The patch hosted by the runtime's core object at 48 kHz with blocks of 64, as the processor
// hosts it, with a listener on what it sends out. Nothing is processed yet: the start-up events
// wait for the first block.
class PatchFixture : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr Loom::Index blockSize = 64;
    // Blocks after which the start-up glide of the width stage (100 ms) has ended.
    static constexpr int blocksPastGlide = 80;

    void SetUp() override
    {
        patch = new Loom::TavrinelPatch();
        core = std::make_unique<Loom::CoreObject> (Loom::UniquePtr<Loom::PatcherInterface> (patch));
        listener = engine().createParameterInterface (Loom::ParameterEventInterface::Sync, &handler);
        core->prepareToProcess (sampleRate, blockSize, false);
    }

    void processBlocks (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const double* in[] = { inLeft.data(), inRight.data() };
            double* out[] = { outLeft.data(), outRight.data() };
            core->process (in, 2, out, 2, blockSize);
        }
    }

    // Number messages the patch sent with a tag from an object, in order.
    std::vector<double> sentNumbers (Loom::MessageTag tag, Loom::ObjectId object) const
    {
        std::vector<double> values;
        for (const auto& message : handler.eventsOf<Loom::MessageEvent>())
            if (message.tag == tag && message.objectId == object && message.type == Loom::MessageEvent::Number)
                values.push_back (message.payload);
        return values;
    }

    Loom::TavrinelPatch::Subpatcher_39& width() const { return patch->getWidthStage(); }
    Loom::TavrinelPatch::Subpatcher_40& tone() const { return patch->getToneStage(); }
    Loom::TavrinelPatch::Subpatcher_41& overdrive() const { return patch->getOverdrive(); }

    Loom::Engine& engine() const { return core->getEngine(); }
    Loom::MillisecondTime now() const { return engine().getCurrentTime(); }

    std::unique_ptr<Loom::CoreObject> core;
    LoomTest::RecordingHandler handler;
    Loom::UniquePtr<Loom::ParameterEventInterface> listener;
    Loom::TavrinelPatch* patch = nullptr;

    std::vector<double> inLeft = std::vector<double> (blockSize, 0.25);
    std::vector<double> inRight = std::vector<double> (blockSize, -0.5);
    std::vector<double> outLeft = std::vector<double> (blockSize, 0.0);
    std::vector<double> outRight = std::vector<double> (blockSize, 0.0);
};

} // namespace PatchTest
