/*
 * Table tests for three control rules of the patch: how a number box's format message sets its
 * format and what the box shows, how an event time becomes a frame offset within the block, and
 * how a dial message becomes a position and an output. Each case prints its input or name on
 * failure.
 */
#include <patch/ControlMath.h>
#include <patch/NumberBox.h>
#include <patch/PatchClock.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Loom;

namespace
{

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST (NumberBoxRule, FormatMessageSetsTheFormatAndTheFormatDecidesWhatIsShown)
{
    struct Case { double formatMessage; std::int64_t format; double input; double shown; };
    // Per the cases, the format is the message truncated toward zero and held to 0..6, NaN giving
    // 0; format 6 shows the input as given, every lower format truncates it to a whole number, and
    // what is shown also becomes the box's value.
    const Case cases[] = {
        { 2.7, 2, 42.9, 42.0 },
        { 9.0, 6, 42.9, 42.9 },
        { 6.0, 6, -3.25, -3.25 },
        { -1.0, 0, -3.75, -3.0 },   // truncation is toward zero
        { 5.99, 5, 0.5, 0.0 },
        { nan, 0, 7.5, 7.0 },
    };

    for (const auto& c : cases)
    {
        NumberBox box;
        box.setFormat (c.formatMessage);
        EXPECT_EQ (box.format, c.format) << "format message " << c.formatMessage;
        EXPECT_EQ (box.show (c.input), c.shown) << "format message " << c.formatMessage;
        EXPECT_EQ (box.value, c.shown);
    }
}

TEST (ClockRule, EventTimeBecomesTheNearestFrameClampedToTheBlock)
{
    constexpr double rate = 48000.0;
    constexpr double msPerFrame = 1000.0 / rate;

    struct Case { const char* name; double framesAhead; std::int64_t blockSize; SampleOffset offset; };
    // At 48 kHz a frame is 1/48 ms, so 2.5 frames ahead is about 0.052 ms past the engine time and
    // rounds to frame 3; offsets are held to 0..blockSize-1, and an empty block or NaN gives 0.
    const Case cases[] = {
        { "on the block start", 0.0, 64, 0 },
        { "half a frame rounds away from zero", 2.5, 64, 3 },
        { "below half rounds down", 2.4, 64, 2 },
        { "earlier than the block clamps to 0", -2.5, 64, 0 },
        { "far ahead clamps to the last frame", 10000.0, 64, 63 },
        { "last frame", 63.0, 64, 63 },
        { "empty block", 5.0, 0, 0 },
        { "infinitely far ahead", inf, 64, 63 },
        { "infinitely far back", -inf, 64, 0 },
        { "not a number", nan, 64, 0 },
        { "beyond any integer", 1e300, 64, 63 },
    };

    const double engineTime = 1000.0;
    for (const auto& c : cases)
        EXPECT_EQ (clockRuleOffset (engineTime + c.framesAhead * msPerFrame, engineTime, rate, c.blockSize), c.offset) << c.name;

    // The clock applies the same rule on enter, while currentTime keeps the exact event time
    // rather than the rounded frame.
    PatchClock clock;
    clock.prepare (rate, 64);
    clock.enter (engineTime + 2.5 * msPerFrame, engineTime);
    EXPECT_EQ (clock.sampleOffset, 3);
    EXPECT_DOUBLE_EQ (clock.currentTime, engineTime + 2.5 * msPerFrame);
}

TEST (DialRule, MessageValueArrivesAsTheNearestOutputOnA156Scale)
{
    struct Case { double message; double position; double output; };
    // Positions are held to 0..128 and outputs to 0..156, as 200 and -5 show; small messages come
    // back as themselves, while 100 and 101 land one lower.
    const Case cases[] = {
        { 3.0, 2.4458599, 3.0 },
        { 20.0, 16.305732, 20.0 },
        { 101.0, 82.343949, 100.0 },
        { 100.0, 81.528662, 99.0 },
        { 200.0, 128.0, 156.0 },
        { -5.0, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto position = ControlMath::dialPositionFromInput (c.message);
        EXPECT_NEAR (position, c.position, 1e-6) << c.message;
        EXPECT_EQ (ControlMath::dialOutput (position), c.output) << c.message;
    }
}

} // namespace
