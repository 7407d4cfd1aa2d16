#pragma once
// Small helpers shared by the tests: temporary folders, synthetic audio, WAV fixtures.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <functional>

namespace testing_support
{
/** A fresh empty folder under the system's temporary folder, deleted when this goes away. */
struct TempFolder
{
    TempFolder();
    ~TempFolder();
    juce::File folder;
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
};

/** A stereo (or mono) buffer of a sine at frequency, amplitude and length. */
juce::AudioBuffer<float> sine (double frequency, double sampleRate, int frames, float amplitude = 0.5f,
                               int channels = 2);

/** Deterministic white noise. */
juce::AudioBuffer<float> noise (int frames, float amplitude = 0.5f, int channels = 2, juce::int64 seed = 1);

/** Writes a buffer as a WAV file (bits 16, 24 or 32 float); true on success. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
               int bitsPerSample = 24);

/** Reads a whole audio file; empty buffer when unreadable. rate receives its sample rate. */
juce::AudioBuffer<float> readAudio (const juce::File& file, double* rate = nullptr, int* bits = nullptr);

/** A 64-bit FNV-1a hash, fed piece by piece: the golden tables' fingerprint of audio and texts. */
struct Fnv1a
{
    juce::uint64 value = 1469598103934665603ull;
    void add (const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < size; ++i)
            value = (value ^ bytes[i]) * 1099511628211ull;
    }
    void add (const juce::String& text) { add (text.toRawUTF8(), text.getNumBytesAsUTF8()); }
};

/** Runs a job on a juce::Thread that has been asked to stop before the job starts, as an abandoned
    render's thread is. */
struct StoppingThread : juce::Thread
{
    explicit StoppingThread (std::function<void()> j) : juce::Thread ("stopping"), job (std::move (j)) {}
    void run() override
    {
        signalThreadShouldExit();
        job();
    }
    std::function<void()> job;
};

/** True in AddressSanitizer and ThreadSanitizer builds, which reserve more address space than a
    lowered limit allows. */
inline bool sanitizerBuild()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
 #else
    return false;
 #endif
#else
    return false;
#endif
}

/** Runs the message loop until the predicate holds or the time-out passes; returns the predicate. */
bool runMessageLoopUntil (const std::function<bool()>& predicate, int timeoutMs);
} // namespace testing_support
