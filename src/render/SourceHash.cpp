#include "render/SourceHash.h"
#include <cstring>
#include <map>
#include <mutex>

namespace tessilo
{
namespace
{
// 64-bit FNV-1a over 32-bit words: fast enough for minutes of audio, and stable across platforms.
constexpr juce::uint64 fnvOffset = 0xcbf29ce484222325ull;
constexpr juce::uint64 fnvPrime = 0x100000001b3ull;

juce::uint64 mix (juce::uint64 h, juce::uint64 word) { return (h ^ word) * fnvPrime; }
} // namespace

juce::String contentHash (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::uint64 rateBits = 0;
    std::memcpy (&rateBits, &sampleRate, sizeof (rateBits));
    auto h = mix (mix (mix (fnvOffset, rateBits), (juce::uint64) audio.getNumChannels()),
                  (juce::uint64) audio.getNumSamples());
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const float* data = audio.getReadPointer (c);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            juce::uint32 bits = 0;
            std::memcpy (&bits, data + i, sizeof (bits));
            h = mix (h, bits);
        }
    }
    return juce::String::toHexString ((juce::int64) h).paddedLeft ('0', 16);
}

juce::String sampleHash (const SamplePtr& sample)
{
    if (sample == nullptr)
        return {};

    struct Known
    {
        std::weak_ptr<const Sample> sample;
        juce::String hash;
    };
    static std::mutex lock;
    static std::map<const Sample*, Known> known;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (const auto it = known.find (sample.get()); it != known.end() && it->second.sample.lock() == sample)
            return it->second.hash;
    }

    auto hash = contentHash (sample->audio, sample->sampleRate);
    const std::lock_guard<std::mutex> guard (lock);
    for (auto it = known.begin(); it != known.end();)
        it = it->second.sample.expired() ? known.erase (it) : std::next (it);
    known[sample.get()] = { sample, hash };
    return hash;
}
} // namespace tessilo
