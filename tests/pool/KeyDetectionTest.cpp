// Key detection from synthesised chord progressions, and the correlation it is built on.
#include "support/AudioFixtures.h"
#include "pool/KeyDetection.h"
#include <gtest/gtest.h>

using namespace tessilo;

namespace
{
/** I-IV-V-I in a major key, i-iv-V-i (harmonic minor) in a minor key, around middle C. */
std::vector<std::vector<int>> cadence (int tonic, bool minor)
{
    const int base = 60 + tonic;
    const int third = minor ? 3 : 4;
    const std::vector<int> one { base, base + third, base + 7 };
    const std::vector<int> four { base + 5, base + 5 + (minor ? 3 : 4), base + 12 };
    const std::vector<int> five { base + 7, base + 11, base + 14 };
    return { one, four, five, one };
}

SamplePtr cadenceSample (int tonic, bool minor, double sampleRate = 44100.0)
{
    return pool_fixtures::sampleFromBuffer (pool_fixtures::progression (cadence (tonic, minor), sampleRate, 0.5),
                                            sampleRate, noteName (tonic) + (minor ? "m" : ""));
}
} // namespace

TEST (KeyDetection, FindsTheKeyOfACadence)
{
    const struct
    {
        int tonic;
        bool minor;
    } keys[] = { { 0, false }, { 7, false }, { 10, false }, { 4, false }, { 9, true }, { 2, true }, { 6, true }, { 0, true } };

    for (const auto& key : keys)
    {
        SCOPED_TRACE (noteName (key.tonic) + (key.minor ? " minor" : " major"));
        for (double sampleRate : { 44100.0, 48000.0 })
        {
            const auto sample = cadenceSample (key.tonic, key.minor, sampleRate);
            ASSERT_TRUE (sample->tonal);
            const auto detected = detectKey ({ sample });
            EXPECT_EQ (detected.tonic, key.tonic);
            EXPECT_EQ (detected.minor, key.minor);
        }
    }
}

TEST (KeyDetection, SkipsNullAndDrumSamplesAndFindsNothingWithoutTonalOnes)
{
    auto drum = pool_fixtures::sampleFromBuffer (testing_support::noise (44100), 44100.0);
    ASSERT_FALSE (drum->tonal);

    const auto none = detectKey ({ nullptr, drum, nullptr });
    EXPECT_EQ (none.tonic, -1);
    EXPECT_TRUE (none.minor);
    EXPECT_EQ (detectKey ({}).tonic, -1);

    const auto withTonal = detectKey ({ nullptr, drum, cadenceSample (7, false) });
    EXPECT_EQ (withTonal.tonic, 7);
    EXPECT_FALSE (withTonal.minor);
}

TEST (KeyDetection, EveryTonalSampleCountsEquallyWhateverItsLevelOrLength)
{
    // A long loud cadence and a short quiet one in a distant key weigh the same as the same two
    // cadences at equal length and level.
    auto loudLong = pool_fixtures::progression (cadence (0, false), 44100.0, 2.0);
    auto quietShort = pool_fixtures::progression (cadence (3, true), 44100.0, 0.5);
    quietShort.applyGain (0.05f);
    const auto uneven = detectKey ({ pool_fixtures::sampleFromBuffer (loudLong, 44100.0),
                                     pool_fixtures::sampleFromBuffer (quietShort, 44100.0) });
    const auto even = detectKey ({ cadenceSample (0, false), cadenceSample (3, true) });
    ASSERT_FALSE (even.tonic == 0 && ! even.minor) << "the mix must differ from the loud cadence alone";
    EXPECT_EQ (uneven.tonic, even.tonic);
    EXPECT_EQ (uneven.minor, even.minor);
}

TEST (KeyCorrelation, RotationReadsTheSumFromTheTonicUpwards)
{
    // A chroma sum shaped exactly like the D major profile correlates perfectly at rotation 2.
    double sum[12];
    for (int k = 0; k < 12; ++k)
        sum[(2 + k) % 12] = keyMajorProfile[k];
    EXPECT_NEAR (keyCorrelation (sum, keyMajorProfile, 2), 1.0, 1e-12);
    for (int r = 0; r < 12; ++r)
    {
        if (r != 2)
        {
            EXPECT_LT (keyCorrelation (sum, keyMajorProfile, r), 0.9) << r;
        }
    }

    // Flat chroma has no variance: every candidate scores 0, so C major (the first) would win.
    double flat[12];
    std::fill (flat, flat + 12, 1.0 / 12.0);
    for (int r = 0; r < 12; ++r)
    {
        EXPECT_EQ (keyCorrelation (flat, keyMajorProfile, r), 0.0);
        EXPECT_EQ (keyCorrelation (flat, keyMinorProfile, r), 0.0);
    }
    // A flat profile likewise scores 0.
    EXPECT_EQ (keyCorrelation (sum, flat, 0), 0.0);
}

TEST (KeyCorrelation, NoteNamesUseSharpsAndWrapAround)
{
    EXPECT_EQ (noteName (0), "C");
    EXPECT_EQ (noteName (1), "C#");
    EXPECT_EQ (noteName (9), "A");
    EXPECT_EQ (noteName (11), "B");
    EXPECT_EQ (noteName (12), "C");
    EXPECT_EQ (noteName (-1), "B");
    EXPECT_EQ (noteName (22), "A#");
}
