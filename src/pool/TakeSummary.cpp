#include "pool/TakeSummary.h"
#include "pool/AudioFileCheck.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessilo
{
namespace
{
constexpr int overviewSize = 256;
constexpr int shortestFrames = 64;
constexpr float silenceThreshold = 1.0e-5f;
constexpr int blockFrames = 1 << 16;
} // namespace

bool takeSeconds (const juce::File& file, double maxSeconds, double& seconds)
{
    juce::String reason;
    const auto checked = openCheckedReader (file, reason);
    if (checked.reader == nullptr)
        return false;
    const int frames = framesToRead (checked, maxSeconds);
    if (frames < shortestFrames)
        return false;
    seconds = frames / checked.reader->sampleRate;
    return true;
}

bool summariseTake (const juce::File& file, double maxSeconds, Overview& overview, double& seconds)
{
    juce::String reason;
    const auto checked = openCheckedReader (file, reason);
    if (checked.reader == nullptr)
        return false;
    auto& reader = *checked.reader;
    const juce::int64 length = framesToRead (checked, maxSeconds);
    if (length < shortestFrames)
        return false;

    // The same bins as makeOverview, each read in blocks; a mono file's one channel stands for both.
    const int channels = juce::jlimit (1, 2, (int) reader.numChannels);
    juce::AudioBuffer<float> block (channels, blockFrames);
    Overview result ((size_t) overviewSize, { 0.0f, 0.0f });
    float peak = 0.0f;
    for (int i = 0; i < overviewSize; ++i)
    {
        const auto start = length * i / overviewSize;
        const auto end = std::min (length, std::max (length * (i + 1) / overviewSize, start + 1));
        auto& [lowest, highest] = result[(size_t) i];
        for (auto from = start; from < end; from += blockFrames)
        {
            const int count = (int) std::min<juce::int64> (blockFrames, end - from);
            block.clear();
            reader.read (&block, 0, count, from, true, true);
            for (int c = 0; c < channels; ++c)
            {
                auto* data = block.getWritePointer (c);
                if (reader.usesFloatingPointData)
                    for (int k = 0; k < count; ++k)
                        if (! std::isfinite (data[k]))
                            data[k] = 0.0f;
                const auto range = juce::FloatVectorOperations::findMinAndMax (data, count);
                lowest = std::min (lowest, range.getStart());
                highest = std::max (highest, range.getEnd());
                peak = std::max ({ peak, std::abs (range.getStart()), std::abs (range.getEnd()) });
            }
        }
    }
    if (peak < silenceThreshold)
        return false;

    overview = std::move (result);
    seconds = (double) length / reader.sampleRate;
    return true;
}

juce::String overviewToText (const Overview& overview)
{
    juce::MemoryBlock bytes;
    for (const auto& [lowest, highest] : overview)
        for (const float v : { lowest, highest })
        {
            juce::uint32 bits = 0;
            std::memcpy (&bits, &v, sizeof (bits));
            const unsigned char le[4] = { (unsigned char) bits, (unsigned char) (bits >> 8), (unsigned char) (bits >> 16),
                                          (unsigned char) (bits >> 24) };
            bytes.append (le, sizeof (le));
        }
    return bytes.toBase64Encoding();
}

bool overviewFromText (const juce::String& text, Overview& overview)
{
    juce::MemoryBlock bytes;
    if (text.length() > 4 * overviewSize * 8 || ! bytes.fromBase64Encoding (text)
        || bytes.getSize() != (size_t) overviewSize * 2 * sizeof (float))
        return false;

    Overview result ((size_t) overviewSize);
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    for (int i = 0; i < overviewSize * 2; ++i)
    {
        const auto bits = juce::ByteOrder::littleEndianInt (data + 4 * i);
        float v = 0.0f;
        std::memcpy (&v, &bits, sizeof (v));
        if (! std::isfinite (v))
            return false;
        (i % 2 == 0 ? result[(size_t) (i / 2)].first : result[(size_t) (i / 2)].second) = v;
    }
    overview = std::move (result);
    return true;
}
} // namespace tessilo
