// Reverb in place and with a tail.
#include "dsp/BlockReverb.h"
#include "dsp/DspToolkit.h"
#include "dsp/SpectralResynthesis.h"
#include "support/AudioMeasures.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <utility>

using namespace tessilo;
using testing_support::StoppingThread;
using testing_support::identical;

namespace
{
constexpr double rate = 48000.0;

Buffer impulse (int length)
{
    Buffer b (2, length);
    b.clear();
    b.setSample (0, 0, 1.0f);
    b.setSample (1, 0, 1.0f);
    return b;
}

void runOnStoppingThread (std::function<void()> job)
{
    StoppingThread thread (std::move (job));
    thread.startThread();
    ASSERT_TRUE (thread.waitForThreadToExit (10000));
}
} // namespace

TEST (ApplySpace, TinyAmountsLeaveTheBufferUntouched)
{
    const auto original = testing_support::noise (20000);
    auto b = original;
    applySpace (b, 0.004f, 44100.0, 0.5f, 0.5f);
    EXPECT_TRUE (identical (b, original));

    auto withTail = original;
    applySpaceWithTail (withTail, 0.004f, rate, -1.0f, 0.45f);
    EXPECT_TRUE (identical (withTail, original));
}

TEST (ApplySpace, DryLevelIsExactFromTheFirstSampleAndTheTuningIsFixed)
{
    // JUCE scales the dry level by 2: amount 1 gives dry 0.55 -> 1.1, amount 0.5 gives 0.775 -> 1.55.
    // No parameter ramps: the first sample already has the final dry gain.
    for (float amount : { 1.0f, 0.5f })
    {
        auto b = impulse (3000);
        applySpace (b, amount, 44100.0, -1.0f, 0.45f);
        EXPECT_FLOAT_EQ (b.getSample (0, 0), 2.0f * (1.0f - 0.45f * amount));
        EXPECT_FLOAT_EQ (b.getSample (1, 0), 2.0f * (1.0f - 0.45f * amount));

        // The reverb is tuned for 44.1 kHz whatever the render rate: the shortest comb is 1116 samples.
        int firstWet = -1;
        for (int i = 1; i < 3000 && firstWet < 0; ++i)
            if (b.getSample (0, i) != 0.0f)
                firstWet = i;
        EXPECT_EQ (firstWet, 1116);
    }
}

TEST (ApplySpace, LongBuffersGiveTheSameOutputAsOnePass)
{
    const auto original = testing_support::noise (300000);
    auto b = original;
    applySpace (b, 0.7f, 44100.0, 0.8f, 0.3f);

    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.8f;
    parameters.damping = 0.3f;
    parameters.wetLevel = 0.55f * 0.7f;
    parameters.dryLevel = 1.0f - 0.45f * 0.7f;
    parameters.width = 1.0f;
    parameters.freezeMode = 0.0f;
    BlockReverb onePass (parameters, 44100.0);
    auto expected = original;
    onePass.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), expected.getNumSamples());
    EXPECT_TRUE (identical (b, expected));

    // And juce::Reverb's samples but for its denormal rounding, which the block reverb leaves to the
    // processor: within -110 dB of the peak.
    juce::Reverb reverb;
    reverb.setParameters (parameters);
    reverb.setSampleRate (44100.0);
    auto reference = original;
    reverb.processStereo (reference.getWritePointer (0), reference.getWritePointer (1), reference.getNumSamples());
    EXPECT_LT (testing_support::decibels (testing_support::maxDifference (b, reference, 0, b.getNumSamples()) / testing_support::peakFrom (reference)),
               -110.0);
}

TEST (ApplySpace, FiltersAheadOfTheReverbGiveTheSamplesOfSeparatePassesOnAnyThreads)
{
    // Longer than several of the reverb's chunks; with and without the tone, whose stage then runs a
    // chunk behind the sweep's on the threads.
    const auto original = testing_support::noise (300000);
    const auto cutoff = [] (double p) { return 18000.0 * std::exp2 (-5.0 * p); };
    for (float tone : { -0.3f, 0.0f })
    {
        auto expected = original;
        applySweepFilter (expected, FilterType::lowPass, rate, 0.8f, cutoff);
        applyTone (expected, tone, rate);
        applySpace (expected, 0.5f, rate, -1.0f, 0.4f);
        for (int threads : { 1, 2, 4 })
        {
            auto b = original;
            applySpace (b, 0.5f, rate, -1.0f, 0.4f, { threads },
                        sweepThenToneInChunks (b, FilterType::lowPass, rate, 0.8f, cutoff, tone, { threads }));
            EXPECT_TRUE (identical (b, expected)) << "tone " << tone << ", " << threads << " threads";
        }
    }
}

