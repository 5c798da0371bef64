#include "kesh/ui/Toast.h"

#include "kesh/ui/Colours.h"
#include "kesh/ui/Drawing.h"
#include "kesh/ui/Fonts.h"

#include <cmath>

namespace kesh::ui
{
namespace
{
constexpr float pillHeight = 28.0f;
constexpr float cornerRadius = 6.0f;

juce::Font messageFont()
{
    return font (12.5f, true);
}
} // namespace

Toast::Toast()
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    setVisible (false);
}

Toast::~Toast() = default;

void Toast::show (const juce::String& newMessage, int durationMs)
{
    message = newMessage;
    setVisible (true);
    repaint();
    hideAtMs = juce::Time::getMillisecondCounterHiRes() + durationMs;
    startTimer (std::max (durationMs, 1));
}

juce::Rectangle<float> Toast::pillBounds (float textWidth, int width, int height) noexcept
{
    // A message longer than the component gets an ellipsis rather than a pill cut off at both ends.
    const float pw = std::min (textWidth + 30.0f, (float) std::max (width, 0));
    return { ((float) width - pw) / 2.0f, ((float) height - pillHeight) / 2.0f, pw, pillHeight };
}

void Toast::timerCallback()
{
    // JUCE's timer thread may fire a restarted timer up to 100 ms early; the message gets its full time.
    const double remaining = hideAtMs - juce::Time::getMillisecondCounterHiRes();
    if (remaining >= 1.0)
    {
        startTimer ((int) std::ceil (remaining));
        return;
    }

    stopTimer();
    setVisible (false);
}

void Toast::paint (juce::Graphics& g)
{
    if (message.isEmpty())
        return;

    const auto f = messageFont();
    const float textWidth = f.getStringWidthFloat (message);
    const auto pill = pillBounds (textWidth, getWidth(), getHeight());
    // A pill cut to the component keeps a margin round its shortened text.
    const bool cut = pill.getWidth() < textWidth + 30.0f;

    g.setColour (juce::Colour (0xf01d1e23));
    g.fillRoundedRectangle (pill, cornerRadius);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x17));
    g.drawRoundedRectangle (outlineRect (pill), cornerRadius, 1.0f);

    g.setColour (colours::text);
    g.setFont (f);
    drawText (g, message, pill.toNearestInt().reduced (cut ? 12 : 0, 0).toFloat(), juce::Justification::centred, true);
}
} // namespace kesh::ui
