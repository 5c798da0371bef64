// The editor stays open while a host saves and restores state from a thread of its own and an audio thread
// plays and automates, as plug-in validators drive an instance. CI runs this binary under ThreadSanitizer too.
#include "EditorRig.h"

#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace ids = ParameterIds;
using namespace std::chrono_literals;

struct Setting
{
    float amount, input, output, bypass, link, gainMatch, clip, knee, mode, oversampling;
    const char* name;
    int slot;
};

// A saved state in the current form, made by a scratch instance: values, name, slot and a filled other slot.
juce::MemoryBlock savedState (TavrinelProcessor& scratch, const Setting& s)
{
    const std::pair<const char*, float> values[] { { ids::amount, s.amount }, { ids::inputGain, s.input },
                                                   { ids::outputGain, s.output }, { ids::bypass, s.bypass },
                                                   { ids::link, s.link }, { ids::autoGainComp, s.gainMatch },
                                                   { ids::clip, s.clip }, { ids::clipKnee, s.knee },
                                                   { ids::clipMode, s.mode }, { ids::oversampling, s.oversampling } };
    for (auto [id, value] : values)
    {
        auto* param = scratch.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }
    scratch.copyToOtherSlot();
    scratch.currentSlot = s.slot;
    scratch.setPresetName (s.name);

    juce::MemoryBlock block;
    scratch.getStateInformation (block);
    return block;
}

// The older two-slot form: B current, with its own name, parameters and oversampling menu.
juce::MemoryBlock legacyState()
{
    using namespace std::string_literals;
    std::string bytes = "KSH1"s + '\1' + "\x2a\0\0\0"s + "\0\0\0\0"s + "\1\0\0\0"s;
    for (const auto& s : { "Old A"s, "Old B"s, "x"s, "x"s, R"(<MENU><ITEM namee="4X" tickk="1"/></MENU>)"s, "x"s, "x"s,
                                  R"(<SLOT><PARAM id="tavrinel" value="12"/></SLOT>)"s,
                                  R"(<SLOT><PARAM id="tavrinel" value="88"/><PARAM id="Link" value="1"/></SLOT>)"s })
        bytes += s + '\0';
    return { bytes.data(), bytes.size() };
}

// A test tone whose level wanders, so the meters and readouts keep changing.
void fillTone (juce::AudioBuffer<float>& buffer, int blockIndex)
{
    const float level = 0.05f + 0.9f * std::abs (std::sin (0.013f * (float) blockIndex));
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, level * std::sin (0.07f * (float) (blockIndex * buffer.getNumSamples() + i) + (float) c));
}

