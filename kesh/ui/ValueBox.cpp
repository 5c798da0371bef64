#include "kesh/ui/ValueBox.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"

namespace kesh::ui
{
ValueBox::ValueBox()
{
    setJustificationType (juce::Justification::centred);
    setFont (kesh::ui::font (12.5f, true));
    setColour (juce::Label::textColourId, colours::text);
    setEditable (false, true, false);
    setTooltip ("Double-click to type a value");
}

ValueBox::~ValueBox()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

juce::Rectangle<int> ValueBox::textArea (int width, int height) noexcept
{
    return { 4, 0, std::max (width - 8, 0), height };
}

juce::TextEditor* ValueBox::createEditorComponent()
{
    auto* ed = juce::Label::createEditorComponent();
    ed->setJustification (getJustificationType());
    ed->setIndents (2, 0); // even margins (the editor keeps 2 pixels on the right), so centring is true
    return ed;
}

void ValueBox::editorShown (juce::TextEditor* textEditor)
{
    juce::Label::editorShown (textEditor);
    editorHoldsFocus = textEditor->hasKeyboardFocus (false);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

void ValueBox::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    editorHoldsFocus = false;
    juce::Label::editorAboutToBeHidden (textEditor);
}

void ValueBox::focusOfChildComponentChanged (FocusChangeType cause)
{
    // Every focus change the text editor is told about passes here; a focus handed back late does not.
    if (auto* textEditor = getCurrentTextEditor())
        editorHoldsFocus = textEditor->hasKeyboardFocus (false);
    juce::Label::focusOfChildComponentChanged (cause);
}

void ValueBox::globalFocusChanged (juce::Component*)
{
    auto* textEditor = getCurrentTextEditor();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Only a focus that landed in this window while it has the keyboard: one given to another window is told to
    // the text editor, and a window that lost the keyboard since must not take it from the one that has it now.
    const auto* window = getTopLevelComponent();
    const bool inThisWindow =
        focused != nullptr && (focused == window || window->isParentOf (focused)) && getPeer() != nullptr && getPeer()->isFocused();
    if (textEditor != nullptr && editorHoldsFocus && focused != textEditor && inThisWindow)
        textEditor->grabKeyboardFocus();
}

void ValueBox::paint (juce::Graphics& g)
{
    if (drawBackground)
        drawInset (g, getLocalBounds().toFloat(), cornerRadius, colours::well);

    // The open editor draws the text being typed.
    if (isBeingEdited())
        return;

    const auto colour = findColour (juce::Label::textColourId);
    g.setColour (isEnabled() ? colour : colour.withMultipliedAlpha (0.5f));
    g.setFont (getFont());
    drawFittedText (g, getText(), textArea (getWidth(), getHeight()), getJustificationType(), 1);
}
} // namespace kesh::ui
