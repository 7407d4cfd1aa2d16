// Guards the sound: the hash of every case's finished take, recorded from a known-good build.
// A case may move only for a deliberate change of the sound; regenerate with
// VANTOREL_PRINT_RENDER_HASHES=1 and say in the commit which cases moved and why.
#include "support/RequestBuilder.h"
#include "support/TestHelpers.h"
#include "render/RenderThread.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace testing_support;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Sources made from plain maths in double, so the fixtures never depend on a file or a reader.
juce::AudioBuffer<float> padSource (double rate, double seconds)
{
    // The cast drops any fraction of a frame, so 4 s at 48 kHz gives 192000 frames and 3 s at 44.1
    // kHz gives 132300.
    const int n = (int) (rate * seconds);
    juce::AudioBuffer<float> b (2, n);
    const double partials[] = { 110.0, 220.5, 329.6, 440.0, 659.3 };
    for (int i = 0; i < n; ++i)
    {
        // Time is worked out afresh from the frame index instead of being summed step by step, so
        // no rounding error builds up along the buffer.
        const double t = i / rate;
        double l = 0.0, r = 0.0;
        for (int k = 0; k < 5; ++k)
        {
            // Each partial swells between 0.2 and 1.0 at its own slow rate, from 0.3 Hz for the
            // first to 0.7 Hz for the fifth, so the pad's timbre keeps changing and a shift in
            // read position alters the samples an engine sees.
            const double am = 0.6 + 0.4 * std::sin (2.0 * pi * (0.3 + 0.1 * k) * t);
            l += am * std::sin (2.0 * pi * partials[k] * t) / (k + 1);
            // The right channel is tuned 0.2 % higher and offset in phase, so 440 Hz on the left
            // meets 440.88 Hz here. The channels therefore differ, and swapping or merging them
            // would show in the hash.
            r += am * std::sin (2.0 * pi * partials[k] * 1.002 * t + 0.5 * k) / (k + 1);
        }
        // The weights 1 + 1/2 + 1/3 + 1/4 + 1/5 sum to about 2.28, so after the factor 0.35 the
        // level cannot pass 0.8.
        b.setSample (0, i, (float) (0.35 * l));
        b.setSample (1, i, (float) (0.35 * r));
    }
    return b;
}

juce::AudioBuffer<float> drumSource (double rate, double seconds)
{
    const int n = (int) (rate * seconds);
    juce::AudioBuffer<float> b (2, n);
    // A new AudioBuffer holds undefined samples. The hits below are added in and leave gaps
    // between them, so without this the fixture would differ from run to run.
    b.clear();
    // The fixed seed makes the noise repeat exactly. Changing it, or the number or order of the
    // draws, changes the source and with it the hash of each case that uses this slot.
    juce::Random random (7);
    const double beat = 60.0 / 120.0;
    // Hits fall every 0.25 s, so a 4 s source gets 16 of them. The step is exact in binary, and
    // adding it up brings no drift.
    for (double hit = 0.0; hit < seconds; hit += beat / 2.0)
    {
        // Hits on a whole beat are kicks and those halfway between are noise: 0.5 s leaves a
        // remainder of 0 and is a kick, 0.75 s leaves 0.25 and is not.
        const bool kick = std::fmod (hit, beat) < 1e-9;
        const int start = (int) (hit * rate);
        // A hit lasts 0.2 s, 9600 frames at 48 kHz, which ends before the next one 12000 frames
        // later. The minimum keeps a hit near the end of a shorter source from writing past the
        // buffer.
        const int length = std::min (n - start, (int) (rate * 0.2));
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            // Only the chosen branch is evaluated, so kicks draw nothing from the generator and
            // each noise frame draws once. The value is taken before the channel loop, which gives
            // both channels the same sample.
            const double v = kick ? 0.9 * std::sin (2.0 * pi * (50.0 + 120.0 * std::exp (-t * 30.0)) * t) * std::exp (-t * 18.0)
                                  : 0.4 * (2.0 * random.nextDouble() - 1.0) * std::exp (-t * 60.0);
            for (int c = 0; c < 2; ++c)
                b.addSample (c, start + i, (float) v);
        }
    }
    return b;
}

