// Playing the take: notes, the release fade, the preview command, host tempo and the take list.
#include "processor/TessiloProcessor.h"
#include "render/RenderFiles.h"
#include "support/TestHelpers.h"
#include <gtest/gtest.h>
#include <cmath>
#include <map>

namespace
{
using tessilo::TessiloProcessor;
using Buffer = juce::AudioBuffer<float>;

// The block size announced in prepareToPlay and the longest block that play() hands over; the
// expected play position of 512 / 3000 also rests on it.
constexpr int blockSize = 512;

// Copies the buffer, so a test keeps its own samples to compare the output with.
std::shared_ptr<const Buffer> share (const Buffer& b) { return std::make_shared<const Buffer> (b); }

// With a steady level the output divided by value is the gain itself, which lets the fade be read
// frame by frame.
Buffer constant (int frames, float value)
{
    Buffer b (2, frames);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), value, frames);
    return b;
}

/** Runs the processor for frames frames in host-sized blocks; MIDI events are keyed by absolute frame. */
Buffer play (TessiloProcessor& p, int frames, const std::multimap<int, juce::MidiMessage>& events = {})
{
    Buffer out (2, frames);
    out.clear();
    Buffer block (2, blockSize);
    // The last block may be shorter: 9600 frames are 18 blocks of 512 and one of 384. The block is
    // not cleared in between, so it enters processBlock with old samples, and the exact
    // comparisons in the tests also require that the processor overwrites them.
    for (int start = 0; start < frames; start += blockSize)
    {
        const int n = std::min (blockSize, frames - start);
        block.setSize (2, n, false, false, true);
        juce::MidiBuffer midi;
        // Sends the events from start up to, but not including, start + n, with their frame made
        // relative to the block. An event at frame 1024 thus opens the third block at offset 0,
        // and one at or after the end of the run is not sent.
        for (auto it = events.lower_bound (start); it != events.end() && it->first < start + n; ++it)
            midi.addEvent (it->second, it->first - start);
        p.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, n);
    }
    return out;
}

// The default velocity of 127 plays the take at gain 1, so samples can be compared without
// scaling.
std::multimap<int, juce::MidiMessage> noteAt (int note, int frame = 0, int velocity = 127)
{
    return { { frame, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity) } };
}

// Searches the left channel backwards, so zero samples inside the sound do not cut the length
// short; a silent buffer gives 0.
int soundingLength (const Buffer& b)
{
    for (int i = b.getNumSamples(); --i >= 0;)
        if (b.getSample (0, i) != 0.0f)
            return i + 1;
    return 0;
}

// Counts sign changes on the left channel, two per cycle, and divides by the time. A 1000 Hz sine
// over 9600 frames at 48 kHz has about 400 changes, so 200 cycles in 0.2 s. Lengths below 2 return
// 0, which also avoids dividing by zero for silence.
double frequencyOf (const Buffer& b, int length, double rate)
{
    if (length < 2)
        return 0.0;
    int crossings = 0;
    for (int i = 1; i < length; ++i)
        if ((b.getSample (0, i - 1) < 0.0f) != (b.getSample (0, i) < 0.0f))
            ++crossings;
    return crossings / 2.0 / (length / rate);
}

TEST (Playback, WithoutATakeNotesAreSilent)
{
    TessiloProcessor p;
    p.prepareToPlay (48000.0, blockSize);
    const auto out = play (p, 4096, noteAt (60));
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    // -1 is the position reported while nothing plays.
    EXPECT_EQ (p.getPlayPosition(), -1.0f);
}

