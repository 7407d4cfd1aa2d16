// Slot levelling: a 0.7 peak times the slot volume, with the two roundings the engines were made with.
#include "engines/SlotLevel.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace tessilo;

TEST (SlotLevel, VolumesAreSilentAtTheBottomAndFollowDecibelsAbove)
{
    for (const auto rounding : { VolumeRounding::timesPointZeroFive, VolumeRounding::overTwenty })
    {
        // The silent range reaches slightly above -30 dB: -29.95 still gives 0, while -29.9 below
        // already sounds at about 0.032. A NaN volume counts as silent too.
        for (const float silent : { -30.0f, -29.95f, -1000.0f, std::nanf ("") })
            EXPECT_EQ (slotVolumeGain (silent, rounding), 0.0f) << silent;
        EXPECT_EQ (slotVolumeGain (0.0f, rounding), 1.0f);
        EXPECT_NEAR (slotVolumeGain (-6.0f, rounding), 0.501187f, 1.0e-6f);
        EXPECT_NEAR (slotVolumeGain (6.0f, rounding), 1.995262f, 1.0e-6f);
        EXPECT_GT (slotVolumeGain (-29.9f, rounding), 0.03f);
    }
    // The reason both roundings are kept: at some volumes they are a step apart.
    const float a = slotVolumeGain (-28.5f, VolumeRounding::timesPointZeroFive);
    const float b = slotVolumeGain (-28.5f, VolumeRounding::overTwenty);
    EXPECT_NE (a, b);
    EXPECT_NEAR (a, b, 1.0e-7f);
}

TEST (SlotLevel, LevellingBringsThePeakTo0Point7TimesTheVolumeAndLeavesSilenceAlone)
{
    auto audio = testing_support::noise (4800, 0.25f);
    levelToSlotVolume (audio, 0.0f, VolumeRounding::overTwenty);
    EXPECT_NEAR (peakLevel (audio), 0.7f, 1.0e-6f);
    // Works on the buffer just levelled to 0.7, so the peak falls to about 0.351.
    levelToSlotVolume (audio, -6.0f, VolumeRounding::timesPointZeroFive);
    EXPECT_NEAR (peakLevel (audio), 0.7f * 0.501187f, 1.0e-6f);

    // Bringing this peak to 0.7 would take a gain of more than a million, so the buffer has to
    // count as silence.
    auto quiet = testing_support::noise (4800, 5.0e-7f);
    // A deep copy, so levelling quiet in place can't change it, and the comparison can ask for
    // exact equality.
    const auto before = quiet;
    levelToSlotVolume (quiet, 0.0f, VolumeRounding::overTwenty);
    for (int i = 0; i < quiet.getNumSamples(); ++i)
        ASSERT_EQ (quiet.getSample (0, i), before.getSample (0, i));
}