juce::AudioBuffer<float> pluckSource (double rate, double seconds)
{
    const int n = (int) (rate * seconds);
    juce::AudioBuffer<float> b (2, n);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        double v = 0.0;
        // Harmonics of 196 Hz, where higher ones start weaker and die sooner: the first decays at
        // 3 per second, the sixth at 8. The tone therefore darkens as it fades, as a plucked
        // string does.
        for (int k = 1; k <= 6; ++k)
            v += std::sin (2.0 * pi * 196.0 * k * t) * std::exp (-t * (2.0 + k)) / k;
        b.setSample (0, i, (float) (0.6 * v));
        b.setSample (1, i, (float) (0.55 * v));
    }
    return b;
}

juce::AudioBuffer<float> noiseSweepSource (double rate, double seconds)
{
    const int n = (int) (rate * seconds);
    juce::AudioBuffer<float> b (2, n);
    juce::Random random (3);
    // State of a one-pole low-pass that runs through the whole buffer. Each sample depends on the
    // one before it, so the loop cannot be reordered or split without changing the noise.
    double low = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // The smoothing factor climbs from 0.02 to just under 0.32, which opens the filter over
        // the length of the source. The product 0.3 * i comes first and is a double, so dividing
        // by n is not an integer division.
        const double k = 0.02 + 0.3 * i / n;
        low += k * ((2.0 * random.nextDouble() - 1.0) - low);
        b.setSample (0, i, (float) (0.8 * low));
        // The right channel is the left turned upside down and slightly quieter. A sum of the two
        // nearly cancels, 0.8 - 0.7 leaving 0.1, so an engine that mixes to mono gives a very
        // different take from one that keeps stereo.
        b.setSample (1, i, (float) (-0.7 * low));
    }
    return b;
}

// One render to pin down. The rows below fill it by position, so the order of the members matters:
// a row may stop after the parameters and take the defaults for the rest, but to set the rate it
// must also give the seed.
struct Case
{
    // Also the key into the recorded hashes and the handle the thread test looks cases up by, so
    // it must be unique and spelled alike in all three places.
    const char* name;
    int engine;
    std::vector<std::pair<const char*, float>> params;
    juce::uint64 seed = 1;
    double rate = 48000.0;
    double bpm = 138.0;
};

// Slots: 1 pad (tonal, A2), 2 drum loop, 3 pluck (tonal, G3), 4 noise sweep, 5 the pad at 44.1 kHz.
tessilo::RenderRequest requestFor (const Case& c)
{
    // The defaults come first and the case's own parameters last, so a case overrides just what it
    // names. Changing a default in the support code can therefore move many hashes at once.
    auto request = defaultRequest (c.rate, c.bpm);
    request.engine = c.engine;
    request.seed = c.seed;
    // Slot indices here count from 0 while the names and masks count from 1. The last argument is
    // the root as a MIDI note: 45 is 110 Hz, the pad's lowest partial, and 55 is the pluck's 196
    // Hz. Untuned sources pass false and -1.
    putInSlot (request, 0, makeSample (padSource (48000.0, 4.0), 48000.0, "Pad", true, 45));
    putInSlot (request, 1, makeSample (drumSource (48000.0, 4.0), 48000.0, "Drums", false, -1));
    putInSlot (request, 2, makeSample (pluckSource (48000.0, 2.0), 48000.0, "Pluck", true, 55));
    putInSlot (request, 3, makeSample (noiseSweepSource (48000.0, 3.0), 48000.0, "Noise", false, -1));
    // The one source whose rate differs from the 48 kHz of the others, so a case that picks it at
    // the default render rate needs a rate conversion.
    putInSlot (request, 4, makeSample (padSource (44100.0, 3.0), 44100.0, "Pad 44k", true, 45));
    for (const auto& [id, value] : c.params)
        request.params[id] = value;
    return request;
}

// FNV-1a over the take's shape, every sample's bits, the loop flag, the label and the error.
juce::uint64 hashOf (const tessilo::RenderResult& result)
{
    Fnv1a h;
    // The shape goes in ahead of the samples, so takes holding the same run of samples split
    // differently into channels and frames do not hash alike.
    const int shape[2] = { result.audio.getNumChannels(), result.audio.getNumSamples() };
    h.add (shape, sizeof (shape));
    // Channels are hashed one after the other as raw bytes, so there is no tolerance: a change in
    // the last bit of one float, or 0.0 turning into -0.0, gives another hash.
    for (int c = 0; c < shape[0]; ++c)
        h.add (result.audio.getReadPointer (c), sizeof (float) * (size_t) shape[1]);
    // The flag is turned into one byte of 0 or 1, so the hash does not rest on how a bool is
    // stored.
    const char loop = result.loopable ? 1 : 0;
    h.add (&loop, 1);
    h.add (result.label);
    // With the error in the hash, a refused case is guarded too: rewording its message moves the
    // hash even though no sound has changed.
    h.add (result.error);
    return h.value;
}

