// The drive is time-invariant and local: what it makes of a sound does not depend on where in the
// take the sound lies, on the threads, or on what the other channel holds.
#include "dsp/DspToolkit.h"
#include <gtest/gtest.h>
#include <vector>

using namespace tessilo;

TEST (ApplyDrive, EachOutputDependsOnlyOnTheSamplesAroundIt)
{
    // An impulse alone, far from the ends, and the drive's answer to it.
    constexpr int span = 60, alone = 4000, at = 2000;
    const auto responseTo = [] (float level)
    {
        Buffer b (1, alone);
        b.clear();
        b.setSample (0, at, level);
        applyDrive (b, 0.3f);
        return std::vector<float> (b.getReadPointer (0) + at - span, b.getReadPointer (0) + at + span + 1);
    };

    const std::vector<float> responses[] = { responseTo (0.6f), responseTo (0.9f) };

    // Impulses in silence, just either side of where the work is split up (every 1024 samples, every
    // 8192 and every 65536) and at many distances from it; the second channel has the same impulse,
    // a louder one, or none. Around each, the answer must be the lone impulse's, and silence elsewhere.
    constexpr int n = 200000;
    const int offsets[] = { -49, -48, -47, -25, -24, -1, 0, 1, 23, 24, 47, 48, 49, 500 };
    for (int rotation : { 0, 5, 9 })
        for (int threads : { 1, 3 })
        {
            Buffer take (2, n);
            take.clear();
            std::vector<float> expected[2] = { std::vector<float> ((size_t) n, 0.0f), std::vector<float> ((size_t) n, 0.0f) };
            int i = rotation;
            for (int boundary = 1024; boundary < n - 1024; boundary += 1024, ++i)
            {
                const int position = boundary + offsets[i % 14];
                const int right = i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : -1; // the same, louder, none
                take.setSample (0, position, 0.6f);
                std::copy (responses[0].begin(), responses[0].end(), expected[0].begin() + position - span);
                if (right >= 0)
                {
                    take.setSample (1, position, right == 0 ? 0.6f : 0.9f);
                    std::copy (responses[right].begin(), responses[right].end(), expected[1].begin() + position - span);
                }
            }
            applyDrive (take, 0.3f, Parallelism { threads, false });
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < n; ++s)
                    ASSERT_EQ (take.getSample (ch, s), expected[ch][(size_t) s])
                        << "channel " << ch << " sample " << s << ", rotation " << rotation << ", threads " << threads;
        }
}
