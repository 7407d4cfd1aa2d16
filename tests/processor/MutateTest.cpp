// Mutate draws only musical values for the unlocked controls of the selected engine.
#include "model/Mutate.h"
#include "processor/TessiloProcessor.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>

namespace
{
using namespace tessilo;

// Calls the randomiser directly on a processor's parameters with seeded generators, and checks
// which controls it may change and which values it may give them. The generators are seeded with
// constants, so the many repeated draws are the same on every run. The last two tests go through
// the processor instead, for its list of locks and for a Mutate pressed during a render.
float plain (TessiloProcessor& p, const juce::String& id) { return p.parameters.getRawParameterValue (id)->load(); }

// Works on its own copy of the list, so the caller's locks stay as they were.
juce::StringArray without (juce::StringArray ids, const juce::String& id)
{
    ids.removeString (id);
    return ids;
}

TEST (Mutate, SourceMaskIsANonEmptySubsetOfTheFilledSlots)
{
    TessiloProcessor p;
    juce::Random random (7);
    const auto locks = without (defaultLockedParameters(), ids::texSources);
    // With one slot filled the only non-empty subset is that slot, so the result is certain: 0b100
    // is 4.
    randomiseEngine (p.parameters, 0, locks, random, 0b100); // only slot 3 filled
    EXPECT_EQ (plain (p, ids::texSources), 4.0f);

    for (int i = 0; i < 50; ++i)
    {
        // Slots 2, 3 and 5 are filled. A drawn mask such as 0b00110 passes; 0 or one with a bit
        // for slot 1 or 4 fails.
        randomiseEngine (p.parameters, 0, locks, random, 0b10110);
        const int mask = (int) plain (p, ids::texSources);
        EXPECT_NE (mask, 0);
        EXPECT_EQ (mask & ~0b10110, 0);
    }

    // With nothing loaded the mask is left as it was.
    p.parameters.getParameter (ids::texSources)->setValueNotifyingHost (p.parameters.getParameter (ids::texSources)->convertTo0to1 (9.0f));
    randomiseEngine (p.parameters, 0, locks, random, 0);
    EXPECT_EQ (plain (p, ids::texSources), 9.0f);
}

TEST (Mutate, DefaultLocksAreNeverTouched)
{
    TessiloProcessor p;
    juce::Random random (11);
    std::map<juce::String, float> before;
    for (const auto& id : defaultLockedParameters())
        before[id] = plain (p, id);
    // Every engine is drawn twenty times with all eight slots filled, so a locked control that is
    // drawn after all has many chances to show it.
    for (int engine = 0; engine < 5; ++engine)
        for (int i = 0; i < 20; ++i)
            randomiseEngine (p.parameters, engine, defaultLockedParameters(), random, 0xFF);
    for (const auto& [id, value] : before)
        EXPECT_EQ (plain (p, id), value) << id;
    // Shared and per-slot settings belong to no engine's list.
    EXPECT_EQ (plain (p, ids::engine), 0.0f);
    EXPECT_EQ (plain (p, ids::slotVolume (1)), 0.0f);
    EXPECT_EQ (plain (p, ids::topDog), 0.0f);
}

TEST (Mutate, DrawnValuesStayInTheirMusicalRanges)
{
    TessiloProcessor p;
    juce::Random random (3);
    const juce::StringArray noLocks;
    // The starting values lie outside the ranges checked below, so the first draw replaces both
    // the lowest and the highest.
    float lowest[3] = { 2, 2, 2 }, highest[3] = { -2, -2, -2 };
    // The order matters: entries 0 and 1 are expected to span about -1 to 1, entry 2 about 0 to 1,
    // and the checks after the loop use these indices.
    const ParamId fullRange[3] = { ids::morSweep, ids::impCurve, ids::texPosition };
    std::set<float> texPitches;

    for (int i = 0; i < 400; ++i)
    {
        for (int engine = 0; engine < 5; ++engine)
            randomiseEngine (p.parameters, engine, noLocks, random, 0xFF);

        for (auto id : { ids::texLength, ids::morLength, ids::impLength, ids::slcLength, ids::arpLength })
            EXPECT_LE (plain (p, id), 6.0f) << id; // never 32 or 64 bars

        const float impPitch = plain (p, ids::impPitch);
        EXPECT_EQ (impPitch, std::round (impPitch));
        EXPECT_GE (impPitch, 5.0f);
        EXPECT_LE (impPitch, 30.0f);

        const float detune = plain (p, ids::texDetune);
        EXPECT_GE (detune, 0.0f);
        EXPECT_LT (detune, 25.0f);

        texPitches.insert (plain (p, ids::texPitch));
        EXPECT_EQ (plain (p, ids::arpOctaves), std::round (plain (p, ids::arpOctaves)));

        for (int k = 0; k < 3; ++k)
        {
            lowest[k] = std::min (lowest[k], plain (p, fullRange[k]));
            highest[k] = std::max (highest[k], plain (p, fullRange[k]));
        }
    }
    // Equality of the sets asks for two things: no other pitch was ever drawn, and each of these
    // eight came up at least once in the 400 rounds.
    EXPECT_EQ (texPitches, (std::set<float> { -24, -12, -7, -5, 0, 5, 7, 12 }));
    EXPECT_LT (lowest[0], -0.9f);
    EXPECT_GT (highest[0], 0.9f);
    EXPECT_LT (lowest[1], -0.9f);
    EXPECT_GT (highest[1], 0.9f);
    EXPECT_LT (lowest[2], 0.05f);
    EXPECT_GT (highest[2], 0.95f);
}

TEST (Mutate, TheSameGeneratorStateGivesTheSameValues)
{
    // Two processors and two generators share nothing but the seed, so equal values can only come
    // from the same sequence of draws.
    TessiloProcessor a, b;
    juce::Random ra (99), rb (99);
    randomiseEngine (a.parameters, 3, {}, ra, 0xFF);
    randomiseEngine (b.parameters, 3, {}, rb, 0xFF);
    for (const auto& id : engineParameterIds (3))
        EXPECT_EQ (plain (a, id), plain (b, id)) << id;
}

TEST (Mutate, ToggleLockRemovesOrAppends)
{
    TessiloProcessor p;
    const auto defaults = p.getLockedParameters();
    p.toggleLock (ids::texTone);
    EXPECT_TRUE (p.isLocked (ids::texTone));
    p.toggleLock (ids::texTone);
    EXPECT_EQ (p.getLockedParameters(), defaults);

    p.toggleLock (ids::texLength);
    EXPECT_FALSE (p.isLocked (ids::texLength));
    p.toggleLock (ids::texLength);
    // Locking again appends, so texLength moves from its old place to the end of the list. The
    // expected list is built the same way because the comparison takes order into account.
    auto expected = defaults;
    expected.removeString (ids::texLength);
    expected.add (ids::texLength);
    EXPECT_EQ (p.getLockedParameters(), expected);
}

TEST (Mutate, ASecondPressWhileRenderingDoesNothing)
{
    TessiloProcessor p;
    std::atomic<bool> release { false };
    p.setEngineOverride ([&release] (const RenderRequest&)
    {
        // Holds the render open until the test lets go. The exit check also ends the wait when the
        // thread is told to stop, since release is still false if an assertion leaves the test
        // early.
        while (! release.load() && ! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (1);
        RenderResult r;
        r.audio.setSize (2, 4800);
        r.audio.clear();
        r.error = "stopped";
        return r;
    });
    p.toggleLock (ids::texSources);
    p.mutate();
    ASSERT_TRUE (p.isRendering());
    // Recorded after the first press has drawn its values and while its render is held, so any
    // difference later comes from the second press.
    std::map<juce::String, float> during;
    for (const auto& id : engineParameterIds (0))
        during[id] = plain (p, id);
    p.mutate();
    for (const auto& [id, value] : during)
        EXPECT_EQ (plain (p, id), value) << id;
    release = true;
    // The engine function refers to the local release flag, so the render has to finish before the
    // test returns.
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return ! p.isRendering(); }, 5000));
}
} // namespace
