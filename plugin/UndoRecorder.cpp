#include "plugin/UndoRecorder.h"

namespace
{
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
} // namespace

UndoRecorder::UndoRecorder (juce::AudioProcessor& p, juce::AudioProcessorValueTreeState& s, juce::UndoManager& h)
    : processor (p),
      store (s),
      history (h),
      gestureThread ((size_t) p.getParameters().size()),
      openGestures ((size_t) p.getParameters().size(), 0)
{
    processor.addListener (this);
}

UndoRecorder::~UndoRecorder()
{
    processor.removeListener (this);
}

void UndoRecorder::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    // The tree and the history are the message thread's.
    if (index < 0 || (size_t) index >= openGestures.size() || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    if (openGestures[(size_t) index]++ == 0)
    {
        // What the host changed before the gesture goes into the tree quietly, so the step the gesture makes
        // starts from the value the user saw.
        store.copyState();
        gestureThread[(size_t) index] = juce::Thread::getCurrentThreadId();
    }
}

void UndoRecorder::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (index < 0 || (size_t) index >= openGestures.size() || ! juce::MessageManager::existsAndIsCurrentThread()
        || openGestures[(size_t) index] == 0)
        return;

    if (--openGestures[(size_t) index] == 0)
        gestureThread[(size_t) index] = nullptr;
}

void UndoRecorder::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // Any thread, the audio thread included: one atomic load and a comparison of thread ids.
    if (index < 0 || (size_t) index >= gestureThread.size()
        || gestureThread[(size_t) index].load (std::memory_order_relaxed) != juce::Thread::getCurrentThreadId())
        return;

    record (index, newValue);
}

void UndoRecorder::record (int index, float newValue)
{
    // Undo and redo set parameters through the tree, which already holds their values.
    if (history.isPerformingUndoRedo())
        return;

    const auto* param = dynamic_cast<const juce::RangedAudioParameter*> (processor.getParameters()[index]);
    if (param == nullptr)
        return;

    // The value this thread set, in the units the store keeps: the store's own copy may already hold what a
    // host's thread set since, which the step must not take for the user's. Should the host have moved the
    // parameter meanwhile, the tree sets it back to the value the control shows.
    auto entry = store.state.getChildWithProperty (idProperty, param->getParameterID());
    if (entry.isValid())
        entry.setProperty (valueProperty, param->convertFrom0to1 (newValue), &history);
}
