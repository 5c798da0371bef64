#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Rules for the names typed into JUCE's own file dialog (the one shown where the platform has none).
namespace kesh::ui
{
// The dialog's name field and its action button ("Save", "Open"), or null in a dialog of another shape.
juce::TextEditor* nameFieldOf (juce::FileChooserDialogBox& dialog);
juce::TextButton* actionButtonOf (juce::FileChooserDialogBox& dialog);

// The keyboard goes to the dialog's name field from the start, so that a name typed as soon as the dialog opens
// goes into it. A dialog of another shape is left alone.
void typeNameFirst (juce::FileChooserDialogBox& dialog);

// While the file the dialog's name field names is not acceptable, the dialog's action button is disabled, and no
// way of confirming (the button, Return in the field, a double click) closes the dialog. A dialog of another
// shape is left alone.
void acceptOnlyNames (juce::FileChooserDialogBox& dialog, std::function<bool (const juce::File&)> acceptable);
} // namespace kesh::ui
