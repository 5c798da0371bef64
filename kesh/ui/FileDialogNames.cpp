#include "kesh/ui/FileDialogNames.h"

namespace kesh::ui
{
namespace
{
template <typename Wanted>
Wanted* findInside (juce::Component& parent, const std::function<bool (Wanted&)>& matches)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* wanted = dynamic_cast<Wanted*> (child); wanted != nullptr && matches (*wanted))
            return wanted;
        if (auto* inside = findInside (*child, matches))
            return inside;
    }
    return nullptr;
}

juce::FileBrowserComponent* browserOf (juce::FileChooserDialogBox& dialog)
{
    return findInside<juce::FileBrowserComponent> (dialog, [] (auto&) { return true; });
}
} // namespace

juce::TextEditor* nameFieldOf (juce::FileChooserDialogBox& dialog)
{
    // The browser's own text editor (the folder box keeps its editor inside a label).
    auto* browser = browserOf (dialog);
    return browser == nullptr ? nullptr
                              : findInside<juce::TextEditor> (*browser, [browser] (auto& t) { return t.getParentComponent() == browser; });
}

void typeNameFirst (juce::FileChooserDialogBox& dialog)
{
    auto* nameField = nameFieldOf (dialog);
    if (nameField == nullptr)
        return;
    // A window manager gives the dialog's window the keyboard once it shows it, and JUCE hands it on to the first
    // component of the window that wants it: the dialog itself, which does nothing with keys. The field comes first.
    dialog.setWantsKeyboardFocus (false);
    nameField->setExplicitFocusOrder (1);
    nameField->grabKeyboardFocus();
}

juce::TextButton* actionButtonOf (juce::FileChooserDialogBox& dialog)
{
    auto* browser = browserOf (dialog);
    if (browser == nullptr)
        return nullptr;
    const auto verb = browser->getActionVerb();
    return findInside<juce::TextButton> (dialog, [&verb] (auto& b) { return b.getButtonText() == verb; });
}

void acceptOnlyNames (juce::FileChooserDialogBox& dialog, std::function<bool (const juce::File&)> acceptable)
{
    auto* browser = browserOf (dialog);
    auto* nameField = nameFieldOf (dialog);
    auto* action = actionButtonOf (dialog);
    if (browser == nullptr || nameField == nullptr || action == nullptr)
        return;

    const juce::Component::SafePointer<juce::FileBrowserComponent> safeBrowser (browser);
    const juce::Component::SafePointer<juce::TextButton> safeAction (action);
    const auto isAcceptable = [safeBrowser, acceptable = std::move (acceptable)]
    {
        return safeBrowser != nullptr && acceptable (safeBrowser->getSelectedFile (0));
    };

    // The dialog enables its button on every change by its own rule; ours follows it.
    nameField->onTextChange = [previous = nameField->onTextChange, isAcceptable, safeAction]
    {
        if (previous)
            previous();
        if (safeAction != nullptr && ! isAcceptable())
            safeAction->setEnabled (false);
    };

    // Every way of confirming ends in the button's click.
    action->onClick = [previous = action->onClick, isAcceptable, safeAction]
    {
        if (isAcceptable())
        {
            if (previous)
                previous();
        }
        else if (safeAction != nullptr)
        {
            safeAction->setEnabled (false);
        }
    };

    if (! isAcceptable())
        action->setEnabled (false);
}
} // namespace kesh::ui
