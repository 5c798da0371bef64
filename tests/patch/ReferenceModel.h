#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace PatchTest
{

// The whole sound patch written out plainly, sharing no code with it, as an oracle for the
// patch run through the runtime: the start-up settings, the amount's settings for every stage,
// the width stage with its gliding read position, the gain stage, the three-band crossover with
// its band gains, and the overdrive. Amount changes take effect at the next block, as the
// runtime delivers a change made between blocks.
class ReferenceModel
{
public:
    explicit ReferenceModel (double sampleRate);

    // Takes effect from the first frame of the next process call.
    void setAmount (double amount);

    void process (const double* inLeft, const double* inRight, double* outLeft, double* outRight, std::size_t frames);

private:
    struct Segment
    {
        double destination;
        double increment;
        double end;
    };

    // Third-order crossover: lowpass and negated highpass over shared input history.
    struct Split
    {
        double p1 = 0, p2 = 0, p3 = 0, gL = 0, gH = 0;
        double x1 = 0, x2 = 0, x3 = 0;
        double lowY1 = 0, lowY2 = 0, lowY3 = 0;
        double highY1 = 0, highY2 = 0, highY3 = 0;
    };

    void startUp();
    void applyAmount (double amount);
    void setPositionTarget (double value);
    void performPosition (std::size_t frames);
    double readTable (double offset) const;
    static void designSplit (Split& split, double frequency, double sampleRate);
    static void runSplit (Split& split, double x0, double& low, double& negatedHigh);
    static double overdrive (double x, double wet, double dry, double post, double exponent);

    double rate;
    bool started = false;
    double amount = 0.0;
    bool amountPending = false;

    std::array<double, 512> table {};

    // Width stage.
    double positionValue = 0.0;
    double positionRampTime = 0.0;
    std::vector<Segment> positionSegments;
    std::int64_t framesDone = 0;
    std::vector<double> positionSignal;

    // Tone stage.
    double lowGain = 0.0, midGain = 0.0, highGain = 0.0, toneOutputGain = 0.0;
    std::array<Split, 4> splits {};   // left low, right low, left high, right high

    // Overdrive.
    double wet = 0.0, dry = 0.0, post = 0.0, exponent = 0.0;
};

} // namespace PatchTest