TEST (Playback, Note60ReproducesTheTakeSampleForSampleAndStopsBeforeItsLastFrame)
{
    TessiloProcessor p;
    p.prepareToPlay (48000.0, blockSize);
    const auto take = testing_support::noise (3000, 0.8f);
    p.setTakeAudio (share (take), 48000.0);

    // The run is split after one block so that the position can be read while the note still
    // sounds; the second call continues the same voice.
    const auto firstBlock = play (p, blockSize, noteAt (60));
    EXPECT_FLOAT_EQ (p.getPlayPosition(), 512.0f / 3000.0f);
    const auto rest = play (p, 4096 - blockSize);

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (firstBlock.getSample (c, i), take.getSample (c, i)) << i;
        for (int i = blockSize; i < 2999; ++i)
            ASSERT_EQ (rest.getSample (c, i - blockSize), take.getSample (c, i)) << i;
        // rest begins at take frame 512, so frame 2999, the last one and not played, falls on
        // index 2487. Silence must start exactly there.
        EXPECT_EQ (rest.getMagnitude (c, 2999 - blockSize, rest.getNumSamples() - (2999 - blockSize)), 0.0f);
    }
    EXPECT_EQ (p.getPlayPosition(), -1.0f);
}

TEST (Playback, NotesAndRatesChangeLengthAndPitch)
{
    const int frames = 9600;
    struct Case { int note; double hostRate; int length; double frequency; };
    // The take advances by 2^((note - 60) / 12) times take rate over host rate per output frame
    // and ends before position 9599. Note 72 steps by 2 and gives 4800 frames, note 84 steps by 4
    // and gives 2400. At 44.1 kHz, 9599 * 44100 / 48000 is 8819.08, so 8820 frames.
    const Case cases[] = {
        { 60, 48000.0, 9599, 1000.0 },
        { 48, 48000.0, 2 * 9599, 500.0 },         // an octave down, twice as long
        { 72, 48000.0, 9599 / 2 + 1, 2000.0 },
        { 84, 48000.0, (9599 + 3) / 4, 4000.0 },  // two octaves up
        { 60, 44100.0, 8820, 1000.0 },             // a 48 kHz take keeps its pitch on a 44.1 kHz host
    };
    const auto take = testing_support::sine (1000.0, 48000.0, frames, 0.5f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.note) + " at " + juce::String (c.hostRate));
        TessiloProcessor p;
        p.prepareToPlay (c.hostRate, blockSize);
        p.setTakeAudio (share (take), 48000.0);
        // Four times the take's length leaves room for the slowest case, about 19198 frames, plus
        // silence behind it.
        const auto out = play (p, 4 * frames, noteAt (c.note));
        const int length = soundingLength (out);
        EXPECT_NEAR (length, c.length, 2);
        EXPECT_NEAR (frequencyOf (out, length, c.hostRate), c.frequency, c.frequency * 0.01);
        EXPECT_EQ (p.getPlayPosition(), -1.0f);
    }
}

TEST (Playback, NoteOffFadesLinearlyOver30ms)
{
    struct Case { double rate; int fadeFrames; };
    // 30 ms are 0.03 * 44100 = 1323 and 0.03 * 48000 = 1440 frames.
    for (const auto& c : { Case { 44100.0, 1323 }, Case { 48000.0, 1440 } })
    {
        SCOPED_TRACE (c.rate);
        TessiloProcessor p;
        p.prepareToPlay (c.rate, blockSize);
        // The take lasts one second, far beyond the end of the fade, so the silence checked below
        // comes from the fade and not from the take running out.
        p.setTakeAudio (share (constant ((int) c.rate, 0.5f)), c.rate);

        const int offAt = 2 * blockSize;
        auto events = noteAt (60);
        events.insert ({ offAt, juce::MidiMessage::noteOff (1, 60) });
        const auto out = play (p, offAt + 2 * c.fadeFrames, events);

        EXPECT_EQ (out.getSample (0, offAt - 1), 0.5f);
        // The note-off frame itself still has full gain and the last fade frame has 1 / fadeFrames
        // of it; the first zero comes at k = fadeFrames.
        for (int k = 0; k < c.fadeFrames; ++k)
            ASSERT_NEAR (out.getSample (1, offAt + k), 0.5 * (c.fadeFrames - k) / c.fadeFrames, 1.0e-6) << k;
        EXPECT_EQ (out.getMagnitude (0, offAt + c.fadeFrames, c.fadeFrames), 0.0f);
        EXPECT_EQ (p.getPlayPosition(), -1.0f);
    }
}

