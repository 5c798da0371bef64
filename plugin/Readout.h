#pragma once

#include "plugin/TavrinelEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Two numeric rows on one meter record: "TP max" (the maximum true peak since the last reset) and "RMS" (the
    louder channel), read from the record whenever it paints. A click resets the record's true peak. */
class Readout : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Readout (TavrinelEngine::Meter& meter);
    ~Readout() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** A level as shown: one decimal without a plus sign, or "-inf" at -90 dB and below. */
    static juce::String levelText (float db);

    /** The true-peak value's colour: red above 0 dB. */
    static juce::Colour truePeakColour (float db) noexcept;

    /** One timer tick: repaints the number of a row whose text or colour has changed, and nothing else. */
    void refresh();

    /** Where the number of a row (0: true peak, 1: RMS) is drawn in a readout of the given height. */
    static juce::Rectangle<float> valueArea (int row, int height);

    /** Clears the record's maximum true peak (as a click does, without calling onReset) and repaints. */
    void resetTruePeak();

    /** Called after a click has reset the record's maximum true peak. */
    std::function<void()> onReset;

    TavrinelEngine::Meter& meter;

private:
    static juce::String truePeakKey (float db);
    float liveRms() const noexcept;

    // What the last repaint of each row asked for; a value that changes between the request and the paint
    // is asked for again on the next tick.
    juce::String requestedTruePeak, requestedRms;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Readout)
};
