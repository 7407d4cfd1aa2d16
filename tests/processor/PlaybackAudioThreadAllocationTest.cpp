// Proves that the audio path neither allocates nor frees while takes play, fade and are swapped.
//
// This test program's malloc family is replaced by thin wrappers around glibc's own functions that
// count calls made by a thread that has armed the counter. Nothing else changes for other tests.
// operator new and JUCE's HeapBlock both end in malloc, so both are seen.
#include "processor/TessiloProcessor.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VANTOREL_COUNT_ALLOCATIONS 0 // the sanitizers own malloc
#elif defined(__GLIBC__)
 #define VANTOREL_COUNT_ALLOCATIONS 1
#else
 #define VANTOREL_COUNT_ALLOCATIONS 0
#endif

#if VANTOREL_COUNT_ALLOCATIONS
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void __libc_free (void*);

namespace
{
thread_local bool countingThisThread = false; // constant-initialised: touching it never allocates
std::atomic<int> armedAllocations { 0 };
std::atomic<int> armedFrees { 0 };
} // namespace

extern "C" void* malloc (size_t size)
{
    if (countingThisThread)
        armedAllocations.fetch_add (1, std::memory_order_relaxed);
    return __libc_malloc (size);
}

extern "C" void* calloc (size_t count, size_t size)
{
    if (countingThisThread)
        armedAllocations.fetch_add (1, std::memory_order_relaxed);
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* pointer, size_t size)
{
    if (countingThisThread)
        armedAllocations.fetch_add (1, std::memory_order_relaxed);
    return __libc_realloc (pointer, size);
}

extern "C" void free (void* pointer)
{
    if (countingThisThread && pointer != nullptr)
        armedFrees.fetch_add (1, std::memory_order_relaxed);
    __libc_free (pointer);
}
#endif

namespace
{
using Buffer = juce::AudioBuffer<float>;

struct FixedTempo : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (126.0);
        return info;
    }
};

std::shared_ptr<const Buffer> makeTake (int frames, float frequency)
{
    auto b = std::make_shared<Buffer> (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            b->setSample (c, i, 0.5f * std::sin (frequency * (float) i / 48000.0f * juce::MathConstants<float>::twoPi));
    return b;
}

TEST (PlaybackAudioThread, NeverAllocatesOrFreesWhileTakesPlayFadeAndSwap)
{
    // Without the counting malloc (sanitizer builds) the same run still exercises the swap races.
    constexpr int blockSize = 256;
    constexpr int blocks = 600;
    tessilo::TessiloProcessor p;
    FixedTempo head;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, blockSize);

    // Takes: the first two outlast the test, the last ends on its own while the audio thread runs.
    auto takeA = makeTake (48000 * 4, 220.0f);
    auto takeB = makeTake (48000 * 4, 330.0f);
    auto takeC = makeTake (4800, 440.0f);
    std::weak_ptr<const Buffer> watchA = takeA, watchB = takeB;
    p.setTakeAudio (std::move (takeA), 48000.0);

    // All MIDI is built before the audio thread starts: filling a MidiBuffer allocates.
    std::vector<juce::MidiBuffer> midi ((size_t) blocks);
    auto at = [&midi] (int block, const juce::MidiMessage& m) { midi[(size_t) block].addEvent (m, 17); };
    for (int note : { 48, 55, 60, 64, 67, 72, 76, 84 }) // all eight voices
        at (0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
    at (10, juce::MidiMessage::noteOff (1, 67)); // one voice fades over 30 ms
    for (int note : { 48, 55, 60, 64, 67, 72, 76, 84 })
        at (30, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
    at (60, juce::MidiMessage::allNotesOff (1)); // every voice fades
    at (150, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    at (450, juce::MidiMessage::noteOn (1, 72, (juce::uint8) 127)); // take C ends by itself after ~10 blocks
    at (460, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 127));

    std::atomic<int> blocksDone { 0 };
    std::vector<float> peaks ((size_t) blocks, 0.0f);
    Buffer audio (2, blockSize);
    int allocations = -1, frees = -1;

    std::thread audioThread ([&]
    {
#if VANTOREL_COUNT_ALLOCATIONS
        const int allocationsBefore = armedAllocations.load(), freesBefore = armedFrees.load();
        countingThisThread = true;
#endif
        for (int b = 0; b < blocks; ++b)
        {
            p.processBlock (audio, midi[(size_t) b]);
            peaks[(size_t) b] = audio.getMagnitude (0, 0, blockSize);
            blocksDone.store (b + 1);
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
#if VANTOREL_COUNT_ALLOCATIONS
        countingThisThread = false;
        allocations = armedAllocations.load() - allocationsBefore;
        frees = armedFrees.load() - freesBefore;
#endif
    });

    // The message thread's part, each step while the audio thread keeps running.
    auto waitFor = [&blocksDone] (int block) { while (blocksDone.load() < block) std::this_thread::yield(); };
    waitFor (20);
    p.setTakeAudio (std::move (takeB), 48000.0); // swap while seven voices sound
    EXPECT_TRUE (watchA.expired()) << "the old take must be gone once the swap returns";
    waitFor (200);
    p.setPreview (true);
    waitFor (260);
    p.setPreview (false); // preview fades
    waitFor (300);
    p.setPreview (true);
    waitFor (350);
    p.setTakeAudio (std::move (takeC), 48000.0); // swap while the preview plays
    EXPECT_TRUE (watchB.expired());
    waitFor (500);
    p.setTakeAudio (makeTake (9600, 550.0f), 48000.0);
    audioThread.join();
    p.setPlayHead (nullptr);

#if VANTOREL_COUNT_ALLOCATIONS
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
#else
    (void) allocations;
    (void) frees;
#endif

    // The run really played what it claims. Only stages fixed by the MIDI are checked: the message
    // thread's steps may land a few blocks late on a busy machine.
    auto loudest = [&peaks] (int from, int to) { return *std::max_element (peaks.begin() + from, peaks.begin() + to); };
    EXPECT_GT (loudest (1, 10), 0.1f);
    EXPECT_EQ (loudest (70, 150), 0.0f); // the all-notes-off fade has ended
    EXPECT_GT (loudest (151, 200), 0.1f);
    EXPECT_GT (loudest (451, 459), 0.1f);
    EXPECT_EQ (p.getBpm(), 126.0);
}
} // namespace