tessilo::RenderResult renderCase (const Case& c, int threads = 1)
{
    auto request = requestFor (c);
    // The thread count has to be in place before the next line, which builds the pool from these
    // settings.
    request.parallelism.threads = threads;
    request.parallelism = tessilo::withWorkerPool (request.parallelism); // kept for the render, as a render job does
    auto result = tessilo::dispatchEngine (request);
    // Finishing is left out when the engine has failed, so its own message is the one that gets
    // hashed.
    if (result.error.isEmpty())
        tessilo::finishRender (result, request);
    return result;
}

// Plain values: choices by index, masks by bit (slot 1 = 1).
const std::vector<Case>& cases()
{
    // Built once and shared by later calls, so iterators from separate calls belong to the same
    // vector, which the lookup in the thread test relies on. In the source masks, 5 is 1 + 4 for
    // slots 1 and 3, 11 is 1 + 2 + 8 for slots 1, 2 and 4, and 16 is slot 5 alone.
    static const std::vector<Case> all {
        { "texture default", 0, {} },
        { "texture grains chain seed 42", 0, { { "texSources", 5 }, { "texCombine", 1 }, { "texLength", 2 } }, 42 },
        { "texture grains weave triad +12", 0, { { "texSources", 7 }, { "texCombine", 2 }, { "texLength", 2 }, { "texPitch", 12 }, { "texHarmony", 5 } }, 9 },
        { "texture grains end of source", 0, { { "texPosition", 1.0f }, { "texSize", 1.0f }, { "texDensity", 1.0f }, { "texLength", 2 } }, 3 },
        { "texture grains +19 st", 0, { { "texPitch", 19 }, { "texLength", 2 } } },
        { "texture freeze", 0, { { "texMode", 1 }, { "texLength", 2 } } },
        { "texture freeze octaves rings out", 0, { { "texMode", 1 }, { "texHarmony", 4 }, { "texLength", 1 }, { "spaceTail", 1 }, { "texSpace", 1.0f } }, 5 },
        { "texture stretch", 0, { { "texMode", 2 }, { "texLength", 3 } } },
        { "texture stretch pluck size 1", 0, { { "texMode", 2 }, { "texSources", 4 }, { "texSize", 1.0f }, { "texLength", 2 } }, 11 },
        { "texture 44.1k source", 0, { { "texSources", 16 }, { "texLength", 2 } } },
        { "texture at 44.1k, 90 bpm", 0, { { "texLength", 1 } }, 2, 44100.0, 90.0 },
        { "morph imprint fade", 1, {} },
        { "morph imprint ping-pong", 1, { { "morEnds", 1 } } },
        { "morph imprint loop", 1, { { "morEnds", 2 }, { "morLength", 2 } } },
        { "morph imprint sine-like pluck", 1, { { "morSourceA", 2 }, { "morAmount", 1.0f }, { "morLength", 1 } } },
        { "morph blend", 1, { { "morMode", 1 } } },
        { "morph gate", 1, { { "morMode", 2 }, { "morSweep", 0.5f } } },
        { "morph smear", 1, { { "morMode", 3 } } },
        { "morph smear detail 0 reverse both", 1, { { "morMode", 3 }, { "morDetail", 0.0f }, { "morReverse", 3 } } },
        { "morph blend pitch A +7 long", 1, { { "morMode", 1 }, { "morPitchA", 7 }, { "morLength", 4 } }, 4 },
        { "morph at 96k", 1, { { "morLength", 1 } }, 1, 96000.0 },
        { "impact downlifter", 2, {} },
        { "impact reverse swell", 2, { { "impType", 1 } } },
        { "impact reverse swell drums", 2, { { "impType", 1 }, { "impSource", 1 }, { "impLength", 0 } } },
        { "impact boom", 2, { { "impType", 2 }, { "impSource", 1 } } },
        { "impact whoosh up", 2, { { "impType", 3 } } },
        { "impact whoosh down", 2, { { "impType", 4 }, { "impSource", 3 } } },
        { "impact sub drop", 2, { { "impType", 5 } } },
        { "impact filter up resonant", 2, { { "impType", 6 }, { "impResonance", 0.9f }, { "impFilter", 3 } } },
        { "impact filter down", 2, { { "impType", 7 }, { "impSource", 2 } }, 8 },
        { "impact boom at 44.1k full space", 2, { { "impType", 2 }, { "impSpace", 1.0f }, { "impTail", 1.0f } }, 1, 44100.0 },
        { "slicer default drums", 3, { { "slcSources", 2 } } },
        { "slicer transients", 3, { { "slcSources", 2 }, { "slcSlice", 0 } }, 6 },
        { "slicer 1/8 stutter pitch", 3, { { "slcSources", 3 }, { "slcSlice", 1 }, { "slcStutter", 0.8f }, { "slcPitch", 0.7f } }, 42 },
        { "slicer three sources drive swing", 3, { { "slcSources", 11 }, { "slcSlice", 3 }, { "slcDrive", 0.7f }, { "slcSwing", 0.5f } }, 13 },
        { "arp default", 4, {} },
        { "arp random seed 42", 4, { { "arpPattern", 3 } }, 42 },
        { "arp pedal hold", 4, { { "arpPattern", 4 }, { "arpChords", 0 }, { "arpNotes", 3 } } },
        { "arp three sources rings out", 4, { { "arpSources", 7 }, { "spaceTail", 1 }, { "arpLength", 3 } }, 17 },
        { "arp swing echo at 96k", 4, { { "arpSwing", 0.6f }, { "arpEcho", 0.9f }, { "arpLength", 2 } }, 5, 96000.0 },
        { "silent source is refused", 0, { { "texSources", 0 } } },
        // Slot volumes off 0 dB: the two families of engines round 10^(dB/20) differently.
        { "texture slot volume -7.3 dB", 0, { { "slotVolume1", -7.3f }, { "texLength", 1 } } },
        { "slicer slot volume -28.5 dB", 3, { { "slcSources", 2 }, { "slotVolume2", -28.5f }, { "slcLength", 1 } } },
        { "arp slot volume +4.4 dB", 4, { { "slotVolume1", 4.4f }, { "arpLength", 1 } } },
    };
    return all;
}

