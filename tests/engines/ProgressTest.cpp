// Engines report how far a render is through the request, and the report leaves the audio as it was.
#include "engines/Engines.h"
#include "support/RequestBuilder.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

using namespace tessilo;
using namespace testing_support;

// Renders each engine twice from the same request, first before the test attaches its counter and
// then with a second thread polling it, and compares the two results sample by sample.
TEST (EngineProgress, RisesThroughEachRenderWithoutChangingItsAudio)
{
    struct Case
    {
        const char* name;
        RenderResult (*engine) (const RenderRequest&);
        std::vector<std::pair<const char*, float>> params;
        // Lowest final progress accepted; the engines need not end at 1.0.
        float reachedAtLeast;
    };
    const Case cases[] = {
        { "Texture Grains", renderTexture, { { "texMode", 0 }, { "texLength", 5 } }, 0.8f },
        { "Texture Freeze", renderTexture, { { "texMode", 1 }, { "texLength", 5 } }, 0.8f },
        { "Texture Stretch", renderTexture, { { "texMode", 2 }, { "texLength", 5 } }, 0.8f },
        { "Morph", renderMorph, { { "morLength", 5 } }, 0.8f },
        { "Impact", renderImpact, { { "impLength", 5 } }, 0.7f },
        { "Slicer", renderSlicer, { { "slcSources", 1 }, { "slcLength", 5 } }, 0.7f },
        { "Arp", renderArp, { { "arpSources", 1 }, { "arpLength", 5 } }, 0.7f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto request = defaultRequest();
        putInSlot (request, 0, makeSample (sine (220.0, 48000.0, 2 * 48000, 0.5f), 48000.0, "Tone", true, 57));
        putInSlot (request, 1, makeSample (noise (2 * 48000, 0.5f, 2, 3), 48000.0, "Noise", false));
        for (const auto& [id, value] : c.params)
            request.params[id] = value;

        const auto unwatched = c.engine (request);
        // Checked before the watcher exists: a fatal assertion returns from the test, and
        // destroying a thread that is still joinable ends the program.
        ASSERT_TRUE (unwatched.error.isEmpty()) << unwatched.error;

        request.progress = std::make_shared<std::atomic<float>> (0.0f);
        std::atomic<bool> done { false };
        // Written only by the watcher and read only after the join, so it needs no lock.
        std::vector<float> seen;
        std::thread watcher ([&]
        {
            while (! done.load())
            {
                const float f = request.progress->load();
                // Stores changes only, so polling in a tight loop doesn't fill the vector with
                // repeats.
                if (seen.empty() || f != seen.back())
                    seen.push_back (f);
                std::this_thread::yield();
            }
        });
        const auto watched = c.engine (request);
        // Must come before the join, since the watcher loops until it sees this flag.
        done = true;
        watcher.join();

        // Reads the counter itself, because the watcher may stop before it has sampled the last
        // value.
        EXPECT_GE (request.progress->load(), c.reachedAtLeast);
        EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end())) << "progress never goes back";
        // Equal lengths keep the sample loop below inside both buffers.
        ASSERT_EQ (watched.audio.getNumSamples(), unwatched.audio.getNumSamples());
        for (int ch = 0; ch < watched.audio.getNumChannels(); ++ch)
            for (int i = 0; i < watched.audio.getNumSamples(); ++i)
                ASSERT_EQ (watched.audio.getSample (ch, i), unwatched.audio.getSample (ch, i)) << ch << ":" << i;
    }
}
