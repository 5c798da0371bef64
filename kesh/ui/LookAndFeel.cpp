/*
 * Repaints the JUCE widgets in the library's palette by overriding LookAndFeel_V4 painters, with
 * style switches read from component properties. A rotary knob is built in a fixed order from one
 * KnobGeometry: tick dots, a dark track arc, the value arc, the body and cap, then the pointer,
 * each later layer drawn over the earlier ones. Tooltips are laid out by layoutTooltip both when
 * JUCE asks for their bounds and when they are painted, so the measured size and the drawn text
 * agree, and the scale member enlarges both. The pure decisions are static, so they can be checked
 * without a Graphics context.
 */
#include "kesh/ui/LookAndFeel.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"

#include <cmath>

namespace kesh::ui
{
namespace
{
// This is shared by layoutTooltip and drawTooltip so the text is justified the same way in both.
const juce::Justification tooltipJustification { juce::Justification::left };

juce::Colour whiteAlpha (int alpha) { return juce::Colours::white.withAlpha ((juce::uint8) alpha); }
juce::Colour blackAlpha (int alpha) { return juce::Colours::black.withAlpha ((juce::uint8) alpha); }

juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    // Angles are in radians, clockwise from twelve o'clock, as in JUCE's rotary slider and
    // addCentredArc. Angle 0 gives the point straight above the centre, and pi/2 gives the point
    // to its right, since screen y grows downward.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

juce::Path arcPath (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path p;
    // Each arc starts its own sub-path, so a stroke gets rounded caps at both of its ends.
    p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    return p;
}

juce::Colour scaledAlpha (juce::Colour c, float factor)
{
    // The result is clamped at 255 so a factor above 1 can't wrap the byte. Alpha 255 with factor
    // 0.78 gives 198.9, which rounds to 199.
    return c.withAlpha ((juce::uint8) std::min (255, juce::roundToInt ((float) c.getAlpha() * factor)));
}

// angle is where the current value points. mid is halfway between the start and end angles, the
// zero point of a bipolar knob.
struct KnobGeometry
{
    juce::Point<float> centre;
    float radius, angle, mid;
};

void drawTicks (juce::Graphics& g, const KnobGeometry& k, const LookAndFeel::KnobStyle& style, int ticks, float start,
                float end, bool bipolar, bool enabled)
{
    // Fewer than two ticks would make the spacing divide by zero, so none are drawn.
    if (ticks < 2)
        return;
    const float rt = k.radius - style.tickInset;
    for (int i = 0; i < ticks; ++i)
    {
        // Ticks are spaced evenly and include both ends. With start -2.4, end 2.4 and 11 ticks,
        // the step is 0.48.
        const float a = start + (float) i * (end - start) / (float) (ticks - 1);
        g.setColour (LookAndFeel::isTickLit (a, k.angle, k.mid, bipolar, enabled) ? colours::textMuted
                                                                                  : colours::textDim.withAlpha ((juce::uint8) 0x8c));
        const auto c = onCircle (k.centre, rt, a);
        g.fillEllipse (c.x - style.tickDotRadius, c.y - style.tickDotRadius, 2.0f * style.tickDotRadius, 2.0f * style.tickDotRadius);
    }
}

void drawValueArc (juce::Graphics& g, const KnobGeometry& k, float rr, float thickness, float from, bool mainStyle, bool enabled)
{
    // A value within 0.002 rad of the arc's origin draws no arc, so a zero-length stroke can't
    // leave a dot of round caps.
    if (! LookAndFeel::drawsValueArc (k.angle, from))
        return;

    // Taking min and max draws the arc forward whether the value lies before or after its origin,
    // as a bipolar knob's can.
    const auto arc = arcPath (k.centre, rr, std::min (from, k.angle), std::max (from, k.angle));
    const auto ac = enabled ? colours::neon : colours::textDim;
    if (enabled && mainStyle)
    {
        // The glow for an enabled main knob is 14 passes, widest first, with alpha exp(-2.2 t²) ×
        // 0.032. The outer pass (t = 1) is 3.1 × thickness wide at alpha 1 of 255. The inner pass
        // (t = 1/14) is about 1.15 × thickness wide at alpha 8.
        for (int i = 14; i >= 1; --i)
        {
            const float t = (float) i / 14.0f;
            const float alpha = std::exp (-2.2f * t * t) * 0.032f;
            g.setColour (juce::Colour (0xdcecffu).withAlpha ((juce::uint8) juce::roundToInt (alpha * 255.0f)));
            g.strokePath (arc, roundStroke ((1.0f + 2.1f * t) * thickness));
        }
    }
    else if (enabled)
    {
        // A small enabled knob gets one faint halo 2.6 times the stroke width instead of the
        // layered glow.
        g.setColour (ac.withAlpha ((juce::uint8) 0x1f));
        g.strokePath (arc, roundStroke (2.6f * thickness));
    }
    g.setColour (ac.withAlpha ((juce::uint8) (mainStyle ? 0xfa : 0xe6)));
    g.strokePath (arc, roundStroke (thickness));
}

void drawKnobBody (juce::Graphics& g, juce::Point<float> c, float body, float cap, bool hover, bool mainStyle)
{
    // The drop shadow is a radial gradient centred below the knob's centre. Its ellipse reaches
    // from 1.05 body above the centre to 1.55 body below it, so the shadow falls mostly under the
    // knob.
    g.setGradientFill (juce::ColourGradient (blackAlpha (0x99), c.x, c.y + 0.25f * body, juce::Colours::transparentBlack, c.x,
                                             c.y + 1.45f * body, true));
    g.fillEllipse (c.x - 1.25f * body, c.y - 1.05f * body, 2.5f * body, 2.6f * body);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff3a3d44), c.y - body, juce::Colour (0xff0d0e10), c.y + body));
    g.fillEllipse (c.x - body, c.y - body, 2.0f * body, 2.0f * body);

    // The cap is lit from the upper left; hovering swaps in a brighter highlight colour.
    g.setGradientFill (juce::ColourGradient (hover ? colours::segmentTop : juce::Colour (0xff34373e), c.x - 0.3f * cap, c.y - 0.75f * cap,
                                             juce::Colour (0xff17181c), c.x + 0.35f * cap, c.y + 0.95f * cap, true));
    g.fillEllipse (c.x - cap, c.y - cap, 2.0f * cap, 2.0f * cap);

    if (mainStyle)
    {
        g.setColour (whiteAlpha (0x03));
        // Main knobs get six faint concentric rings at 1/7 to 6/7 of the cap radius.
        for (int k = 1; k <= 6; ++k)
        {
            const float r = (float) k * cap / 7.0f;
            g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 0.8f);
        }
    }
    g.setColour (whiteAlpha (0x12));
    // The outline is inset half a pixel so the 1 px stroke lies inside the cap.
    g.drawEllipse (c.x - cap + 0.5f, c.y - cap + 0.5f, 2.0f * cap - 1.0f, 2.0f * cap - 1.0f, 1.0f);
}

