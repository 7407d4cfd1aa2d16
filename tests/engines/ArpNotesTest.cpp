// The Arp's note orders, note lists and its ping-pong echo.
#include "engines/ArpNotes.h"
#include "engines/PingPongEcho.h"
#include <gtest/gtest.h>

using namespace tessilo;

TEST (ArpNotes, PlayOrdersOfEveryPattern)
{
    struct Case { ArpPattern pattern; std::vector<int> notes; std::vector<int> order; };
    const Case cases[] = {
        { ArpPattern::up, { 0, 2, 4, 7 }, { 0, 2, 4, 7 } },
        { ArpPattern::down, { 0, 2, 4, 7 }, { 7, 4, 2, 0 } },
        { ArpPattern::upDown, { 0, 2, 4, 7 }, { 0, 2, 4, 7, 4, 2 } }, // no repeat at either turn
        { ArpPattern::upDown, { 0, 2, 4 }, { 0, 2, 4, 2 } },
        { ArpPattern::upDown, { 0, 7 }, { 0, 7 } },
        { ArpPattern::random, { 0, 2, 4 }, { 0, 2, 4 } },
        { ArpPattern::pedal, { 0, 2, 4 }, { 0, 2, 0, 4 } },
        { ArpPattern::pedal, { 0, 3, 7, 12 }, { 0, 3, 0, 7, 0, 12 } },
        { ArpPattern::pedal, { 5 }, { 5 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (orderNotes (c.pattern, c.notes), c.order) << "pattern " << itemText (c.pattern);
}

TEST (ArpNotes, ShapesSpanTheOctavesAndEndOnTheTopNote)
{
    EXPECT_EQ (arpNotes (noteShape (ArpNotes::octavesOnly, true), 1), (std::vector<int> { 0, 12 }));
    EXPECT_EQ (arpNotes (noteShape (ArpNotes::triadInKey, true), 2), (std::vector<int> { 0, 2, 4, 7, 9, 11, 14 }));
    EXPECT_EQ (arpNotes (noteShape (ArpNotes::seventhAndNinth, true), 1), (std::vector<int> { 0, 2, 4, 6, 7, 8 })); // 9th above the top
    EXPECT_EQ (arpNotes (noteShape (ArpNotes::pentatonic, false), 1), (std::vector<int> { 0, 1, 2, 4, 5, 7 })); // major pentatonic
    EXPECT_EQ (arpNotes (noteShape (ArpNotes::scale, true), 3).size(), 22u);
    EXPECT_EQ (chordDegrees (ArpChords::sixThreeSeven), (std::vector<int> { 0, -2, 2, -1 }));
    EXPECT_EQ (chordDegrees (clampedChoice<ArpChords> (9)), (std::vector<int> { 0, -2, 3, -3 })); // clamped to the last progression
}

TEST (ArpEcho, RepeatsAlternateBetweenTheSides)
{
    const int delay = 100;
    const float feedback = 0.5f, mix = 0.25f;
    juce::AudioBuffer<float> audio (2, 1000);
    audio.clear();
    audio.setSample (0, 0, 1.0f);
    audio.setSample (1, 0, 1.0f);
    pingPongEcho (audio, delay, feedback, mix);

    // Left hears the 1st, 3rd, 5th... repeat, right the 2nd, 4th...; each one feedback quieter.
    for (int k = 1; k < 10; ++k)
    {
        const float expected = mix * std::pow (feedback, (float) (k - 1));
        EXPECT_FLOAT_EQ (audio.getSample (k % 2 == 1 ? 0 : 1, k * delay), expected) << "repeat " << k;
        EXPECT_EQ (audio.getSample (k % 2 == 1 ? 1 : 0, k * delay), 0.0f) << "repeat " << k;
    }
    EXPECT_EQ (audio.getSample (0, 50), 0.0f);

    auto untouched = audio;
    pingPongEcho (untouched, delay, feedback, 0.004f);
    pingPongEcho (untouched, 0, feedback, mix);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (untouched.getSample (0, i), audio.getSample (0, i));
}
