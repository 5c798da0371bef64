/*
 * Computes the patch's expected stereo output sample by sample. The first process call runs
 * startUp, which fills the equal-power table, derives the fixed start-up settings and applies the
 * stored amount; process then designs the four crossover splits. Before that, setAmount only
 * stores the clamped value. Each block first renders the width position signal from its segment
 * list; every frame then passes through width, two cascaded splits per channel with band gains,
 * and the overdrive. framesDone is the shared clock: setPositionTarget cuts and appends segments
 * at it, performPosition consumes them from it, and process advances it after each block.
 */
#include "ReferenceModel.h"

#include <algorithm>
#include <cmath>

namespace PatchTest
{

namespace
{
    // Rounds to the nearest integer, with halves going away from zero: 2.5 gives 3, -2.5 gives -3
    // and 2.3 gives 2.
    double nearestHalfAway (double d)
    {
        const double magnitude = d < 0 ? -d : d;
        const double up = std::ceil (magnitude);
        const double n = up - magnitude > 0.5 ? up - 1 : up;
        return d < 0 ? -n : n;
    }

    // A value from a message box reaching a dial, and what the dial puts out.
    double dialOutputForMessage (double v)
    {
        // The input is clamped to [0, 157], and the result works out to v × 156 / 157 rounded. So
        // 101 gives 100.36, which rounds to 100; 3 gives 3 and 20 gives 20.
        const double position = (v > 157 ? 1.0 : std::max (0.0, v) / 157) * 128;
        return nearestHalfAway (position * 0.0078125 * 156);
    }

    double topLevelScale (double x, double inLow, double inHigh, double outLow, double outHigh)
    {
        return outLow + (x - inLow) / (inHigh - inLow) * (outHigh - outLow);
    }

    // Computes the same linear map as topLevelScale but multiplies by the reciprocal of the input
    // span, so the two results can differ in the last bits.
    double stageScale (double x, double inLow, double inHigh, double outLow, double outHigh)
    {
        return (x - inLow) * (1 / (inHigh - inLow)) * (outHigh - outLow) + outLow;
    }