void drawKnobPointer (juce::Graphics& g, const KnobGeometry& k, float cap, const LookAndFeel::KnobStyle& style, bool mainStyle,
                  bool enabled)
{
    // The pointer runs along the value angle from pointerInnerRadius of the cap (0.40 small, 0.56
    // main) out to 0.84 of it.
    const auto inner = onCircle (k.centre, style.pointerInnerRadius * cap, k.angle);
    const auto outer = onCircle (k.centre, 0.84f * cap, k.angle);
    juce::Path pointer;
    pointer.startNewSubPath (inner);
    pointer.lineTo (outer);
    // The width scales with the cap but has a floor. A small knob with a cap of 20 gives 1.7,
    // which is raised to 2.0.
    const float w = std::max (cap * style.pointerWidth, style.minPointerWidth);

    // The pointer is layered from a dark outline, then a faint white copy 0.8 px lower, then a
    // narrower dark stroke over it. Only the white rim left outside that narrower stroke shows,
    // mostly on the lower side.
    g.setColour (blackAlpha (0x8c));
    g.strokePath (pointer, roundStroke (w + 2.2f));
    g.setColour (whiteAlpha (0x0f));
    g.strokePath (pointer, roundStroke (w + 2.2f), juce::AffineTransform::translation (0.0f, 0.8f));
    g.setColour (blackAlpha (0x8c));
    g.strokePath (pointer, roundStroke (w + 1.6f));
    if (enabled)
    {
        g.setColour (colours::neon.withAlpha ((juce::uint8) (mainStyle ? 0x1a : 0x14)));
        g.strokePath (pointer, roundStroke (2.6f * w));
    }
    const auto pc = enabled ? colours::neon : colours::textDim;
    // The pointer is full colour at the tip and fades to 78 % alpha at its inner end.
    g.setGradientFill (juce::ColourGradient (pc, outer, scaledAlpha (pc, 0.78f), inner, false));
    g.strokePath (pointer, roundStroke (w));
}
} // namespace

