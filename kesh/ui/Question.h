#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kesh::ui
{
// A question about a component's window, asked in a window of its own. It opens centred over that window and the
// window manager keeps it above it, as that window's dialog. It takes a key only while it has the keyboard focus in
// its own window: a modal window is otherwise handed the keys typed into any window of the process, so a Return
// meant for another window, or typed while the question was out of sight, would answer it.
class Question : public juce::AlertWindow
{
public:
    Question (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon, juce::Component& owner);
    ~Question() override;

    // Shows the question modally, after its buttons are added; answered gets the chosen button's value, or 0 for
    // Escape. Called from the message loop once the question has left its modal state.
    void ask (std::function<void (int)> answered);

    // Whether a key that reaches the question now was typed into it.
    bool isTypedInto() const;

private:
    struct KeyGate : juce::KeyListener
    {
        explicit KeyGate (Question& q) : question (q) {}
        bool keyPressed (const juce::KeyPress&, juce::Component*) override { return ! question.isTypedInto(); }
        bool keyStateChanged (bool, juce::Component*) override { return ! question.isTypedInto(); }
        Question& question;
    };

    void keepAboveOwner();

    juce::Component::SafePointer<juce::Component> owner;
    KeyGate gate { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Question)
};
} // namespace kesh::ui