TEST (Playback, PreviewCommandsActOncePerBlockWithTheLastWritten)
{
    TessiloProcessor p;
    p.prepareToPlay (48000.0, blockSize);
    const auto take = testing_support::noise (48000, 0.5f);
    p.setTakeAudio (share (take), 48000.0);
    const float gain = 0.25f + 0.75f * (114.0f / 127.0f); // Play sends velocity 114

    p.setPreview (true);
    p.setPreview (true); // twice in one block: still one voice
    auto out = play (p, blockSize);
    // The gain is about 0.923. A second voice started by the repeated command would double each
    // sample.
    for (int i = 0; i < blockSize; ++i)
        ASSERT_FLOAT_EQ (out.getSample (0, i), take.getSample (0, i) * gain) << i;
    EXPECT_GT (p.getPlayPosition(), 0.0f);

    p.setPreview (true);
    p.setPreview (false); // the stop written last wins: the take fades out
    out = play (p, blockSize);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_NEAR (out.getSample (0, i), take.getSample (0, blockSize + i) * gain * (1440 - i) / 1440.0f, 1.0e-6) << i;

    p.setPreview (true); // restarts from the beginning, cutting the fading voice
    out = play (p, blockSize);
    // Only 512 of the 1440 fade frames have passed, so the old voice would still be at about 64 %
    // of its level. Were it not cut, it would add to the new one and break this comparison.
    for (int i = 0; i < blockSize; ++i)
        ASSERT_FLOAT_EQ (out.getSample (0, i), take.getSample (0, i) * gain) << i;
}

TEST (Playback, WithoutAnAudioOutputPlaySaysSoInsteadOfStayingSilent)
{
    TessiloProcessor p;
    p.setStatus ("Rendered a take", false);
    p.setPreview (true);
    EXPECT_EQ (p.getStatusMessage(), "Rendered a take") << "a host always has an output";

    p.setAudioOutputAvailable (false); // the device went away: said at once
    EXPECT_EQ (p.getStatusMessage(), TessiloProcessor::noAudioOutputText());
    EXPECT_TRUE (p.getStatusIsError());

    // Writes a different text first, so that the next check can tell a status left alone from one
    // written again.
    p.setStatus ("Rendered a take", false);
    p.setAudioOutputAvailable (false); // no news: the status stays
    EXPECT_EQ (p.getStatusMessage(), "Rendered a take");
    p.setPreview (false);
    EXPECT_EQ (p.getStatusMessage(), "Rendered a take");
    p.setPreview (true); // and again on every Play
    EXPECT_EQ (p.getStatusMessage(), TessiloProcessor::noAudioOutputText());

    p.setAudioOutputAvailable (true);
    p.setStatus ("Rendered a take", false);
    p.setPreview (true);
    EXPECT_EQ (p.getStatusMessage(), "Rendered a take");
}

TEST (Playback, HostTempoIsTakenOnlyAbove20Bpm)
{
    struct Head : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            // A negative bpm leaves the tempo unset, which stands for a host that reports a
            // position without a tempo.
            if (bpm >= 0.0)
                info.setBpm (bpm);
            return info;
        }
        double bpm = -1.0;
    } head;

    TessiloProcessor p;
    p.prepareToPlay (48000.0, blockSize);
    p.setPlayHead (&head);
    struct Step { double hostBpm; double expected; bool fromHost; };
    // The steps build on each other. 138 is the tempo before the host has given a usable one;
    // after 127.5 is taken, a tempo of 0 changes neither the value nor the fromHost flag. 20
    // itself is refused and 20.01 accepted.
    const Step steps[] = { { -1.0, 138.0, false }, { 0.0, 138.0, false }, { 20.0, 138.0, false },
                           { 127.5, 127.5, true }, { 0.0, 127.5, true }, { 20.01, 20.01, true } };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.hostBpm);
        head.bpm = s.hostBpm;
        // The play head is read while a block is processed, so one block must run before the tempo
        // is checked.
        play (p, blockSize);
        EXPECT_EQ (p.getBpm(), s.expected);
        EXPECT_EQ (p.isBpmFromHost(), s.fromHost);
    }
    p.setPlayHead (nullptr);
}

