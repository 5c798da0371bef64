/*
 * Fills meter records by hand for six level cases and shows each record on a level meter and on a
 * readout. The gallery keeps the records alive, because both widgets are built on them and drawn
 * only when the gallery writes.
 */
#include "GalleryPages.h"

#include "plugin/LevelMeter.h"
#include "plugin/Readout.h"

namespace
{
// A record as the audio thread leaves it: RMS left and right, peaks left and right, maximum true peak.
TavrinelEngine::Meter& record (Gallery& gallery, float rmsL, float rmsR, float peakL, float peakR, float truePeak)
{
    // Kept by the gallery because the meter and readout built on this record are drawn later, at
    // write time.
    auto& r = gallery.keep (std::make_unique<TavrinelEngine::Meter>());
    r.rmsDbL = rmsL;
    r.rmsDbR = rmsR;
    r.peakDbL = peakL;
    r.peakDbR = peakR;
    r.maxTruePeakDb = truePeak;
    return r;
}

void addMeter (Gallery& gallery, const juce::String& state, TavrinelEngine::Meter& r)
{
    auto meter = std::make_unique<LevelMeter> (r);
    // As the editor's timer leaves it once the levels have settled.
    meter->stepShownLevels();
    gallery.add ("Level meter", state, std::move (meter), 40, 312);
}

void addReadout (Gallery& gallery, const juce::String& state, TavrinelEngine::Meter& r)
{
    gallery.add ("Readout", state, std::make_unique<Readout> (r), 108, 44);
}
} // namespace

void addMeterPage (Gallery& gallery)
{
    struct Specimen { const char* state; float rmsL, rmsR, peakL, peakR, truePeak; };
    const Specimen specimens[] = {
        { "silence", -120.0f, -120.0f, -120.0f, -120.0f, -120.0f },
        { "-18 dB with peaks", -18.0f, -19.5f, -9.0f, -11.0f, -8.6f },
        { "above 0 dB", 3.0f, 0.1f, 5.0f, 1.2f, 5.6f },
        { "true peak", -24.0f, -23.0f, -14.0f, -13.0f, -3.0f },
        { "true peak at 0", -12.0f, -12.5f, -2.0f, -2.5f, 0.0f },
        { "+6 dB and over", 8.0f, 6.0f, 9.0f, 7.0f, 9.5f },
    };
    for (auto& s : specimens)
    {
        // One record per specimen, shared by its meter and its readout, so both rows show the same
        // levels under the same caption.
        auto& r = record (gallery, s.rmsL, s.rmsR, s.peakL, s.peakR, s.truePeak);
        addMeter (gallery, s.state, r);
        addReadout (gallery, s.state, r);
    }
}
