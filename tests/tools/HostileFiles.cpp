#include "HostileFiles.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>
#include <cstring>

namespace hostile
{
void text (Bytes& b, const std::string& s) { b.insert (b.end(), s.begin(), s.end()); }
void le16 (Bytes& b, int v) { b.push_back ((unsigned char) v); b.push_back ((unsigned char) (v >> 8)); }
void le32 (Bytes& b, juce::uint32 v) { for (int i = 0; i < 4; ++i) b.push_back ((unsigned char) (v >> (8 * i))); }
void be16 (Bytes& b, int v) { b.push_back ((unsigned char) (v >> 8)); b.push_back ((unsigned char) v); }
void be32 (Bytes& b, juce::uint32 v) { for (int i = 3; i >= 0; --i) b.push_back ((unsigned char) (v >> (8 * i))); }
void append (Bytes& b, const Bytes& more) { b.insert (b.end(), more.begin(), more.end()); }

Bytes chunkLe (const char* tag, const Bytes& body, juce::int64 claimed)
{
    Bytes b;
    text (b, tag);
    le32 (b, (juce::uint32) (claimed >= 0 ? claimed : (juce::int64) body.size()));
    append (b, body);
    if (body.size() % 2 != 0)
        b.push_back (0);
    return b;
}

Bytes chunkBe (const char* tag, const Bytes& body, juce::int64 claimed)
{
    Bytes b;
    text (b, tag);
    be32 (b, (juce::uint32) (claimed >= 0 ? claimed : (juce::int64) body.size()));
    append (b, body);
    if (body.size() % 2 != 0)
        b.push_back (0);
    return b;
}

Bytes wavFormat (int formatTag, int channels, juce::uint32 rate, int bits)
{
    Bytes b;
    le16 (b, formatTag);
    le16 (b, channels);
    le32 (b, rate);
    le32 (b, (juce::uint32) ((juce::uint64) rate * (juce::uint64) channels * (juce::uint64) bits / 8));
    le16 (b, channels * bits / 8);
    le16 (b, bits);
    return b;
}

Bytes wav (const std::vector<Bytes>& chunks)
{
    Bytes body;
    text (body, "WAVE");
    for (const auto& c : chunks)
        append (body, c);
    Bytes b;
    text (b, "RIFF");
    le32 (b, (juce::uint32) body.size());
    append (b, body);
    return b;
}

Bytes aiffCommon (int channels, juce::uint32 frames, int bits, double rate)
{
    Bytes b;
    be16 (b, channels);
    be32 (b, frames);
    be16 (b, bits);
    // 80-bit extended: exponent and a 64-bit mantissa with its top bit set.
    const int exponent = (int) std::floor (std::log2 (rate));
    const auto mantissa = (juce::uint64) (rate * std::pow (2.0, 63 - exponent));
    be16 (b, 16383 + exponent);
    be32 (b, (juce::uint32) (mantissa >> 32));
    be32 (b, (juce::uint32) mantissa);
    return b;
}

Bytes aiff (const std::vector<Bytes>& chunks)
{
    Bytes body;
    text (body, "AIFF");
    for (const auto& c : chunks)
        append (body, c);
    Bytes b;
    text (b, "FORM");
    be32 (b, (juce::uint32) body.size());
    append (b, body);
    return b;
}

Bytes flacHeader (juce::uint32 rate, int channels, int bits, juce::uint64 totalFrames)
{
    Bytes b;
    text (b, "fLaC");
    b.push_back (0x80); // last metadata block, STREAMINFO
    b.push_back (0);
    b.push_back (0);
    b.push_back (34);
    be16 (b, 4096);
    be16 (b, 4096);
    for (int i = 0; i < 6; ++i)
        b.push_back (0);
    // 20 bits rate, 3 bits channels - 1, 5 bits bits - 1, 36 bits total frames.
    const juce::uint64 packed = ((juce::uint64) rate << 44) | ((juce::uint64) (channels - 1) << 41)
                                | ((juce::uint64) (bits - 1) << 36) | (totalFrames & 0xfffffffffull);
    for (int i = 7; i >= 0; --i)
        b.push_back ((unsigned char) (packed >> (8 * i)));
    for (int i = 0; i < 16; ++i)
        b.push_back (0);
    return b;
}

Bytes tone16 (int frames, bool bigEndian)
{
    Bytes b;
    for (int i = 0; i < frames; ++i)
    {
        const auto v = (int) std::lround (16384.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 44100.0));
        bigEndian ? be16 (b, v) : le16 (b, v);
    }
    return b;
}

