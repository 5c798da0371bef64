// The editor's save dialog as a user meets it where no desktop dialog is installed (JUCE's own dialog): the
// name typed with real keys and confirmed with Return, questions answered with Return or Escape. Run under a
// virtual display.
#include "EditorRig.h"
#include "WindowedEditor.h"
#include "kesh/ui/FileDialogNames.h"
#include "kesh/ui/Question.h"
#include "plugin/ParameterIds.h"
#include "support/FakeInput.h"
#include "support/MessageLoop.h"
#include "support/Openbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace
{
using test::runFor;
using test::waitFor;

class SaveDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! test::hasDisplay())
            GTEST_SKIP() << "no display";
        if (juce::FileChooser::isPlatformDialogAvailable())
            GTEST_SKIP() << "a desktop dialog would be shown, not JUCE's own";
        if (! input.available())
            GTEST_SKIP() << "no test extension on the display";

        window = std::make_unique<test::WindowedEditor> (rig, holder);
    }

    void TearDown() override
    {
        window.reset();
        // The display is shared with the tests that follow: the pointer goes back to where a fresh display has it.
        if (input.available())
        {
            const auto& displays = juce::Desktop::getInstance().getDisplays();
            input.moveTo (displays.logicalToPhysical (displays.getPrimaryDisplay()->totalArea.getCentre()));
        }
    }

    TavrinelEditor& editor() { return window->editor; }

    static juce::Component* inFront() { return juce::Component::getCurrentlyModalComponent(); }

    // The question in front: the dialog's own or the editor's.
    static juce::AlertWindow* question() { return dynamic_cast<juce::AlertWindow*> (inFront()); }

    // Whether the question in front answers keys yet: the user has had it in sight for a moment.
    static bool questionTakesKeys()
    {
        auto* asked = dynamic_cast<kesh::ui::Question*> (inFront());
        return asked != nullptr && asked->takesKeys();
    }

    // Opens the dialog from the browser's "Save preset..." row and waits until it has the keyboard; null when JUCE's
    // own dialog did not open.
    juce::FileChooserDialogBox* openDialog()
    {
        editor().showPresets();
        auto& actions = editor().presetBrowser.actions;
        const auto save = actions.getReference (0).callback;
        editor().presetBrowser.close();
        save();

        auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (inFront());
        if (dialog != nullptr)
            waitFor ([dialog] { return dialog->isShowing() && dialog->getPeer() != nullptr && dialog->getPeer()->isFocused(); });
        return dialog;
    }

    static juce::TextEditor& nameField (juce::FileChooserDialogBox& dialog) { return *kesh::ui::nameFieldOf (dialog); }

    static juce::TextButton& saveButton (juce::FileChooserDialogBox& dialog) { return *kesh::ui::actionButtonOf (dialog); }

    // Clicks into the name field, selects what is there and types over it, as a user does.
    void typeName (juce::FileChooserDialogBox& dialog, const juce::String& name)
    {
        auto& field = nameField (dialog);
        // A window manager may still be placing the dialog as it opens: the user clicks again where it now is. A
        // click that focuses the window reaches the field after the window's focus, once the window manager lets
        // it through: the user types once it has (else it would move the caret after Ctrl+A).
        struct Releases : juce::MouseListener
        {
            void mouseUp (const juce::MouseEvent&) override { ++count; }
            int count = 0;
        } releases;
        field.addMouseListener (&releases, false);
        for (int attempt = 0; attempt < 3 && ! field.hasKeyboardFocus (false); ++attempt)
        {
            input.moveTo (juce::Desktop::getInstance().getDisplays().logicalToPhysical (field.getScreenBounds().getCentre()));
            runFor (50);
            const int before = releases.count;
            input.click();
            waitFor ([&] { return releases.count > before && field.hasKeyboardFocus (false); }, 1000);
        }
        field.removeMouseListener (&releases);
        ASSERT_TRUE (field.hasKeyboardFocus (false));
        input.key ("a", true);
        input.type (name);
        ASSERT_TRUE (waitFor ([&] { return field.getText() == name; })) << field.getText();
    }

    juce::File presetFile (const juce::String& name) const { return rig.presetFolder().getChildFile (name); }

    // The effect amount a preset file holds.
    float savedAmount (const juce::String& name) const
    {
        const auto xml = juce::XmlDocument::parse (presetFile (name));
        const auto* params = xml != nullptr ? xml->getChildByName ("Params") : nullptr;
        return params != nullptr ? (float) params->getDoubleAttribute (ParameterIds::amount, -1.0) : -1.0f;
    }

    juce::StringArray presetNames() const
    {
        juce::StringArray names;
        for (const auto& file : rig.processor.listPresets())
            names.add (file.getFileName());
        return names;
    }

    // Clicks at a point of a component, in real pointer events.
    void clickAt (const juce::Component& component, juce::Point<int> local)
    {
        input.moveTo (juce::Desktop::getInstance().getDisplays().logicalToPhysical (component.localPointToGlobal (local)));
        runFor (50);
        input.click();
    }

    EditorRig rig;
    test::WindowedEditor::Holder holder = test::WindowedEditor::Holder::ownWindow;
    std::unique_ptr<test::WindowedEditor> window;
    test::FakeInput input;
};

