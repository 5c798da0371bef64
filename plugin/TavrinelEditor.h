#pragma once

#include "plugin/ClipPanel.h"
#include "plugin/SliderUndoSteps.h"
#include "plugin/TavrinelBody.h"

#include "kesh/AppSettings.h"
#include "kesh/ui/LookAndFeel.h"
#include "kesh/ui/PresetBrowser.h"
#include "kesh/ui/Question.h"
#include "kesh/ui/RatioConstrainer.h"
#include "kesh/ui/ResizeCorner.h"
#include "kesh/ui/SettingsSheet.h"
#include "kesh/ui/SettingsSheetRow.h"
#include "kesh/ui/StockLookAndFeel.h"
#include "kesh/ui/Toast.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

class TavrinelProcessor;

// The plug-in's window: the fixed 712 x 560 panel scaled and letterboxed into any window size, the overlays
// on top of it, the controls' actions and shortcuts, and a 33 ms timer that animates the meters and
// refreshes the controls from the processor.
class TavrinelEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr float minScale = 0.7f;
    static constexpr float minFittedScale = 0.6f;
    static constexpr float largestScale = 2.0f;
    static constexpr int timerMs = 33;
    static constexpr juce::uint32 saveDelayMs = 401;
    static constexpr int tooltipDelayMs = 650;
    static constexpr int toastMs = 1400;
    static constexpr float bypassedAlpha = 0.42f;

    explicit TavrinelEditor (TavrinelProcessor& processor);
    ~TavrinelEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusLost (FocusChangeType cause) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;

    // The timer tick: meters every time, the full refresh every eighth.
    void timerCallback() override;

    // Actions
    void toggleParam (const juce::String& parameterId);
    void linkMove (bool inputMoved);
    void toggleClipPanel();
    void toggleSettings();
    void undoStep (bool redo);
    void beginUndoStep();
    void refreshState();
    void saveScaleIfSettled (bool force);
    void setTooltipsEnabled (bool on);
    void buildSettings();
    void showPresets();
    void stepPreset (int delta);
    void switchSlot (bool toB);
    void copySlot();
    void stepSize (int direction);

    // The save and open dialogs, and what their completion does.
    void launchSaveDialog();
    void launchOpenDialog();
    void savePresetTo (const juce::File& chosen);
    void openPresetFrom (const juce::File& chosen);

    // Pure sizing and stepping rules.
    struct OpeningSize
    {
        float scale;
        float maxScale;
    };
    static OpeningSize openingSize (float savedScale, std::optional<juce::Rectangle<int>> userArea);
    static float scaleForWindow (int windowWidth, int windowHeight);

    // Which size the panel is fitted to. The editor's own resizes (opening, the Size stepper, the corner) choose
    // it; a host's size replaces the choice, except when it answers an own resize with the size the editor had
    // before it: the host kept its area, so the chosen panel is letterboxed into it rather than undone.
    struct Sizes
    {
        juce::Point<int> chosen, current, beforeOwnResize;
        bool awaitingHost = false;
    };
    static Sizes sizesAfterResize (Sizes before, juce::Point<int> size, bool own);
    static float panelScale (int windowWidth, int windowHeight, juce::Point<int> chosen);
    // The editor's bounds, resized to hold the panel at this scale exactly.
    juce::Rectangle<int> boundsAtScale (float scale) const;
    static juce::AffineTransform bodyTransform (int windowWidth, int windowHeight, float scale);
    static float steppedScale (float scale, int direction, float maxScale);
    static int stepIndex (int current, int delta, int count);
    static bool isUsersMove (bool mouseDownOnSlider, juce::uint32 now, juce::uint32 lastInteractionMs, bool typingInBox);
    static bool hasSettled (juce::uint32 now, juce::uint32 lastResizeMs);
    static juce::String legalPresetFileName (const juce::String& presetName);
    static kesh::ui::SettingsSheet::AboutInfo aboutInfo();

    TavrinelProcessor& processorRef;
    // JUCE's file dialog and message boxes draw names in any script while an editor is open (outlives both).
    juce::SharedResourcePointer<kesh::ui::StockLookAndFeel> stockLookAndFeel;
    kesh::AppSettings settings;
    kesh::ui::LookAndFeel lookAndFeel;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    TavrinelBody body;
    kesh::ui::SettingsSheet settingsSheet;
    kesh::ui::PresetBrowser presetBrowser;
    kesh::ui::Toast toast;
    ClipPanel clipPanel;
    std::unique_ptr<juce::FileChooser> chooser;
    // Asks before a save replaces a preset (the file dialog's own question is off: it could fall behind).
    std::unique_ptr<kesh::ui::Question> replaceQuestion;
    kesh::ui::AspectConstrainer aspectConstrainer;
    kesh::ui::ResizeCorner resizeCorner;
    float currentScale = 1.0f;
    Sizes sizes;
    bool ownResize = false;
    bool holdScaleSave = false;
    bool scaleDirty = false;
    float maxScale = largestScale;
    juce::uint32 lastResizeMs = 0;
    int tickCount = 0;
    float linkSum = 0.0f;
    bool linkGuard = false;
    SliderUndoSteps sliderUndoSteps;

private:
    void wireControls();
    void sliderGestureStarts (const kesh::ui::FineSlider& slider);
    void sizeWindow();
    void resizeAsChosen (juce::Rectangle<int> bounds, bool constrained);
    void closePresetBrowser();
    void takeBackFocusLater();
    void refreshSettingsRows();
    void loadPresetFile (const juce::File& file);
    void writePresetTo (const juce::File& chosen);
    void askBeforeReplacing (const juce::File& chosen, const juce::File& target);
    void showToast (const juce::String& message);
    void resetTruePeaks();
    void updateMeters();
    float rawValue (const char* parameterId) const;
    void rememberLinkSum();
    void setParamGesture (const char* parameterId, float realValue);
    template <typename Change>
    void withoutLink (Change&& change);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinelEditor)
};

// Undo, presets and slot switches set the gains themselves: the link must not drag one after the other, even
// when the user touched a knob a moment ago. The pair keeps the offset it arrives at.
template <typename Change>
void TavrinelEditor::withoutLink (Change&& change)
{
    {
        const juce::ScopedValueSetter<bool> guard (linkGuard, true);
        change();
    }
    rememberLinkSum();
}