// Fields in order are arc radius and thickness (fractions of the knob radius), minimum arc
// thickness, body inset, tick inset, tick dot radius, pointer width, minimum pointer width,
// pointer inner radius and default tick count. Small knobs have 11 ticks and main knobs 21.
const LookAndFeel::KnobStyle LookAndFeel::smallKnob { 0.80f, 0.07f, 2.2f, 1.9f, 1.5f, 1.0f, 0.085f, 2.0f, 0.40f, 11 };
const LookAndFeel::KnobStyle LookAndFeel::mainKnob { 0.84f, 0.045f, 4.0f, 2.4f, 4.0f, 1.3f, 0.045f, 3.0f, 0.56f, 21 };

LookAndFeel::LookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, colours::chassisBottom);
    setColour (juce::Label::textColourId, colours::text);
    setColour (juce::TextButton::buttonColourId, colours::control);
    setColour (juce::TextButton::textColourOffId, colours::text);
    setColour (juce::TextButton::textColourOnId, colours::text);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff17181c));
    setColour (juce::PopupMenu::textColourId, colours::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colours::panelHi);
    setColour (juce::PopupMenu::highlightedTextColourId, colours::text);
    setColour (juce::TextEditor::backgroundColourId, colours::bg);
    setColour (juce::TextEditor::textColourId, colours::text);
    setColour (juce::TextEditor::highlightColourId, whiteAlpha (0x2e));
    setColour (juce::TextEditor::highlightedTextColourId, colours::text);
    setColour (juce::TextEditor::outlineColourId, colours::line);
    setColour (juce::TextEditor::focusedOutlineColourId, colours::lineStrong);
    setColour (juce::CaretComponent::caretColourId, colours::neon);
    setColour (juce::TooltipWindow::textColourId, colours::text);
    setColour (juce::ScrollBar::thumbColourId, colours::lineStrong);
    setColour (juce::Label::backgroundWhenEditingColourId, colours::bg);
    setColour (juce::Label::textWhenEditingColourId, colours::text);
    setColour (juce::Label::outlineWhenEditingColourId, colours::lineStrong);
}

LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                                 int thumbStart, int thumbSize, bool mouseOver, bool)
{
    const auto thumb = vertical ? juce::Rectangle<int> (x + width / 2 - 2, thumbStart, 4, thumbSize)
                                : juce::Rectangle<int> (thumbStart, y + height / 2 - 2, thumbSize, 4);
    g.setColour (mouseOver ? colours::textDim : colours::lineStrong);
    g.fillRoundedRectangle (thumb.toFloat(), 2.0f);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    const auto r = outlineRect (button.getLocalBounds().toFloat());
    const float corner = std::min (0.3f * r.getHeight(), 6.0f);

    // A button whose "primary" property is set gets the accent gradient, with its opacity varying
    // by state and no outline or edge highlight.
    if (button.getProperties()["primary"])
    {
        g.setGradientFill (accentGradient (r.getBottomLeft(), r.getTopRight()));
        g.setOpacity (down ? 0.85f : (highlighted ? 1.0f : 0.92f));
        g.fillRoundedRectangle (r, corner);
        // Full opacity is restored, because the button text is drawn later on this same Graphics
        // and would otherwise be faded.
        g.setOpacity (1.0f);
        return;
    }

    const auto top = highlighted ? colours::control.brighter (0.08f) : colours::control;
    // Pressing darkens the bottom less (0.2 against 0.35), so a pressed button looks flatter.
    const auto bottom = down ? colours::control.darker (0.2f) : colours::control.darker (0.35f);
    g.setGradientFill (juce::ColourGradient::vertical (top, 0.5f, bottom, r.getHeight() + 0.5f));
    g.fillRoundedRectangle (r, corner);

    g.setColour (whiteAlpha (0x0f));
    // The top highlight stops short of the corners so it stays within the rounded edge.
    fillEdgeHighlight (g, r.getX() + corner, r.getRight() - corner, 1.0f);
    g.setColour (blackAlpha (0x80));
    g.drawRoundedRectangle (r, corner, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font is 48 % of the button height, capped at 13. A height of 24 gives 11.52, and any
    // height from about 27 up gives 13.
    return font (std::min (0.48f * (float) buttonHeight, 13.0f), true);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool primary = button.getProperties()["primary"];
    g.setColour (primary ? juce::Colour (0xff121212) : (button.isEnabled() ? colours::text : colours::textDim));
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // There are 8 px of padding on each side; the width is clamped at zero for buttons narrower
    // than 16 px.
    drawFittedText (g, button.getButtonText(), { 8, 0, std::max (button.getWidth() - 16, 0), button.getHeight() },
                    juce::Justification::centred, 1);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const float m = std::min (w, h);
    // An 18 px box is centred in the square at the right end. For 120 x 24, m is 24, so the box is
    // at x = 96 + 3 = 99 and y = 3, and the caption gets the left 96 px.
    const juce::Rectangle<float> box ((w - m) + (m - 18.0f) / 2.0f, (h - 18.0f) / 2.0f, 18.0f, 18.0f);
    drawInset (g, box, 4.0f, juce::Colour (0xff08090a));

    if (button.getToggleState())
    {
        juce::Path tick;
        tick.startNewSubPath (box.getX() + 4.5f, box.getY() + 9.5f);
        tick.lineTo (box.getX() + 7.8f, box.getY() + 13.0f);
        tick.lineTo (box.getX() + 14.0f, box.getY() + 5.0f);
        g.setColour (colours::neon);
        g.strokePath (tick, roundStroke (1.8f));
    }
    else if (highlighted)
    {
        g.setColour (whiteAlpha (0x1f));
        g.drawRoundedRectangle (outlineRect (box), 4.0f, 1.0f);
    }

    g.setColour (button.isEnabled() ? colours::text : colours::textDim);
    g.setFont (font (13.5f, false));
    drawFittedText (g, button.getButtonText(), { 0, 0, juce::roundToInt (w - m), juce::roundToInt (h) }, juce::Justification::centredLeft, 1);
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    drawInset (g, { (float) width, (float) height }, 5.0f, colours::bg);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The outline is drawn only while the editor or one of its children has focus; otherwise the
    // inset background alone marks the field.
    if (! editor.hasKeyboardFocus (true))
        return;
    g.setColour (whiteAlpha (0x33));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 5.0f, 1.0f);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colour (0xff17181c));
    g.setColour (whiteAlpha (0x14));
    g.drawRect (0, 0, width, height, 1);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool separator, bool active,
                                     bool highlighted, bool ticked, bool hasSubMenu, const juce::String& text,
                                     const juce::String& shortcutText, const juce::Drawable*, const juce::Colour* textColour)
{
    if (separator)
    {
        g.setColour (whiteAlpha (0x12));
        // A separator is a 1 px line, inset 12 px at each side and vertically centred in its row.
        g.fillRect (area.getX() + 12, area.getY() + area.getHeight() / 2, std::max (area.getWidth() - 24, 0), 1);
        return;
    }

    const int rowH = std::max (area.getHeight() - 2, 0);
    // inner is the span from 16 px in to 16 px before the right edge. For a 200 px row it is 168,
    // and the text runs from x + 36 for 148 px, ending at x + 184.
    const int inner = std::max (area.getWidth() - 8, 24) - 24;
    const int iconW = std::min (inner, 16);
    const int top = area.getY() + 1;

    if (highlighted && active)
    {
        g.setColour (whiteAlpha (0x12));
        g.fillRoundedRectangle ((float) area.getX() + 4.0f, (float) top, (float) std::max (area.getWidth() - 8, 0), (float) rowH, 4.0f);
    }

    const juce::Point<float> iconCentre ((float) (area.getX() + 16) + (float) iconW / 2.0f, (float) top + (float) rowH / 2.0f);
    // An item given a colour shows it as a 9 px swatch in the icon column, taking the place of the
    // tick LED. The item's text still uses the active or dim colour.
    if (textColour != nullptr)
    {
        g.setColour (*textColour);
        g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (iconCentre));
    }
    else if (ticked)
    {
        drawLed (g, iconCentre, 3.2f, true, true);
    }

    g.setColour (active ? colours::text : colours::textDim);
    g.setFont (getPopupMenuFont());
    drawFittedText (g, text, { area.getX() + 16 + iconW + 4, top, std::max (inner - iconW, 4) - 4, rowH },
                    juce::Justification::centredLeft, 1);

    if (shortcutText.isNotEmpty())
    {
        g.setFont (font (12.0f, false));
        g.setColour (colours::textDim);
        // The shortcut is right-aligned in the span that starts at the icon column, so it ends at
        // the same right margin as the item text.
        drawText (g, shortcutText, juce::Rectangle<int> (area.getX() + 16 + iconW, top, inner - iconW, rowH).toFloat(),
                  juce::Justification::centredRight, true);
    }

    if (hasSubMenu)
    {
        // The submenu chevron's tip sits 4 px left of the inner span's right end.
        const float x0 = (float) (area.getX() + 16 + inner - 4);
        const float y0 = (float) top + (float) rowH / 2.0f;
        juce::Path chevron;
        chevron.startNewSubPath (x0 - 3.5f, y0 - 4.0f);
        chevron.lineTo (x0, y0);
        chevron.lineTo (x0 - 3.5f, y0 + 4.0f);
        g.setColour (colours::textMuted);
        g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& text)
{
    // The header is aligned to the bottom left with 16 px insets, so it sits just above the items
    // it heads.
    kesh::ui::drawLabel (g, text, juce::Rectangle<int> (area.getX() + 16, area.getY(), std::max (area.getWidth() - 32, 0), area.getHeight()).toFloat(),
               juce::Justification::bottomLeft, 10.0f, colours::textDim, true);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return font (13.5f, false);
}

