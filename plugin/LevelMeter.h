#pragma once

#include "plugin/TavrinelEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** Two vertical bars (left and right) on one meter record: an RMS fill, a peak line and a thin line for the
    maximum true peak since the last reset. The bars show `shownLevels`, which the editor's timer moves towards
    the record with stepShownLevels(); the true peak is read live. A click resets the record's true peak. */
class LevelMeter : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit LevelMeter (TavrinelEngine::Meter& meter);
    ~LevelMeter() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The fraction of a bar's height that shows a level in dB: -90 dB and below at 0, -60 at 0.05, -12 at 0.55,
        0 dB at 0.85, +6 and above at 1. The editor's dB scales use it too. */
    static float heightFraction (float db) noexcept;

    /** One timer step of a shown level towards its live value: a rise is taken at once, a fall by at most `step`. */
    static float decay (float shown, float live, float step) noexcept;

    /** Steps the four shown levels towards the record (RMS by 0.9 dB, peaks by 0.6 dB); the caller repaints. */
    void stepShownLevels() noexcept;

    /** One timer tick: steps the shown levels and repaints only what has changed: the stretch of a bar between
        its old and new RMS heights, and the old and new places of a line that moved. */
    void advance();

    /** RMS left, RMS right, peak left, peak right and the maximum true peak, in dB, as one picture shows them. */
    using Picture = std::array<float, 5>;

    /** What a meter of the given size must repaint to go from one picture to the other (empty when both look
        alike: below -90 dB every level draws the same). */
    static juce::RectangleList<int> changedArea (int width, int height, const Picture& from, const Picture& to);

    /** Clears the record's maximum true peak (as a click does, without calling onReset) and repaints. */
    void resetTruePeak();

    /** Peak line: red above 0 dB. */
    static juce::Colour peakColour (float db) noexcept;

    /** Maximum true peak line: red above 0 dB, else translucent neon. */
    static juce::Colour truePeakColour (float db) noexcept;

    static constexpr float rmsStepDb = 0.9f;
    static constexpr float peakStepDb = 0.6f;

    /** Called after a click has reset the record's maximum true peak. */
    std::function<void()> onReset;

    TavrinelEngine::Meter& meter;

    /** Displayed RMS left, RMS right, peak left, peak right, in dB. */
    std::array<float, 4> shownLevels { -120.0f, -120.0f, -120.0f, -120.0f };

private:
    Picture currentPicture() const noexcept;

    // What the last repaint asked for. The true peak is read live when painting, so a value that arrives
    // between the request and the paint is asked for again on the next tick.
    Picture requested { -120.0f, -120.0f, -120.0f, -120.0f, -120.0f };

    void paintBar (juce::Graphics& g, float x, float barWidth, float rms, float peak) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