    double dbToGain (double db)
    {
        // Multiplying by 0.05 divides the decibels by 20, so 2 dB gives 1.2589254.
        return std::pow (10.0, db * 0.05);
    }
}

ReferenceModel::ReferenceModel (double sampleRate) : rate (sampleRate) {}

void ReferenceModel::setAmount (double newAmount)
{
    amount = std::clamp (newAmount, 0.0, 100.0);
    // Before start-up the amount is only stored; startUp applies it. Changes after that apply at
    // once.
    if (started)
        applyAmount (amount);
}

void ReferenceModel::startUp()
{
    // The equal-power table.
    for (int m = 0; m < 512; ++m)
    {
        // t rises from 0 to 256 and falls back to 1 at m = 511, so the table is a square-root
        // arch. With the 0.003906 factor, frame 128 holds sqrt(0.499968) = 0.7070842 and frame 511
        // holds 0.0624980.
        const double t = m <= 256 ? m : 512 - m;
        const double x = t * 0.003906;
        table[static_cast<std::size_t> (m)] = x > 0 ? std::sqrt (x) : 0.0;
    }

    // Tone output gain from message 3.
    toneOutputGain = dbToGain (topLevelScale (dialOutputForMessage (3), 0, 3, 0, 0.3));

    // Width ramp time from message 101.
    positionRampTime = dialOutputForMessage (101);

    // Overdrive post gain and exponent from message 20.
    const double n = dialOutputForMessage (20);
    // With n = 20, stageScale gives 4 - 0.2 × 10 = 2 dB, so post is 1.2589254.
    post = dbToGain (stageScale (n, 0, 100, 4, -6));
    // For n = 20 stageScale gives 10.4, and the max-then-min clamp pins it to 10.
    exponent = std::min (std::max (stageScale (n, 0, 100, 4, 36), 10.0), 10.0);

    // Then the parameter bang re-applies the amount.
    applyAmount (amount);
    started = true;
}

void ReferenceModel::applyAmount (double v)
{
    // Amount 0 to 100 maps to 0 to 2 dB of mid gain, so 50 gives 1 dB, which is 1.1220185.
    midGain = dbToGain (topLevelScale (v, 0, 100, 0, 2));

    // q runs from 0 to 80, so wet is q / 100 and dry is (100 - q) / 100. Amount 50 gives 0.4 and
    // 0.6, and dry never falls below 0.2.
    const double q = topLevelScale (v, 0, 100, 0, 80);
    wet = stageScale (q, 0, 100, 0, 1);
    dry = stageScale (100 - q, 0, 100, 0, 1);

    // The position box runs from 64 to 80, and the read position is p / 127 × 0.5. Amount 0 gives
    // 0.2519685 and amount 100 gives 0.3149606.
    const double p = topLevelScale (v, 0, 100, 64, 80);
    setPositionTarget (stageScale (p, 0, 127, 0, 0.5));

    lowGain = highGain = dbToGain (topLevelScale (v, 0, 100, 0, 3));
}

void ReferenceModel::setPositionTarget (double value)
{
    // With no ramp time the value jumps and queued segments are dropped. This is the state after a
    // glide finishes, because performPosition zeroes the ramp time then.
    if (positionRampTime == 0)
    {
        positionSegments.clear();
        positionValue = value;
        return;
    }

    const double now = static_cast<double> (framesDone);
    double start = positionValue;
    double lastEnd = static_cast<double> (framesDone);
    bool cut = false;

    // The first segment still running at now is cut there: its destination becomes the value
    // reached at now, and later segments are dropped. For example, a 0-to-1 glide ending at 4800
    // and cut at 2400 keeps destination 1 - 2400 × (1 / 4800) = 0.5.
    for (std::size_t i = 0; i < positionSegments.size(); ++i)
    {
        auto& s = positionSegments[i];
        lastEnd = s.end;
        if (s.end > now)
        {
            s.destination = s.destination - (s.end - now) * s.increment;
            s.end = now;
            start = s.destination;
            positionSegments.resize (i + 1);
            cut = true;
            break;
        }
        start = s.destination;
    }

    // When earlier segments ended before now, a hold segment fills the gap, so the new glide
    // starts exactly at now.
    if (! cut && lastEnd < now)
        positionSegments.push_back ({ start, 0, now });

    // Converts milliseconds to frames: 100 ms at 48 kHz is 4800. A negative count becomes one
    // frame, so the glide finishes within a frame.
    double frames = positionRampTime * rate * 0.001;
    if (frames <= 0)
        frames = 1;
    positionSegments.push_back ({ value, (value - start) / frames, now + frames });
}

void ReferenceModel::performPosition (std::size_t frames)
{
    positionSignal.assign (frames, 0.0);
    std::size_t i = 0;
    double value = positionValue;

    while (! positionSegments.empty() && i < frames)
    {
        const auto s = positionSegments.front();
        // Frames left in this segment, measured from the absolute frame framesDone + i.
        double remaining = s.end - static_cast<double> (framesDone) - static_cast<double> (i);
        while (remaining > 0 && i < frames)
        {
            // Each frame outputs the value before the increment is added, so a glide's first frame
            // still holds its start value.
            positionSignal[i++] = value;
            value = value + s.increment;
            remaining = remaining - 1;
        }
        if (remaining <= 0)
        {
            // On finishing, the value snaps to the exact destination, so rounding from the
            // repeated additions does not carry on.
            value = s.destination;
            positionSegments.erase (positionSegments.begin());
            // Emptying the list resets the ramp time, so later targets jump.
            if (positionSegments.empty())
                positionRampTime = 0;
        }
    }

    for (; i < frames; ++i)
        positionSignal[i] = value;

    // The value is carried into the next block, where setPositionTarget also starts from it.
    positionValue = value;
}

double ReferenceModel::readTable (double offset) const
{
    double q = 0;
    if (offset != 0)
    {
        q = q + offset;
        // Wraps the offset into [0, 1): 1.25 gives 0.25 and -0.25 gives 0.75. The inner check
        // catches a tiny negative q whose q - floor(q) rounds up to 1.
        if (! (q >= 0 && q < 1))
        {
            q = q - std::floor (q);
            if (q >= 1)
                q = q - 1;
        }
    }

    const double last = 511;
    // Linear interpolation over the 512-frame table; at k = 511 the next sample is table[0].
    const double x = q * last;
    const double k = std::floor (x);
    const auto frame = static_cast<std::size_t> (k);
    const double s0 = table[frame];
    const double s1 = k < last ? table[frame + 1] : table[0];
    return (s1 - s0) * (x - k) + s0;
}

void ReferenceModel::designSplit (Split& split, double frequency, double sampleRate)
{
    // The cutoff is clamped to [1, sampleRate / 2].
    double fc = frequency;
    if (frequency > sampleRate / 2)
        fc = sampleRate / 2;
    else if (frequency < 1)
        fc = 1;

    const double w = fc * 3.141592653589793 / sampleRate;
    // sin over cos gives the tangent of π × fc / sampleRate.
    const double t = std::sin (w) / std::cos (w);
    const double a = (1 - t) / (1 + t);
    const double r = 0.866025403784 * t;
    const double plus = 1 + 0.5 * t;
    const double minus = 1 - 0.5 * t;
    const double d = plus * plus + r * r;
    const double b = (plus * minus - r * r) / d;
    const double c = (r * plus + r * minus) / d;

    // p1, p2 and p3 are the sums of the poles a and b ± jc, taken one, two and three at a time.
    // They become the feedback coefficients that runSplit uses.
    split.p1 = a + 2 * b;
    split.p2 = b * b + c * c + 2 * a * b;
    split.p3 = a * (b * b + c * c);
    // The gains normalize the 1, 3, 3, 1 numerators: gL makes the low output exactly 1 at DC, and
    // gH makes the negated high output -1 at Nyquist.
    split.gL = (1 - split.p1 + split.p2 - split.p3) * 0.125;
    split.gH = (1 + split.p1 + split.p2 + split.p3) * 0.125;
}

void ReferenceModel::runSplit (Split& s, double x0, double& low, double& negatedHigh)
{
    // Both outputs use the same input history before it shifts. The high numerator alternates
    // signs, which is why its output comes out negated.
    low = ((s.p1 * s.lowY1 + (-s.p2) * s.lowY2) + s.p3 * s.lowY3) + s.gL * (3 * (s.x1 + s.x2) + (s.x3 + x0));
    negatedHigh = ((s.p1 * s.highY1 + (-s.p2) * s.highY2) + s.p3 * s.highY3) + s.gH * (3 * (s.x1 - s.x2) + (s.x3 - x0));

    // The history shifts only after both outputs are computed.
    s.x3 = s.x2;
    s.x2 = s.x1;
    s.x1 = x0;
    s.lowY3 = s.lowY2;
    s.lowY2 = s.lowY1;
    s.lowY1 = low;
    s.highY3 = s.highY2;
    s.highY2 = s.highY1;
    s.highY1 = negatedHigh;
}

double ReferenceModel::overdrive (double x, double wetGain, double dryGain, double postGain, double e)
{
    // m is 1 - |u| floored at 1e-10, so the log stays finite. Once |x| reaches 1 / 0.13, p is
    // negligible and the shaped part is 1 times the input's sign.
    const double u = x * 0.13;
    const double s = u == 0 ? 0.0 : (u < 0 ? -1.0 : 1.0);
    const double m = std::max (1e-10, 1 - u * s);
    const double p = std::exp (std::log (m) * e);
    double y = 1 - p;
    // Clamped to [0, 1], so the shaped part never exceeds postGain in size.
    y = y > 1 ? 1.0 : std::max (0.0, y);
    double w = y * s * postGain;
    w = w * wetGain;
    return w + x * dryGain;
}

void ReferenceModel::process (const double* inLeft, const double* inRight, double* outLeft, double* outRight,
                              std::size_t frames)
{
    // On the first call only: the start-up settings, then splits at 180 Hz and 6000 Hz on each
    // channel.
    if (! started)
    {
        startUp();
        designSplit (splits[0], 180, rate);
        designSplit (splits[1], 180, rate);
        designSplit (splits[2], 6000, rate);
        designSplit (splits[3], 6000, rate);
    }

    performPosition (frames);

    for (std::size_t i = 0; i < frames; ++i)
    {
        // Width.
        const double l = inLeft[i];
        const double r = inRight[i];
        const double w = positionSignal[i];
        // Side and mid read the table half a cycle apart, so as one gain rises along the arch the
        // other falls.
        const double ds = (l - r) * readTable (w);
        const double sm = (l + r) * readTable (w + 0.5);
        const double wl = (sm + ds) * 0.707107;
        const double wr = (sm - ds) * 0.707107;

        // Tone: gain stage, bands, band gains.
        double low[2], up[2], mid[2], high[2];
        runSplit (splits[0], wl * 1.174898, low[0], up[0]);
        runSplit (splits[1], wr * 1.174898, low[1], up[1]);
        // The negated high output of each 180 Hz split feeds that channel's 6000 Hz split, whose
        // low output is the mid band.
        runSplit (splits[2], up[0], mid[0], high[0]);
        runSplit (splits[3], up[1], mid[1], high[1]);
        const double tl = ((low[0] * lowGain + high[0] * highGain) + mid[0] * midGain) * toneOutputGain;
        const double tr = ((low[1] * lowGain + high[1] * highGain) + mid[1] * midGain) * toneOutputGain;

        // Overdrive.
        outLeft[i] = overdrive (tl, wet, dry, post, exponent);
        outRight[i] = overdrive (tr, wet, dry, post, exponent);
    }

    // framesDone advances only after the block, so an amount set between blocks cuts and starts
    // segments at the next block's first frame.
    framesDone += static_cast<std::int64_t> (frames);
}

} // namespace PatchTest