TEST (EditorThreads, HostStateCallsAndAudioThreadAutomationWhileTheEditorRuns)
{
    EditorRig rig;
    auto& processor = rig.processor;
    auto& editor = rig.openEditor();
    auto& b = editor.body;

    std::vector<juce::MemoryBlock> states;
    {
        TavrinelProcessor scratch;
        states.push_back (savedState (scratch, { 25, -3, 3, 0, 0, 1, 0, 50, 0, 3, "Warm bus", 0 }));
        states.push_back (savedState (scratch, { 80, 6, -6, 1, 1, 0, 1, 20, 2, 1, "Crushed drums", 1 }));
        states.push_back (savedState (scratch, { 5, -12, 0, 0, 1, 1, 1, 0, 1, 0, "Gentle", 0 }));
        states.push_back (legacyState());
    }
    const Setting last { 63, -7.5f, 4.25f, 1, 1, 0, 1, 35, 1, 2, "Final mix", 1 };
    const auto finalState = [&]
    {
        TavrinelProcessor scratch;
        return savedState (scratch, last);
    }();

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    juce::WaitableEvent prepared;
    std::atomic<bool> stopAudio { false }, stopHost { false };
    std::atomic<int> blocks { 0 }, restores { 0 };

    std::thread audio ([&]
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        prepared.signal();

        const auto& params = processor.getParameters();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (11);
        for (int n = 0; ! stopAudio; ++n)
        {
            fillTone (buffer, n);
            if (n % 3 == 0) // automation, as a validator sends it from the audio thread
                params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());
            {
                // As JUCE's wrappers call the processor: under its callback lock, silence while suspended.
                const juce::ScopedLock lock (processor.getCallbackLock());
                if (processor.isSuspended())
                    buffer.clear();
                else
                    processor.processBlock (buffer, midi);
            }
            blocks = n + 1;
            std::this_thread::sleep_for (1ms); // a little below real time, leaving room on a two-core machine
        }
    });

    std::thread host ([&]
    {
        prepared.wait (-1);
        juce::MemoryBlock saved;
        for (size_t n = 0; ! stopHost; ++n)
        {
            const auto& state = states[n % states.size()];
            processor.setStateInformation (state.getData(), (int) state.getSize());
            processor.getStateInformation (saved);
            restores = (int) n + 1;
            std::this_thread::sleep_for (3ms);
        }
        processor.setStateInformation (finalState.getData(), (int) finalState.getSize());
    });

    // The message thread: the editor's timer, the store's timer and the attachments run in the dispatch loop;
    // between slices the user switches slots, copies, toggles and undoes, and the window is painted.
    // Three seconds, longer only while the timer has not reached its full refresh (a sanitizer on a busy machine
    // can starve the message thread), and never more than thirty.
    const int ticksBefore = editor.tickCount;
    const auto started = juce::Time::getMillisecondCounter();
    const auto running = [&]
    {
        const auto elapsed = juce::Time::getMillisecondCounter() - started;
        return elapsed < 3000 || (editor.tickCount - ticksBefore < 8 && elapsed < 30000);
    };
    for (int n = 0; running(); ++n)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        switch (n % 5)
        {
            case 0: editor.switchSlot (! b.abSwitch.isB); break;
            case 1: editor.copySlot(); break;
            case 2: editor.toggleParam (ids::link); break;
            case 3: editor.undoStep (false); break;
            default: break;
        }
        const auto picture = editor.createComponentSnapshot (editor.getLocalBounds());
        EXPECT_TRUE (picture.isValid());
    }

    stopAudio = true;
    audio.join();
    stopHost = true;
    host.join();

    // Loose floors: a sanitizer on a busy two-core machine runs everything many times slower.
    EXPECT_GT (blocks.load(), 50);
    EXPECT_GT (restores.load(), 10);
    EXPECT_GE (editor.tickCount - ticksBefore, 8) << "the timer ran, its full refresh included";
    std::cout << "blocks " << blocks << ", restores " << restores << ", ticks " << editor.tickCount - ticksBefore << '\n';

    // The attachments follow on the message thread; the toggles, name and slot at the next refresh.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    editor.refreshState();

    EXPECT_FLOAT_EQ (rig.raw (ids::amount), last.amount);
    EXPECT_DOUBLE_EQ (b.amountKnob.slider.getValue(), last.amount);
    EXPECT_EQ (b.amountBox.getText(), "63%");
    EXPECT_DOUBLE_EQ (b.inputKnob.slider.getValue(), last.input);
    EXPECT_DOUBLE_EQ (b.outputKnob.slider.getValue(), last.output);
    EXPECT_FALSE (b.bypassButton.getToggleState()) << "bypassed";
    EXPECT_NEAR (b.amountKnob.getAlpha(), TavrinelEditor::bypassedAlpha, 0.5f / 255.0f);
    EXPECT_TRUE (b.linkButton.getToggleState());
    EXPECT_FALSE (b.gainMatchLed.getToggleState());
    EXPECT_TRUE (b.clipLed.getToggleState());
    EXPECT_EQ (b.presetField.displayName, "Final mix");
    EXPECT_FALSE (b.presetField.modified);
    EXPECT_TRUE (b.abSwitch.isB);
    EXPECT_FALSE (b.undoButton.isEnabled()) << "a restored state starts a new history";
}
} // namespace