// The same on a desktop: a window manager frames, stacks and focuses the windows, and the editor sits in a parent
// component as a host's wrapper holds it.
class SaveDialogOnADesktop : public SaveDialog
{
protected:
    void SetUp() override
    {
        if (! test::hasDisplay())
            GTEST_SKIP() << "no display";
        if (! windowManager.running())
            GTEST_SKIP() << "openbox can't manage the display (not installed, or another window manager runs)";
        holder = test::WindowedEditor::Holder::wrapper;
        SaveDialog::SetUp();
    }

    test::Openbox windowManager;
};

// Saving under the name of a preset that exists asks before replacing it, whether the name was typed without the
// extension, left as the dialog starts (the current preset's name), typed with it or with a space after it; Cancel
// leaves it untouched.
TEST_F (SaveDialog, ReplacingAPresetAsksFirstHoweverItsNameIsGiven)
{
    struct Case { const char* typed; bool overwrite; }; // typed null: the name the dialog starts with
    for (auto c : { Case { "Warm Bus Glue", false }, Case { nullptr, true }, Case { "Warm Bus Glue.keshpr", true },
                    Case { "Warm Bus Glue ", true } })
    {
        SCOPED_TRACE (c.typed == nullptr ? "as the dialog starts" : c.typed);
        rig.writePreset ("Warm Bus Glue", "tavrinel=\"31\"");
        editor().stepPreset (1);
        rig.setReal (ParameterIds::amount, 63.0f);
        editor().refreshState();
        ASSERT_TRUE (editor().body.presetField.modified);

        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        if (c.typed != nullptr)
            typeName (*dialog, c.typed);
        input.key ("Return");
        ASSERT_TRUE (waitFor ([] { return question() != nullptr; })) << "no question before replacing";
        EXPECT_FLOAT_EQ (savedAmount ("Warm Bus Glue.keshpr"), 31.0f) << "written before the answer";
        ASSERT_TRUE (waitFor (questionTakesKeys));

        input.key (c.overwrite ? "Return" : "Escape");
        EXPECT_TRUE (waitFor ([] { return inFront() == nullptr; }));
        runFor (300);
        EXPECT_EQ (inFront(), nullptr) << "asked twice";
        EXPECT_FLOAT_EQ (savedAmount ("Warm Bus Glue.keshpr"), c.overwrite ? 63.0f : 31.0f);
        EXPECT_EQ (editor().body.presetField.displayName, "Warm Bus Glue");
        EXPECT_EQ (editor().body.presetField.modified, ! c.overwrite);
        EXPECT_EQ (presetNames(), juce::StringArray ("Warm Bus Glue.keshpr"));
    }
}

// The question about replacing a preset opens over the editor's window and stays above it when the user clicks the
// editor beside it, however the name was typed. A Return typed into another window never answers it, and so never
// replaces the preset unseen: neither one typed into the editor's window nor one typed into another window of the
// plug-in that takes no keys of its own (the toolkit then hands the focus to the question, just before the key).
TEST_F (SaveDialogOnADesktop, TheQuestionStaysOverTheEditorAndTakesOnlyItsOwnKeys)
{
    juce::Component other;
    other.setBounds (900, 700, 200, 150);
    other.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    other.setVisible (true);

    struct Case { const char* typed; const char* answer; float saved; };
    for (auto c : { Case { "Warm Bus Glue", "Return", 63.0f }, Case { "Warm Bus Glue.keshpr", "Escape", 31.0f } })
    {
        SCOPED_TRACE (c.typed);
        rig.writePreset ("Warm Bus Glue", "tavrinel=\"31\"");
        rig.setReal (ParameterIds::amount, 63.0f);
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        typeName (*dialog, c.typed);
        input.key ("Return");
        ASSERT_TRUE (waitFor ([] { return question() != nullptr && question()->isShowing(); })) << "no question";
        auto* asked = question();
        const auto& host = window->wrapper;
        runFor (300);

        EXPECT_TRUE (windowManager.isAbove (*asked, host)) << "behind the editor as it opens";
        EXPECT_TRUE (host.getScreenBounds().contains (asked->getScreenBounds().getCentre()))
            << "opened at " << asked->getScreenBounds().toString() << ", the editor at " << host.getScreenBounds().toString();

        // The user clicks the editor beside the question.
        clickAt (host, { 12, 12 });
        runFor (500);
        ASSERT_EQ (question(), asked);
        EXPECT_TRUE (windowManager.isAbove (*asked, host)) << "behind the editor once the editor was clicked";

        // A Return typed into another window while the question is not the window with the focus.
        for (const juce::Component* elsewhere : { &host, static_cast<const juce::Component*> (&other) })
        {
            windowManager.focus (*elsewhere);
            input.key ("Return");
            runFor (500);
            EXPECT_FLOAT_EQ (savedAmount ("Warm Bus Glue.keshpr"), 31.0f)
                << "replaced by a Return typed into " << (elsewhere == &host ? "the editor's window" : "another window");
            if (question() != asked)
                break;
        }
        if (question() != asked)
            continue;

        // Typed into the question, its keys answer it.
        clickAt (*asked, { asked->getWidth() / 2, 12 });
        ASSERT_TRUE (waitFor ([&] { return windowManager.hasFocus (*asked); }));
        ASSERT_TRUE (waitFor (questionTakesKeys));
        input.key (c.answer);
        // The answer acts once the question has left its modal state.
        EXPECT_TRUE (waitFor ([this] { return inFront() == nullptr && editor().replaceQuestion == nullptr; }));
        EXPECT_FLOAT_EQ (savedAmount ("Warm Bus Glue.keshpr"), c.saved);
    }
}

