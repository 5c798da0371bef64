// The editor embedded in a host's window under a window manager, as on any desktop: the host's top-level window
// belongs to another X client, the editor's window is a child of it made the way the plug-in wrappers make it, and
// the window manager focuses the host's window on every click. Real pointer and key events; the message loop runs
// between them. Run through under_window_manager.sh, which starts openbox on the (virtual) display.
#include "EditorRig.h"
#include "kesh/ui/FileDialogNames.h"
#include "plugin/ParameterIds.h"
#include "support/FakeInput.h"
#include "support/ForeignWindow.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace
{
using test::runFor;
using test::waitFor;

class EmbeddedEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no display";
        if (! input.available())
            GTEST_SKIP() << "no test extension on the display";
        if (! test::ForeignWindow::windowManagerRuns())
            GTEST_SKIP() << "no window manager on the display: run through under_window_manager.sh";

        host = std::make_unique<test::ForeignWindow> (juce::Rectangle<int>{120, 80, 712, 560}, "Embedding host");
        ASSERT_TRUE (waitFor ([this] { return host->isViewable(); })) << "the window manager did not show the host's window";

        // As the LV2 and VST3 wrappers hold the editor: a component of their own with the host's window as native parent.
        auto& editor = rig.openEditor();
        wrapper.setSize (editor.getWidth(), editor.getHeight());
        wrapper.addAndMakeVisible (editor);
        wrapper.setBroughtToFrontOnMouseClick (true);
        wrapper.setOpaque (true);
        wrapper.addToDesktop (0, host->handle());
        wrapper.setVisible (true);
        ASSERT_TRUE (waitFor ([&] { return editor.isShowing(); }));
        runFor (300);
    }

    void TearDown() override
    {
        if (wrapper.isOnDesktop())
            wrapper.removeFromDesktop();
        wrapper.removeAllChildren();
        host.reset();
        // The display is shared with the tests that follow: the pointer goes back to where a fresh display has it.
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        if (input.available() && displays.getPrimaryDisplay() != nullptr)
            input.moveTo (displays.logicalToPhysical (displays.getPrimaryDisplay()->totalArea.getCentre()));
    }

    TavrinelEditor& editor() { return *rig.editor; }

    // The pointer onto a component of the editor. An embedded window learns where its parent is only when it
    // is itself moved, so the place comes from the host's window (the test display has one pixel per unit).
    void pointAt (juce::Component& c)
    {
        input.moveTo (host->screenPosition() + wrapper.getLocalPoint (&c, c.getLocalBounds().getCentre()));
        runFor (100);
    }

    // What has the keys, for the failure messages.
    static juce::String focusedName()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == nullptr ? juce::String ("nothing") : juce::String (typeid (*focused).name()) + " '" + focused->getName() + "'";
    }

    EditorRig rig;
    test::FakeInput input;
    std::unique_ptr<test::ForeignWindow> host;
    juce::Component wrapper;
};

// Double-click a value box, type, Return: the value is taken, in every box one after another (the focus each
// leaves behind is where the window manager's next click hands the focus back to).
TEST_F (EmbeddedEditor, ATypedValueIsTakenInEveryBox)
{
    rig.setReal (ParameterIds::link, 0.0f);
    struct Field
    {
        juce::Label* box;
        const char* parameterId;
        const char* typed;
        float value;
    };
    auto& body = editor().body;
    const Field fields[] = {
        {&body.amountBox, ParameterIds::amount, "70", 70.0f},
        {&body.inputKnob.valueBox, ParameterIds::inputGain, "12", 12.0f},
        {&body.outputKnob.valueBox, ParameterIds::outputGain, "-6", -6.0f},
        {&body.amountBox, ParameterIds::amount, "25", 25.0f},
    };
    for (const auto& field : fields)
    {
        SCOPED_TRACE (field.parameterId + juce::String (" typed ") + field.typed);
        auto& box = *field.box;
        pointAt (box);
        input.click();
        runFor (60);
        input.click();
        ASSERT_TRUE (waitFor ([&] { return box.isBeingEdited(); })) << "a double-click opens the box for typing";
        // The user starts typing a moment later; the window's own focus has come back by then.
        runFor (300);
        input.type (field.typed);
        input.key ("Return");
        const bool closed = waitFor ([&] { return ! box.isBeingEdited(); }, 1500);
        EXPECT_TRUE (closed) << "Return did not reach the box; the keys went to " << focusedName();
        EXPECT_FLOAT_EQ (rig.raw (field.parameterId), field.value);
        if (! closed)
            box.hideEditor (true);
    }
}

// Typing, then a click into another application's window: the box takes what was typed, as a lost focus does, and
// the other window keeps the keyboard.
TEST_F (EmbeddedEditor, AClickIntoAnotherWindowEndsTypingAndKeepsTheKeyboard)
{
    test::ForeignWindow other ({900, 80, 300, 200}, "Another application");
    ASSERT_TRUE (waitFor ([&] { return other.isViewable(); }));

    auto& box = editor().body.amountBox;
    pointAt (box);
    input.click();
    runFor (60);
    input.click();
    ASSERT_TRUE (waitFor ([&] { return box.isBeingEdited(); }));
    runFor (300);
    input.type ("55");
    runFor (100);

    input.moveTo (other.screenPosition() + juce::Point<int>{150, 100});
    runFor (100);
    input.click();
    EXPECT_TRUE (waitFor ([&] { return ! box.isBeingEdited(); }, 1500));
    EXPECT_FLOAT_EQ (rig.raw (ParameterIds::amount), 55.0f);
    runFor (500);
    EXPECT_TRUE (other.hasFocus()) << "the editor took the keyboard back; it is with " << focusedName();
}

// The save dialog opens with its name field ready: a name typed right after it opens goes into the field. Clicked
// into and typed over, the field takes the name that Return saves under.
TEST_F (EmbeddedEditor, TheSaveDialogsNameFieldTakesTheKeysFromTheStart)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a desktop dialog would be shown, not JUCE's own";

    // The user works in the editor first: the host's window has the focus.
    pointAt (editor().body.amountBox);
    input.click();
    runFor (300);

    editor().showPresets();
    const auto save = editor().presetBrowser.actions.getReference (0).callback;
    editor().presetBrowser.close();
    save();
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (waitFor ([dialog] { return dialog->isShowing() && dialog->getPeer() != nullptr && dialog->getPeer()->isFocused(); }))
        << "the window manager did not give the dialog the keyboard";

    auto& field = *kesh::ui::nameFieldOf (*dialog);
    input.type ("Fresh");
    EXPECT_TRUE (waitFor ([&] { return field.getText() == "Fresh"; }, 1500))
        << "the name field reads '" << field.getText() << "'; the keys went to " << focusedName();

    input.moveTo (juce::Desktop::getInstance().getDisplays().logicalToPhysical (field.getScreenBounds().getCentre()));
    runFor (100);
    input.click();
    runFor (100);
    input.key ("a", true);
    input.type ("Fresh Take");
    input.key ("Return");
    EXPECT_TRUE (waitFor ([&] { return rig.presetFolder().getChildFile ("Fresh Take.keshpr").existsAsFile(); }, 1500))
        << "the name field reads '" << field.getText() << "'";

    editor().chooser.reset();
}
} // namespace