// Recorded on x86-64 Linux, GCC 12, Release.
const std::map<std::string, juce::uint64>& expectedHashes()
{
    // Looked up by name, so the rows need not follow the order of the cases. A name entered twice
    // would keep its first hash and drop the second without a word, so replace a row when
    // regenerating and do not append to the table. Another compiler or maths library may round
    // differently and give other hashes for the same code.
    static const std::map<std::string, juce::uint64> table {
        { "texture default", 0x4c36573b76e7fa21ull },
        { "texture grains chain seed 42", 0xfd6bfb3a31aa153bull },
        { "texture grains weave triad +12", 0x29daff450202a261ull },
        { "texture grains end of source", 0x6ec8c8211939fc81ull },
        { "texture grains +19 st", 0x9c552f68db599b1cull },
        { "texture freeze", 0xa948d0f46299f597ull },
        { "texture freeze octaves rings out", 0x920e3b229b32e929ull },
        { "texture stretch", 0xa7ce10242997f458ull },
        { "texture stretch pluck size 1", 0x50cc385df36f4025ull },
        { "texture 44.1k source", 0x85cdfc7aaef8eb2bull },
        { "texture at 44.1k, 90 bpm", 0x9d9c0420b0e156d5ull },
        { "morph imprint fade", 0x9868738cc231dd01ull },
        { "morph imprint ping-pong", 0x0ee6cedda5ff4994ull },
        { "morph imprint loop", 0xf5d05473d96c49fdull },
        { "morph imprint sine-like pluck", 0xa7caaae332f88760ull },
        { "morph blend", 0x3baccf14a41b8b2bull },
        { "morph gate", 0xc6dfa159752eb31aull },
        { "morph smear", 0xfa5aaf83623a0057ull },
        { "morph smear detail 0 reverse both", 0x036a470f6b1adcbaull },
        { "morph blend pitch A +7 long", 0x37cf060f34d848d6ull },
        { "morph at 96k", 0x392e1b1f06e5ac59ull },
        { "impact downlifter", 0x50c532329af2d2aaull },
        { "impact reverse swell", 0xf1bbe0fb72a7efdbull },
        { "impact reverse swell drums", 0x074ec703b8b19298ull },
        { "impact boom", 0x1018d693e022300aull },
        { "impact whoosh up", 0xe16486349919afa7ull },
        { "impact whoosh down", 0x69412149fc1cdd42ull },
        { "impact sub drop", 0x316853d58896e121ull },
        { "impact filter up resonant", 0xa24d7363f590b2c9ull },
        { "impact filter down", 0x649d7ce4a378e351ull },
        { "impact boom at 44.1k full space", 0x5ac8b1f335a8e22eull },
        { "slicer default drums", 0x0d988a2d634e873dull },
        { "slicer transients", 0x11fdb6c42e847215ull },
        { "slicer 1/8 stutter pitch", 0xfb9a9f3e2f79c2beull },
        { "slicer three sources drive swing", 0xd296aa68f83199beull },
        { "arp default", 0x2aa2a74efb51be6cull },
        { "arp random seed 42", 0x407ad1b8ae8ae667ull },
        { "arp pedal hold", 0x81ce1c721cc21f73ull },
        { "arp three sources rings out", 0x04394d3a920e69c2ull },
        { "arp swing echo at 96k", 0x57bd7710adc17cb6ull },
        { "silent source is refused", 0xaa48807668e95897ull },
        { "texture slot volume -7.3 dB", 0x8e325f5e8c719a35ull },
        { "slicer slot volume -28.5 dB", 0xef26db7f041e93afull },
        { "arp slot volume +4.4 dB", 0x08d04e570840007cull },
    };
    return table;
}
} // namespace

