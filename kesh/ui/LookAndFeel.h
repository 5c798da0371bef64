#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kesh::ui
{
// The library's theme: repaints the JUCE parts the widgets use in the palette. Style switches travel as
// component properties: "knobStyle" ("main" or small), "bipolar", "ticks" and "primary".
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The constants of one knob style.
    struct KnobStyle
    {
        float arcRadius, arcThickness, minArcThickness, bodyInset, tickInset, tickDotRadius;
        float pointerWidth, minPointerWidth, pointerInnerRadius;
        int defaultTicks;
    };

    static const KnobStyle smallKnob;
    static const KnobStyle mainKnob;

    LookAndFeel();
    ~LookAndFeel() override;

    // Interface scale for tooltips: the editor raises it when the panel is drawn smaller than designed.
    float scale = 1.0f;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                        int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool separator, bool active, bool highlighted,
                            bool ticked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& text) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool separator, int standardHeight, int& idealWidth,
                                    int& idealHeight) override;
    int getPopupMenuBorderSize() override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minPos, float maxPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float startAngle,
                           float endAngle, juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> mousePos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool mouseOver, bool dragging) override;

    // Pure decisions, for the painters above and for tests.
    static bool isTickLit (float tickAngle, float valueAngle, float midAngle, bool bipolar, bool enabled) noexcept;
    static bool drawsValueArc (float valueAngle, float fromAngle) noexcept;
    static juce::Rectangle<int> placeTooltip (juce::Point<int> mousePos, float layoutWidth, float layoutHeight, float scale,
                                              juce::Rectangle<int> parentArea) noexcept;
    static juce::Point<int> popupItemSize (bool separator, int standardHeight, float textWidth) noexcept;

    // The tooltip text as laid out for a scale (shared by sizing and painting).
    static juce::TextLayout layoutTooltip (const juce::String& text, float scale);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace kesh::ui
