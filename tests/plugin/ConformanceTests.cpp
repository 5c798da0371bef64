// What a plug-in validator checks, at every common rate and a spread of block sizes: finite, normal
// output under random automation, no allocation on the audio path, and an honest latency report.
#include "ChainRig.h"

#include "plugin/ParameterIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

namespace
{
// Counts heap traffic while armed: every operator new and delete of this test binary, and below them
// every malloc-family call (the runtime's queues and the patch's platform layer allocate with malloc).
std::atomic<bool> counting { false };
std::atomic<int> newCalls { 0 };
std::atomic<int> mallocCalls { 0 };

void* allocate (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        newCalls.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting.load (std::memory_order_relaxed))
        newCalls.fetch_add (1, std::memory_order_relaxed);
    const auto a = (std::size_t) alignment;
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (p != nullptr && counting.load (std::memory_order_relaxed))
        newCalls.fetch_add (1, std::memory_order_relaxed);
    std::free (p);
}

void noteMalloc() noexcept
{
    if (counting.load (std::memory_order_relaxed))
        mallocCalls.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

// glibc lets a program replace the malloc family; the sanitizers bring their own, so not under them.
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__) && defined(__GLIBC__)
 #define TAVRINEL_COUNTS_MALLOC 1
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    noteMalloc();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteMalloc();
    return __libc_calloc (count, size);
}

void* realloc (void* block, std::size_t size)
{
    noteMalloc();
    return __libc_realloc (block, size);
}

void free (void* block)
{
    if (block != nullptr)
        noteMalloc();
    __libc_free (block);
}
}
#else
 #define TAVRINEL_COUNTS_MALLOC 0
#endif

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

namespace
{
namespace ids = ParameterIds;

constexpr double rates[] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

// Sets every parameter but Oversampling and Link to a random value, as an automating host would.
void randomise (ChainRig& rig, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (auto* id : { ids::amount, ids::inputGain, ids::outputGain, ids::clip, ids::clipMode, ids::clipKnee,
                      ids::autoGainComp, ids::bypass })
        rig.processor().apvts.getParameter (id)->setValueNotifyingHost (unit (random));
}

struct Run
{
    int newCalls = 0;
    int mallocCallsAfterFirstBlock = 0;
    bool clean = true;
};

// Processes a short stretch of pink noise with bursts in host blocks of blockSize, changing the
// parameters every 32 samples (or every block when blocks are longer), and the oversampling now and then.
Run automate (ChainRig& rig, double sampleRate, int blockSize, std::uint32_t seed)
{
    std::mt19937 random (seed);
    const int length = (int) (0.1 * sampleRate);
    auto input = signals::pinkNoise (2, length, sampleRate, 0.1f, seed);
    for (int i = length / 3; i < length / 3 + 200 && i < length; ++i)
        for (int c = 0; c < 2; ++c)
            input.setSample (c, i, i % 2 == 0 ? 1.5f : -1.5f);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    Run run;
    int sinceChange = 0;

    for (int start = 0; start < length; start += blockSize)
    {
        const int n = juce::jmin (blockSize, length - start);
        if (sinceChange >= 32)
        {
            randomise (rig, random);
            sinceChange = 0;
            if (random() % 64 == 0)
            {
                rig.processor().apvts.getParameter (ids::oversampling)->setValueNotifyingHost ((float) (random() % 5) / 4.0f);
                rig.processor().handleUpdateNowIfNeeded(); // the message thread's re-preparation
            }
        }

        block.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, start, n);

        newCalls.store (0);
        mallocCalls.store (0);
        counting.store (true);
        rig.processor().processBlock (block, midi);
        counting.store (false);
        run.newCalls += newCalls.load();
        // The runtime's multi-producer queue allocates its per-thread producer on the first change
        // this thread sends it; that is the runtime's one-off, so the first block is not held to it.
        if (start > 0)
            run.mallocCallsAfterFirstBlock += mallocCalls.load();

        run.clean = run.clean && signals::allFiniteAndNormal (block);
        sinceChange += n;
    }
    return run;
}

TEST (Conformance, RandomAutomationAtEveryRateAndBlockSizeIsCleanAndAllocationFree)
{
    std::uint32_t seed = 1;
    for (const double sampleRate : rates)
    {
        // The host's announced size, then the size it actually uses.
        const std::pair<int, int> sizes[] { { 1, 1 }, { 16, 16 }, { 64, 64 }, { 512, 512 }, { 4096, 4096 }, { 512, 1024 } };
        for (const auto& [prepared, used] : sizes)
        {
            ChainRig rig;
            rig.prepare (sampleRate, prepared);
            const auto run = automate (rig, sampleRate, used, ++seed);

            SCOPED_TRACE (juce::String (sampleRate) + " Hz, prepared " + juce::String (prepared) + ", blocks of " + juce::String (used));
            EXPECT_TRUE (run.clean);
            EXPECT_EQ (run.newCalls, 0);
            EXPECT_EQ (TAVRINEL_COUNTS_MALLOC ? run.mallocCallsAfterFirstBlock : 0, 0);
        }
    }
}

// The patch's own filters are not linear-phase, so an impulse is no clean probe. Instead the output of each
// oversampling choice is lined up against the output without oversampling at the same rate (the same patch,
// the same phase): the lag that fits best must be exactly the latency reported.
TEST (Conformance, ReportedLatencyIsTheMeasuredDelay)
{
    auto render = [] (double sampleRate, int choice, const juce::AudioBuffer<float>& input, int& reported)
    {
        ChainRig rig;
        rig.set (ids::oversampling, (float) choice);
        rig.set (ids::autoGainComp, 0.0f);
        rig.prepare (sampleRate, 512);
        reported = rig.processor().getLatencySamples();
        return rig.run (input, 512);
    };

    for (const double sampleRate : rates)
    {
        const auto input = signals::pinkNoise (2, 8192, sampleRate, 0.1f, 31);
        int none = 0;
        const auto reference = render (sampleRate, 0, input, none);
        ASSERT_EQ (none, 0);

        for (int choice = 1; choice <= 4; ++choice)
        {
            int reported = 0;
            const auto out = render (sampleRate, choice, input, reported);

            int bestLag = -1;
            double best = 0.0;
            for (int lag = 0; lag <= 256; ++lag)
            {
                double sum = 0.0;
                for (int i = 2048; i + lag < out.getNumSamples(); ++i)
                    sum += (double) out.getSample (0, i + lag) * reference.getSample (0, i);
                if (sum > best)
                {
                    best = sum;
                    bestLag = lag;
                }
            }
            EXPECT_EQ (bestLag, reported) << sampleRate << " Hz, choice " << choice;
        }
    }
}
} // namespace