/** A processor whose renders are short sines named by the caller, written into a temporary folder. */
class TakeList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tessilo::setRendersFolderOverride (temp.folder);
        p.prepareToPlay (48000.0, blockSize);
    }
    // The override is set through a free function and would outlast this fixture, so it is reset
    // for the tests that follow.
    void TearDown() override { tessilo::setRendersFolderOverride ({}); }

    void render (const juce::String& label, double frequency)
    {
        // The lambda captures by value, so it does not depend on the arguments of this call still
        // existing when the engine runs.
        p.setEngineOverride ([label, frequency] (const tessilo::RenderRequest& q)
        {
            tessilo::RenderResult r;
            r.audio = testing_support::sine (frequency, q.sampleRate, 9600, 0.5f);
            r.label = label;
            return r;
        });
        p.startRender();
        ASSERT_TRUE (p.waitForRender (10000));
        ASSERT_FALSE (p.getStatusIsError()) << p.getStatusMessage();
    }

    /** The pitch that note 60 plays now (0 for silence). */
    double pitchNow()
    {
        // 9600 frames are as long as a rendered take at 48 kHz, so the note ends within this call
        // and leaves no voice sounding for the next one.
        const auto out = play (p, 9600, noteAt (60));
        return frequencyOf (out, soundingLength (out), 48000.0);
    }

    // Members are destroyed in reverse order, so the processor goes before the folder its renders
    // were written to.
    testing_support::TempFolder temp;
    TessiloProcessor p;
};

TEST_F (TakeList, SelectingADeletedFileKeepsThePreviousTake)
{
    render ("Low", 300.0);
    render ("High", 1200.0); // history: High, Low
    EXPECT_NEAR (pitchNow(), 1200.0, 12.0);

    // Index 1 is Low, the older entry, while High is the one loaded; new takes go to the front.
    ASSERT_TRUE (p.getHistory()[1].file.deleteFile());
    p.selectTake (1);
    EXPECT_EQ (p.getStatusMessage(), "That file has been moved or deleted");
    EXPECT_TRUE (p.getStatusIsError());
    // The selection moves to the entry although its file could not be loaded; only the sound
    // stays.
    EXPECT_EQ (p.getCurrentTake(), 1);
    EXPECT_NEAR (pitchNow(), 1200.0, 12.0); // still the previous take

    p.selectTake (0); // read back from its WAV
    EXPECT_EQ (p.getStatusMessage(), "High");
    EXPECT_FALSE (p.getStatusIsError());
    EXPECT_EQ (p.getCurrentTake(), 0);
    EXPECT_NEAR (pitchNow(), 1200.0, 12.0);

    p.selectTake (2); // out of range: nothing changes
    p.selectTake (-1);
    EXPECT_EQ (p.getCurrentTake(), 0);
    EXPECT_EQ (p.getStatusMessage(), "High");
}

TEST_F (TakeList, RemovingEntriesReloadsTheOneInPlaceAndTheLastClearsTheSound)
{
    render ("Low", 300.0);
    render ("High", 1200.0); // history: High, Low; High is current
    // Copied before the removal, since the entry holding it is about to leave the list.
    const auto highFile = p.getHistory()[0].file;

    p.removeTake (0);
    ASSERT_EQ (p.getHistory().size(), 1u);
    // The index stays 0 but now names Low, which moved up from 1.
    EXPECT_EQ (p.getCurrentTake(), 0);
    EXPECT_EQ (p.getStatusMessage(), "Low"); // the entry that moved into place is loaded
    EXPECT_NEAR (pitchNow(), 300.0, 3.0);
    EXPECT_TRUE (highFile.existsAsFile()); // the list forgets, the file stays

    p.removeTake (0);
    EXPECT_TRUE (p.getHistory().empty());
    EXPECT_EQ (p.getCurrentTake(), -1);
    EXPECT_EQ (pitchNow(), 0.0);
    EXPECT_EQ (p.getPlayPosition(), -1.0f);
}
} // namespace
