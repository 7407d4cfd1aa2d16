#pragma once
// Small hostile audio files and states, made byte by byte: each one a header that lies in one way.
#include <juce_core/juce_core.h>
#include <string>
#include <vector>

namespace hostile
{
using Bytes = std::vector<unsigned char>;

/** Appends raw text, or numbers in either byte order. */
void text (Bytes& b, const std::string& s);
void le16 (Bytes& b, int v);
void le32 (Bytes& b, juce::uint32 v);
void be16 (Bytes& b, int v);
void be32 (Bytes& b, juce::uint32 v);
void append (Bytes& b, const Bytes& more);

/** A RIFF chunk whose length field says claimed (the body's size when claimed is negative). */
Bytes chunkLe (const char* tag, const Bytes& body, juce::int64 claimed = -1);
/** An IFF (big-endian) chunk, likewise. */
Bytes chunkBe (const char* tag, const Bytes& body, juce::int64 claimed = -1);

/** A WAV fmt chunk body. */
Bytes wavFormat (int formatTag, int channels, juce::uint32 rate, int bits);
/** A RIFF/WAVE file of these chunks. */
Bytes wav (const std::vector<Bytes>& chunks);
/** An AIFF COMM chunk body (integer rate). */
Bytes aiffCommon (int channels, juce::uint32 frames, int bits, double rate);
/** A FORM/AIFF file of these chunks. */
Bytes aiff (const std::vector<Bytes>& chunks);
/** fLaC and a STREAMINFO block. */
Bytes flacHeader (juce::uint32 rate, int channels, int bits, juce::uint64 totalFrames);

/** A 440 Hz tone at half scale, 16-bit, little- or big-endian. */
Bytes tone16 (int frames, bool bigEndian = false);

/** Seeded noise bytes. */
Bytes noise (int size, juce::int64 seed);

/** A real Ogg Vorbis file of a short tone, made by JUCE's encoder. */
Bytes oggTone();
/** Replaces the sample rate in an Ogg Vorbis identification header, fixing the page's checksum. */
void patchOggRate (Bytes& ogg, juce::uint32 rate);
/** Replaces the last page's granule position, fixing its checksum. */
void patchOggLastGranule (Bytes& ogg, juce::uint64 granule);

/** A state blob as getStateInformation frames one, holding exactly this text. */
Bytes stateBlob (const std::string& xml);

/** Writes bytes to a file; true on success. */
bool write (const juce::File& file, const Bytes& bytes);
} // namespace hostile
