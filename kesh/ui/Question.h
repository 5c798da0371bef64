#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kesh::ui
{
// A question about a component's window, asked in a window of its own. It opens centred over that window and the
// window manager keeps it above it, as that window's dialog. It takes a key only once it has had the keyboard focus
// in its own window for a moment: a modal window is otherwise handed the keys typed into any window of the process,
// so a Return meant for another window, or typed while the question was out of sight or had only just come to the
// front, would answer it.
class Question : public juce::AlertWindow, private juce::Timer
{
public:
    // How long the question must have been the focused window before a key answers it.
    static constexpr juce::uint32 settleMs = 200;

    Question (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon, juce::Component& owner);
    ~Question() override;

    // Shows the question modally, after its buttons are added; answered gets the chosen button's value, or 0 for
    // Escape. Called from the message loop once the question has left its modal state.
    void ask (std::function<void (int)> answered);

    // Whether a key that reaches the question now answers it.
    bool takesKeys() const;

private:
    struct KeyGate : juce::KeyListener
    {
        explicit KeyGate (Question& q) : question (q) {}
        bool keyPressed (const juce::KeyPress&, juce::Component*) override { return ! question.takesKeys(); }
        bool keyStateChanged (bool, juce::Component*) override { return ! question.takesKeys(); }
        Question& question;
    };

    // Looked at between events, never while one is handled: a key typed into another window is handled before the
    // question can have been seen to get the focus that the toolkit hands it on that window's behalf.
    void timerCallback() override;
    bool isFocusedWindow() const;
    void keepAboveOwner();

    juce::Component::SafePointer<juce::Component> owner;
    KeyGate gate { *this };
    juce::uint32 focusedSince = 0; // 0: not the focused window when last looked at

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Question)
};
} // namespace kesh::ui
