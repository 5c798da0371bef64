// A host that takes its own lock when the plug-in tells it of a change, while another of its threads holds that
// lock and saves or restores the plug-in's state. Whatever the editor or the host's message thread does, it must
// not wait inside that call for something the other thread waits for: a deadlock leaves the test hanging until
// CTest's time-out. CI runs this binary under ThreadSanitizer too.
#include "EditorRig.h"

#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace
{
namespace ids = ParameterIds;

class LockingHost final : public juce::AudioProcessorListener
{
public:
    explicit LockingHost (TavrinelProcessor& p) : processor (p) { processor.addListener (this); }
    ~LockingHost() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { takeHostLock (false); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { takeHostLock (false); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Told of a new latency, the other thread releases the plug-in's resources.
        if (details.latencyChanged && juce::MessageManager::existsAndIsCurrentThread())
        {
            ++latencyCalls;
            takeHostLock (true);
        }
    }

    int calls = 0;
    int latencyCalls = 0;

private:
    void takeHostLock (bool release)
    {
        // The other thread's own restore tells this listener too; it already holds the lock.
        if (! juce::MessageManager::existsAndIsCurrentThread())
            return;

        const bool restoreToo = (calls++ % 2) == 1;
        std::promise<void> holding;
        std::thread other ([&]
        {
            const std::lock_guard<std::mutex> hold (hostLock);
            holding.set_value();
            if (release)
            {
                processor.releaseResources();
                return;
            }
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            if (restoreToo)
                processor.setStateInformation (state.getData(), (int) state.getSize());
        });
        holding.get_future().wait();
        {
            const std::lock_guard<std::mutex> wait (hostLock);
        }
        other.join();
    }

    TavrinelProcessor& processor;
    std::mutex hostLock;
};

TEST (HostLock, EditorActionsAndRestoresFinishWhileAnotherHostThreadSavesUnderTheHostsLock)
{
    EditorRig rig;
    rig.writePreset ("Warm", "tavrinel=\"30\" InputGain=\"-3\"");
    auto& editor = rig.openEditor();

    juce::MemoryBlock elsewhere;
    {
        TavrinelProcessor scratch;
        scratch.apvts.getParameter (ids::amount)->setValueNotifyingHost (0.8f);
        scratch.copyToOtherSlot();
        scratch.getStateInformation (elsewhere);
    }

    LockingHost host (rig.processor);
    struct Action
    {
        const char* name;
        std::function<void()> run;
        bool tellsTheHost;
    };
    const Action actions[] {
        { "toggle", [&] { editor.toggleParam (ids::bypass); }, true },
        { "undo", [&] { editor.undoStep (false); }, true },
        { "redo", [&] { editor.undoStep (true); }, true },
        { "copy", [&] { editor.copySlot(); }, false },
        { "change, then switch", [&] { rig.setReal (ids::amount, 55.0f); editor.switchSlot (true); }, true },
        { "switch back", [&] { editor.switchSlot (false); }, true },
        { "preset", [&] { editor.stepPreset (1); }, true },
        { "restore on the message thread", [&] { rig.processor.setStateInformation (elsewhere.getData(), (int) elsewhere.getSize()); }, true },
        { "preparation", [&] { rig.processor.prepareToPlay (48000.0, 256); }, true },
        { "oversampling change, re-prepared on the message thread", [&] { rig.setReal (ids::oversampling, 1.0f); rig.settle(); }, true },
    };
    for (const auto& action : actions)
    {
        const int before = host.calls;
        action.run();
        if (action.tellsTheHost)
        {
            EXPECT_GT (host.calls, before) << action.name;
        }
    }

    rig.settle();
    EXPECT_FLOAT_EQ (rig.raw (ids::amount), 80.0f);
    EXPECT_GE (host.latencyCalls, 2) << "the preparation and the re-preparation";
    EXPECT_EQ (rig.processor.getLatencySamples(), rig.processor.engine.getLatency());
    EXPECT_EQ (rig.processor.currentSlot, 0);
}
} // namespace