// A preset its owner made read-only is asked about like any other; after Overwrite it stays as it was, whoever runs
// the host, and the editor says it couldn't be saved.
TEST_F (SaveDialog, AReadOnlyPresetStaysAsItWasAfterOverwrite)
{
    const auto file = rig.writePreset ("Warm Bus Glue", "tavrinel=\"31\"");
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);
    editor().stepPreset (1);
    rig.setReal (ParameterIds::amount, 63.0f);

    ASSERT_NE (openDialog(), nullptr);
    input.key ("Return"); // the name the dialog starts with: the current preset's
    ASSERT_TRUE (waitFor ([] { return question() != nullptr; })) << "no question before replacing";
    ASSERT_TRUE (waitFor (questionTakesKeys));
    input.key ("Return");
    EXPECT_TRUE (waitFor ([] { return inFront() == nullptr; }));
    EXPECT_TRUE (waitFor ([this] { return editor().toast.isVisible(); }));
    EXPECT_EQ (editor().toast.message, "This preset couldn't be saved");
    EXPECT_FLOAT_EQ (savedAmount ("Warm Bus Glue.keshpr"), 31.0f);
    struct stat after {};
    EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &after), 0);
    EXPECT_EQ (after.st_mode & 0777, 0444u) << "made writable";
    EXPECT_TRUE (editor().body.presetField.modified);
}

// Musicians type version numbers: each dotted name is a preset of its own, and nothing is replaced unasked.
TEST_F (SaveDialog, DotsInATypedNameArePartOfIt)
{
    struct Case { const char* name; float amount; };
    for (auto [name, amount] : { Case { "Mix v1.2", 12.0f }, Case { "Mix v1.5", 15.0f } })
    {
        SCOPED_TRACE (name);
        rig.setReal (ParameterIds::amount, amount);
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        typeName (*dialog, name);
        input.key ("Return");
        EXPECT_TRUE (waitFor ([&] { return editor().body.presetField.displayName == name; }));
        runFor (200);
        EXPECT_EQ (inFront(), nullptr) << "nothing there to replace";
    }

    EXPECT_EQ (presetNames(), juce::StringArray ({ "Mix v1.2.keshpr", "Mix v1.5.keshpr" }));
    EXPECT_FLOAT_EQ (savedAmount ("Mix v1.2.keshpr"), 12.0f);
    EXPECT_FLOAT_EQ (savedAmount ("Mix v1.5.keshpr"), 15.0f);
}

// A name of blanks is no name: Save stays disabled and Return does nothing, as with an empty name. So is a name of
// ideographic spaces, as an input method puts them into the field.
TEST_F (SaveDialog, ANameOfBlanksCannotBeSaved)
{
    auto* opened = openDialog();
    ASSERT_NE (opened, nullptr);
    auto& dialog = *opened;
    for (const bool typed : { true, false })
    {
        SCOPED_TRACE (typed ? "typed spaces" : "ideographic spaces");
        typeName (dialog, "Kept");
        if (typed)
        {
            typeName (dialog, "   ");
        }
        else
        {
            nameField (dialog).selectAll();
            nameField (dialog).insertTextAtCaret (juce::String::fromUTF8 ("\xe3\x80\x80\xe3\x80\x80"));
        }
        // The field reports its changes through the message loop.
        EXPECT_TRUE (waitFor ([&] { return ! saveButton (dialog).isEnabled(); }));
        input.key ("Return");
        runFor (300);
        ASSERT_EQ (inFront(), &dialog) << "the dialog stays";
        EXPECT_TRUE (presetNames().isEmpty());
    }

    typeName (dialog, "Kept");
    EXPECT_TRUE (waitFor ([&] { return saveButton (dialog).isEnabled(); }));
    input.key ("Return");
    EXPECT_TRUE (waitFor ([this] { return editor().body.presetField.displayName == "Kept"; }));
    EXPECT_EQ (presetNames(), juce::StringArray ("Kept.keshpr"));
}
} // namespace
