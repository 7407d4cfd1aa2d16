#pragma once
// What every header check of the front door shares: byte order, the limits in words, and the result.
#include "pool/AudioFileCheck.h"
#include <cstring>
#include <memory>

namespace tessilo::header_checks
{
using juce::int64;
using juce::uint32;
using juce::uint64;

// Numbers in header bytes, read or appended, little- or big-endian; tagIs compares a four-letter tag.
inline uint32 le32 (const unsigned char* p) { return (uint32) p[0] | ((uint32) p[1] << 8) | ((uint32) p[2] << 16) | ((uint32) p[3] << 24); }
inline uint32 be32 (const unsigned char* p) { return (uint32) p[3] | ((uint32) p[2] << 8) | ((uint32) p[1] << 16) | ((uint32) p[0] << 24); }
inline int le16 (const unsigned char* p) { return p[0] | (p[1] << 8); }
inline int be16 (const unsigned char* p) { return p[1] | (p[0] << 8); }
inline uint64 le64 (const unsigned char* p) { return (uint64) le32 (p) | ((uint64) le32 (p + 4) << 32); }
inline bool tagIs (const unsigned char* p, const char* tag) { return std::memcmp (p, tag, 4) == 0; }

inline void appendBytes (juce::MemoryBlock& block, const void* data, size_t size) { block.append (data, size); }
inline void appendTag (juce::MemoryBlock& block, const char* tag) { block.append (tag, 4); }
inline void appendLe32 (juce::MemoryBlock& block, uint32 v)
{
    const unsigned char b[4] = { (unsigned char) v, (unsigned char) (v >> 8), (unsigned char) (v >> 16), (unsigned char) (v >> 24) };
    block.append (b, 4);
}
inline void appendLe64 (juce::MemoryBlock& block, uint64 v)
{
    appendLe32 (block, (uint32) v);
    appendLe32 (block, (uint32) (v >> 32));
}
inline void appendBe32 (juce::MemoryBlock& block, uint32 v)
{
    const unsigned char b[4] = { (unsigned char) (v >> 24), (unsigned char) (v >> 16), (unsigned char) (v >> 8), (unsigned char) v };
    block.append (b, 4);
}

/** Empty when the rate lies within the limits, else why not in words. */
inline juce::String rateProblem (double rate)
{
    if (rate >= AudioFileLimits::lowestRate && rate <= AudioFileLimits::highestRate)
        return {};
    return "its sample rate of " + juce::String ((int64) rate) + " Hz is outside 1 kHz to 768 kHz";
}

/** Empty when the channel count lies within the limits, else why not in words. */
inline juce::String channelProblem (int64 channels)
{
    if (channels < 1)
        return "it declares no channels";
    if (channels > AudioFileLimits::maxChannels)
        return "it has " + juce::String (channels) + " channels (at most 64 are supported)";
    return {};
}

/** Why a bit depth is refused, in words. */
inline juce::String bitsProblem (int bits)
{
    return juce::String (bits) + "-bit samples are not supported";
}

/** What a header check hands on: the view a decoder reads, or why there is none. */
struct Prepared
{
    std::unique_ptr<juce::InputStream> view;
    juce::String reason;
};

/** A refusal for this reason. */
inline Prepared refuse (const juce::String& why)
{
    Prepared p;
    p.reason = why;
    return p;
}
} // namespace tessilo::header_checks