juce::Point<int> LookAndFeel::popupItemSize (bool separator, int standardHeight, float textWidth) noexcept
{
    // A separator is always 50 x 9. An item gets its text width plus 56 px for margins and the
    // icon column, and is at least 28 high; text 80.6 px wide gives 136.
    if (separator)
        return { 50, 9 };
    return { (int) std::floor (textWidth) + 56, std::max (standardHeight, 28) };
}

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool separator, int standardHeight, int& idealWidth,
                                             int& idealHeight)
{
    // Separators have no text to measure.
    const auto size = popupItemSize (separator, standardHeight, separator ? 0.0f : getPopupMenuFont().getStringWidthFloat (text));
    idealWidth = size.x;
    idealHeight = size.y;
}

int LookAndFeel::getPopupMenuBorderSize()
{
    return 6;
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    // Labels keep whatever font they were given instead of taking one from the theme.
    return label.getFont();
}

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                                    juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float fx = (float) x;
    // The track is a 4 px bar centred vertically in the slider's area.
    const float trackY = (float) y + (float) (height - 4) / 2.0f;
    g.setColour (juce::Colour (0xff070809));
    g.fillRoundedRectangle (fx, trackY, (float) width, 4.0f, 2.0f);

    g.setColour (slider.isEnabled() ? colours::neon.withAlpha ((juce::uint8) 0xd9) : colours::textDim);
    // The filled part runs from the track start to the thumb; min and max keep its width
    // non-negative if the position lies left of x.
    g.fillRoundedRectangle (std::min (sliderPos, fx), trackY, std::max (sliderPos - fx, 0.0f), 4.0f, 2.0f);

    const juce::Point<float> centre (sliderPos, (float) y + (float) height / 2.0f);
    const auto thumb = juce::Rectangle<float> (14.0f, 14.0f).withCentre (centre);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff4a4d55), thumb.getY(), juce::Colour (0xff1c1d21), thumb.getBottom()));
    g.fillEllipse (thumb);
    // The thumb's ring brightens while the mouse is over the slider or dragging it.
    g.setColour (whiteAlpha (slider.isMouseOverOrDragging() ? 0x59 : 0x26));
    g.drawEllipse (thumb.reduced (0.5f), 1.0f);
}