TEST (ApplySpace, FollowingASourceAsItFillsTheBufferGivesTheSamplesOfRunningAfterIt)
{
    // The source: a spectral resynthesis, whose hops finish out of order on the threads. With the
    // reverb the filters and the reverb follow it chunk by chunk; without, they run once it is done.
    const auto source = testing_support::noise (60000);
    const auto mono = mixToMono (source);
    const int n = 400000;
    const auto cutoff = [] (double p) { return 18000.0 * std::exp2 (-5.0 * p); };
    const auto position = [] (double p) { return 1000.0 + 50000.0 * p; };
    for (float amount : { 0.5f, 0.0f })
    {
        juce::Random first (5);
        auto expected = spectralResynth (mono, n, 12, position, { Voice {} }, 1, first);
        const auto drawn = first.getSeed();
        applySpace (expected, amount, rate, -1.0f, 0.4f, {},
                    sweepThenToneInChunks (expected, FilterType::lowPass, rate, 0.8f, cutoff, -0.3f, {}));
        // The last: more threads than the resynthesis has scratch for, so some only run the stages.
        for (const auto& [threads, workers] : { std::pair { 1, 1 }, { 2, 2 }, { 8, 8 }, { 8, 2 } })
        {
            const auto parallelism = withWorkerPool ({ threads, true });
            juce::Random random (5);
            SpectralResynthesis resynthesis (mono, n, 12, position, { Voice {} }, 1, random, workers);
            auto& b = resynthesis.output();
            applySpace (b, amount, rate, -1.0f, 0.4f, parallelism,
                        sweepThenToneInChunks (b, FilterType::lowPass, rate, 0.8f, cutoff, -0.3f, parallelism), &resynthesis);
            EXPECT_TRUE (resynthesis.done());
            EXPECT_TRUE (identical (b, expected)) << "amount " << amount << ", " << threads << " threads";
            EXPECT_EQ (random.getSeed(), drawn) << "the draws, " << threads << " threads";
        }
    }
}

TEST (ApplySpaceWithTail, TailIsTrimmedNearMinus66dBAndNeverLongerThan12Seconds)
{
    const int n = 48000;
    struct Case { float amount, room, damping; };
    for (const auto& c : { Case { 1.0f, 0.6f, 0.45f }, Case { 1.0f, -1.0f, 0.45f }, Case { 1.0f, 1.0f, 0.0f } })
    {
        auto b = testing_support::noise (n, 0.5f);
        applySpaceWithTail (b, c.amount, rate, c.room, c.damping);
        const int length = b.getNumSamples();
        ASSERT_GT (length, n) << c.room;
        ASSERT_LE (length, n + 12 * 48000) << c.room;

        const float peak = peakLevel (b);
        const int fade = std::min (2400, length - n);
        EXPECT_EQ (b.getSample (0, length - 1), 0.0f);
        EXPECT_EQ (b.getSample (1, length - 1), 0.0f);

        if (length < n + 12 * 48000)
        {
            // Just before the final fade the tail is close to the -66 dB threshold...
            float endLevel = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                endLevel = std::max (endLevel, b.getMagnitude (ch, length - fade - 4800, 4800));
            const double endDb = 20.0 * std::log10 (endLevel / peak);
            EXPECT_GT (endDb, -70.0) << c.room;
            EXPECT_LT (endDb, -55.0) << c.room;
        }
        // ...and the faded last 50 ms never exceed it by much.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (b.getMagnitude (ch, length - fade, fade), peak * 0.001f);
    }
}

TEST (ApplySpaceWithTail, QuietReverbOnSilentEndingAddsLittle)
{
    // Half a second of sound, then a second of silence: with a tiny amount the tail is inaudible
    // against the dry peak, so the buffer grows by little or nothing.
    auto b = testing_support::noise (72000, 0.5f);
    for (int ch = 0; ch < 2; ++ch)
        b.clear (ch, 24000, 48000);
    applySpaceWithTail (b, 0.006f, rate, -1.0f, 0.45f);
    EXPECT_GE (b.getNumSamples(), 72000);
    EXPECT_LT (b.getNumSamples(), 72000 + 24000);
}

TEST (ApplySpaceWithTail, DrySoundEndsAtZeroAndMonoIsHandled)
{
    // A constant signal with a silent room: the last 5 ms of the input fall linearly to 0.
    Buffer b (2, 10000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), 0.5f, 10000);
    applySpaceWithTail (b, 0.01f, rate, 0.0f, 1.0f);
    const float dry = 0.5f * 2.0f * (1.0f - 0.45f * 0.01f);
    EXPECT_NEAR (b.getSample (0, 10000 - 1 - 120), dry * 0.5f, 0.01f);
    EXPECT_LT (std::abs (b.getSample (0, 9999)), 0.02f);

    auto mono = testing_support::noise (4800, 0.5f, 1);
    applySpaceWithTail (mono, 0.8f, rate, -1.0f, 0.45f);
    EXPECT_EQ (mono.getNumChannels(), 1);
    EXPECT_GT (mono.getNumSamples(), 4800);
}

TEST (ApplySpace, AnAbandonedRenderStopsBeforeProcessing)
{
    const auto original = testing_support::noise (200000);
    auto b = original;
    runOnStoppingThread ([&] { applySpace (b, 1.0f, 44100.0, -1.0f, 0.45f); });
    EXPECT_TRUE (identical (b, original));
}
