// Imprint must not turn the edges of its work buffer into clicks or bursts: B's band gains may be
// large, so any broadband edge A shows them becomes a burst the whole take is normalised to.
#include "support/AudioMeasures.h"
#include "support/FinishedTake.h"
#include "support/RequestBuilder.h"
#include "support/SoundFixtures.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>

namespace ids = tessilo::ids;
using namespace testing_support;

namespace
{
constexpr double rate = 48000.0;

struct ImprintCase
{
    const char* name;
    int ends;              // 0 Fade, 1 Ping-pong, 2 Loop
    int length;            // the length choice: 0 is 1 beat, 3 is 8 beats
    bool sineA;            // a plain sine as A instead of the pad
    float amount = 0.8f;
    float detail = 0.5f;
    float sweep = 0.0f;
};

tessilo::RenderRequest imprintRequest (const ImprintCase& c)
{
    auto request = defaultRequest (rate, 138.0);
    request.engine = 1;
    putInSlot (request, 0, makeSample (c.sineA ? tonesFixture (rate, 3.0, { 330.0 }, 0.5f) : padFixture (rate, 3.0), rate, "A"));
    putInSlot (request, 1, makeSample (drumLoopFixture (rate, 4.0, 120.0), rate, "B", false));
    request.params[ids::morMode] = 0;
    request.params[ids::morEnds] = (float) c.ends;
    request.params[ids::morLength] = (float) c.length;
    request.params[ids::morAmount] = c.amount;
    request.params[ids::morDetail] = c.detail;
    request.params[ids::morSweep] = c.sweep;
    request.params[ids::morSpace] = 0.0f; // the reverb would smear what is measured
    return request;
}
} // namespace

// Imprint cannot be smoother than B's own hits: the goal is 6 dB or B's own figure, whichever is larger.
TEST (ImprintEdges, NoMillisecondStandsOverItsSurroundingsMoreThanBsHitsOr6dB)
{
    const double ownHits = localExcessDb (drumLoopFixture (rate, 4.0, 120.0), rate);
    const double goal = std::max (6.0, ownHits);
    reportFigure ("imprint edges", "B itself", ownHits, "dB over local level", "sets the goal");
    const ImprintCase cases[] = {
        { "pad x drums, ping-pong, defaults", 1, 3, false },
        { "pad x drums, fade", 0, 3, false },
        { "pad x drums, loop", 2, 3, false },
        { "pad x drums, ping-pong, 1 beat", 1, 0, false },
        { "pad x drums, fade, 1 beat, detail 1", 0, 0, false, 0.8f, 1.0f },
        { "pad x drums, ping-pong, detail 0, sweep up", 1, 2, false, 1.0f, 0.0f, 1.0f },
        { "sine x drums, fade, amount 1", 0, 2, true, 1.0f },
        { "sine x drums, ping-pong, amount 1, 1 beat", 1, 0, true, 1.0f },
        { "sine x drums, loop, amount 0.5", 2, 2, true, 0.5f },
    };
    for (const auto& c : cases)
    {
        const auto take = renderFinished (imprintRequest (c));
        ASSERT_TRUE (take.error.isEmpty()) << c.name;
        int where = 0;
        const double excess = localExcessDb (take.audio, rate, &where, 0.025, take.loopable);
        reportFigure ("imprint edges", c.name, excess, "dB over local level", "<= 6 dB or B's own");
        EXPECT_LE (excess, goal) << c.name << " at " << where / rate << " s of " << take.audio.getNumSamples() / rate;
    }
}