bool LookAndFeel::isTickLit (float tickAngle, float valueAngle, float midAngle, bool bipolar, bool enabled) noexcept
{
    if (! enabled)
        return false;
    // A bipolar knob lights the ticks between the middle and the value, on either side. The 0.001
    // rad tolerance keeps a tick exactly at the value or the middle from being lost to float
    // rounding.
    if (bipolar)
        return std::min (midAngle, valueAngle) - 0.001f <= tickAngle && tickAngle <= std::max (midAngle, valueAngle) + 0.001f;
    // A unipolar knob lights every tick from the start up to the value.
    return tickAngle <= valueAngle + 0.001f;
}

bool LookAndFeel::drawsValueArc (float valueAngle, float fromAngle) noexcept
{
    return std::abs (valueAngle - fromAngle) > 0.002f;
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
                                    float endAngle, juce::Slider& slider)
{
    const auto& props = slider.getProperties();
    // Any "knobStyle" other than "main", including none, gets the small style.
    const bool mainStyle = props["knobStyle"].toString() == "main";
    const auto& style = mainStyle ? mainKnob : smallKnob;
    const bool bipolar = props["bipolar"];
    // A "ticks" property overrides the style's count of 11 or 21; a value below 2 draws no ticks.
    const int ticks = props.contains ("ticks") ? (int) props["ticks"] : style.defaultTicks;
    const bool enabled = slider.isEnabled();
    const bool hover = slider.isMouseOverOrDragging();

    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat();
    // The value angle interpolates sliderPos, from 0 to 1, between the start and end angles. With
    // start -2.4, end 2.4 and position 0.25 it is -1.2, and mid is 0.
    const KnobGeometry k { bounds.getCentre(), std::min ((float) width, (float) height) / 2.0f,
                           startAngle + sliderPos * (endAngle - startAngle), (startAngle + endAngle) / 2.0f };

    drawTicks (g, k, style, ticks, startAngle, endAngle, bipolar, enabled);

    const float rr = k.radius * style.arcRadius;
    const float thickness = std::max (k.radius * style.arcThickness, style.minArcThickness);
    g.setColour (juce::Colour (0xff070809));
    // The dark track spans the whole range, 1.5 px wider than the value arc drawn over it, so it
    // frames that arc.
    g.strokePath (arcPath (k.centre, rr, startAngle, endAngle), roundStroke (thickness + 1.5f));

    // Bipolar arcs grow from the middle angle; all others grow from the start.
    drawValueArc (g, k, rr, thickness, bipolar ? k.mid : startAngle, mainStyle, enabled);

    // For a main knob of radius 50, rr is 42 and the thickness is max(2.25, 4) = 4. That gives
    // body = 42 - 9.6 = 32.4 and cap = 29.16.
    const float body = rr - thickness * style.bodyInset;
    const float cap = 0.9f * body;
    drawKnobBody (g, k.centre, body, cap, hover, mainStyle);
    drawKnobPointer (g, k, cap, style, mainStyle, enabled);
}