Bytes noise (int size, juce::int64 seed)
{
    juce::Random r (seed);
    Bytes b ((size_t) size);
    for (auto& x : b)
        x = (unsigned char) r.nextInt (256);
    return b;
}

Bytes oggTone()
{
    juce::MemoryBlock block;
    {
        juce::OggVorbisAudioFormat ogg;
        auto* stream = new juce::MemoryOutputStream (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (stream, 44100.0, 1, 16, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return {};
        }
        juce::AudioBuffer<float> audio (1, 4410);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 44100.0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    const auto* data = static_cast<const unsigned char*> (block.getData());
    return Bytes (data, data + block.getSize());
}

namespace
{
juce::uint32 oggCrc (const unsigned char* data, size_t size)
{
    juce::uint32 crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= (juce::uint32) data[i] << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

/** Start offsets of every page. */
std::vector<size_t> oggPages (const Bytes& ogg)
{
    std::vector<size_t> pages;
    size_t at = 0;
    while (at + 27 <= ogg.size() && std::memcmp (ogg.data() + at, "OggS", 4) == 0)
    {
        pages.push_back (at);
        const int segments = ogg[at + 26];
        size_t body = 0;
        for (int s = 0; s < segments && at + 27 + (size_t) s < ogg.size(); ++s)
            body += ogg[at + 27 + (size_t) s];
        at += 27 + (size_t) segments + body;
    }
    return pages;
}

void fixCrc (Bytes& ogg, size_t page)
{
    const int segments = ogg[page + 26];
    size_t length = 27 + (size_t) segments;
    for (int s = 0; s < segments; ++s)
        length += ogg[page + 27 + (size_t) s];
    for (int i = 0; i < 4; ++i)
        ogg[page + 22 + (size_t) i] = 0;
    const auto crc = oggCrc (ogg.data() + page, std::min (length, ogg.size() - page));
    for (int i = 0; i < 4; ++i)
        ogg[page + 22 + (size_t) i] = (unsigned char) (crc >> (8 * i));
}
} // namespace

void patchOggRate (Bytes& ogg, juce::uint32 rate)
{
    const auto pages = oggPages (ogg);
    if (pages.empty())
        return;
    const size_t packet = 27 + ogg[26];
    for (int i = 0; i < 4; ++i)
        ogg[packet + 12 + (size_t) i] = (unsigned char) (rate >> (8 * i));
    fixCrc (ogg, 0);
}

void patchOggLastGranule (Bytes& ogg, juce::uint64 granule)
{
    const auto pages = oggPages (ogg);
    if (pages.empty())
        return;
    const auto last = pages.back();
    for (int i = 0; i < 8; ++i)
        ogg[last + 6 + (size_t) i] = (unsigned char) (granule >> (8 * i));
    fixCrc (ogg, last);
}

Bytes stateBlob (const std::string& xml)
{
    Bytes b;
    le32 (b, 0x21324356);
    le32 (b, (juce::uint32) xml.size() + 1);
    text (b, xml);
    b.push_back (0);
    return b;
}

bool write (const juce::File& file, const Bytes& bytes)
{
    return file.replaceWithData (bytes.data(), bytes.size());
}
} // namespace hostile