TEST (RenderHashes, EveryCaseRendersTheRecordedTake)
{
    // Only the presence of the variable counts, so setting it to 0 prints as well.
    const bool print = std::getenv ("VANTOREL_PRINT_RENDER_HASHES") != nullptr;
    for (const auto& c : cases())
    {
        const auto result = renderCase (c);
        const auto hash = hashOf (result);
        if (print)
        {
            // Each line comes out as a ready row for the table above, padded to 16 digits so
            // leading zeros stay. The loop then moves on without comparing, so a printing run
            // passes whatever the hashes are.
            std::printf ("        { \"%s\", 0x%016llxull },\n", c.name, (unsigned long long) hash);
            continue;
        }
        const auto expected = expectedHashes().find (c.name);
        // A case without a recorded hash ends the test here, before the iterator is used. A hash
        // that differs only marks a failure and lets the loop go on, so one run lists all the
        // cases that moved.
        ASSERT_NE (expected, expectedHashes().end()) << "no recorded hash for " << c.name;
        EXPECT_EQ (hash, expected->second) << c.name << " moved (" << result.audio.getNumSamples()
                                           << " frames, label \"" << result.label << "\", error \""
                                           << result.error << "\")";
    }
}

// The work a render splits over threads is summed in one order whatever their number: the take
// at 2 and 8 threads is the take at 1, for the modes that split it (grains, spectral frames and
// their overlap-add, the true peak of a take that overshoots, the drive, the reverb's pipelined
// chunks with the sweep and tone ahead of them, the sweep ahead of the tone, the spectral modes'
// finishing following their resynthesis as it is made, the fades, the DC removal's copies,
// Impact's noise layer).
TEST (RenderHashes, EveryThreadCountRendersTheSameTake)
{
    // These must match case names exactly; one that is not found stops the test.
    const char* const names[] = { "texture default", "texture grains end of source", "texture grains +19 st", "texture freeze",
                                  "texture freeze octaves rings out", "texture stretch pluck size 1",
                                  "slicer three sources drive swing", "impact whoosh up", "impact boom at 44.1k full space" };
    for (const auto* name : names)
    {
        // Compares the text, as two equal literals need not share an address.
        const auto c = std::find_if (cases().begin(), cases().end(), [name] (const Case& k) { return std::strcmp (k.name, name) == 0; });
        ASSERT_NE (c, cases().end()) << name;
        // The reference is a fresh render on one thread, not the recorded hash, so this test still
        // holds on a platform or after a change where the recorded hashes differ.
        const auto one = hashOf (renderCase (*c, 1));
        for (int threads : { 2, 8 })
            EXPECT_EQ (hashOf (renderCase (*c, threads)), one) << name << " at " << threads << " threads";
    }
}