juce::TextLayout LookAndFeel::layoutTooltip (const juce::String& text, float tipScale)
{
    juce::AttributedString s;
    s.setJustification (tooltipJustification);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (2.0f * tipScale);
    s.append (text, fontFor (font (14.5f * tipScale, false), text), colours::text);
    juce::TextLayout layout;
    // Lines are balanced in length within 340 px at scale 1, so a wrapped tip doesn't end with one
    // short line.
    layout.createLayoutWithBalancedLineLengths (s, 340.0f * tipScale);
    return layout;
}

juce::Rectangle<int> LookAndFeel::placeTooltip (juce::Point<int> mouse, float layoutWidth, float layoutHeight, float tipScale,
                                                juce::Rectangle<int> parent) noexcept
{
    // The tip is the layout plus padding of 12 px at the sides and 8 px at top and bottom
    // (scaled), plus 2 px, capped to the parent's size. The padding matches the insets drawTooltip
    // uses.
    const int w = std::min ((int) std::ceil (24.0f * tipScale + layoutWidth) + 2, parent.getWidth());
    const int h = std::min ((int) std::ceil (16.0f * tipScale + layoutHeight) + 2, parent.getHeight());
    int x = mouse.x + 14;
    // The tip goes 22 px below the mouse if it fits there; otherwise it goes above the mouse with
    // a 12 px gap.
    int y = mouse.y + 22 + h <= parent.getBottom() ? mouse.y + 22 : mouse.y - h - 12;
    // Keep inside the area; when it cannot fit, the top-left edge wins.
    x = std::max (std::min (x, parent.getRight() - w), parent.getX());
    // In a 400 x 300 parent with the mouse at (390, 290) and a 150 x 40 tip, x is clamped from 404
    // to 250. Below doesn't fit (352 > 300), so y = 290 - 40 - 12 = 238.
    y = std::max (std::min (y, parent.getBottom() - h), parent.getY());
    return { x, y, w, h };
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> mousePos, juce::Rectangle<int> parentArea)
{
    // Sizing uses the same layout and scale as drawTooltip, so the text fits the bounds JUCE gives
    // the window.
    const auto layout = layoutTooltip (text, scale);
    return placeTooltip (mousePos, layout.getWidth(), layout.getHeight(), scale, parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto w = (float) width;
    const auto h = (float) height;
    g.setColour (juce::Colour (0xf21b1c21));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);
    g.setColour (whiteAlpha (0x1a));
    // The max clamps keep the outline from getting negative sizes in a window under 1 px.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 5.0f, 1.0f);

    drawTextLayout (g, layoutTooltip (text, scale),
                    { 12.0f * scale, 8.0f * scale, std::max (w - 24.0f * scale, 0.0f), std::max (h - 16.0f * scale, 0.0f) },
                    tooltipJustification);
}

void LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool mouseOver, bool dragging)
{
    g.setColour (whiteAlpha (mouseOver || dragging ? 0x66 : 0x29));
    const auto fw = (float) w, fh = (float) h;
    // Three diagonal strokes, 4, 8 and 12 px from the corner, each run from the bottom edge to the
    // right edge.
    for (float d : { 4.0f, 8.0f, 12.0f })
        g.drawLine (fw - d, fh - 2.0f, fw - 2.0f, fh - d, 1.0f);
}
} // namespace kesh::ui
