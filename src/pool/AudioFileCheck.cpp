#include "pool/AudioFileCheck.h"
#include "pool/RegularFile.h"
#include "pool/Sample.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <vector>


namespace tessilo
{
namespace
{
using juce::int64;
using juce::uint32;
using juce::uint64;

// How many frames one byte of a compressed file may decode to. Real encoders reach about 260 (FLAC,
// even in 16384-frame blocks) and 420 (Vorbis) on pure digital silence, and MP3 at most 576 frames in
// 72 bytes; the bounds leave room above those, so no real file is cut, while a tiny file with a lying
// header stays small.
constexpr int64 flacFramesPerByte = 1024;
constexpr int64 vorbisFramesPerByte = 1024;
constexpr int64 mp3FramesPerByte = 64;

// A real file has a few dozen chunks; walking more than this only costs time.
constexpr int maxChunks = 4096;
// The largest format chunk (WAV) or COMM chunk (AIFF, with its compression name) that is copied.
constexpr uint32 maxFormatChunkBytes = 1024;
// How far after an ID3 tag the first MP3 frame may start.
constexpr int64 mp3SyncSearchBytes = 65536;

//==============================================================================
uint32 le32 (const unsigned char* p) { return (uint32) p[0] | ((uint32) p[1] << 8) | ((uint32) p[2] << 16) | ((uint32) p[3] << 24); }
uint32 be32 (const unsigned char* p) { return (uint32) p[3] | ((uint32) p[2] << 8) | ((uint32) p[1] << 16) | ((uint32) p[0] << 24); }
int le16 (const unsigned char* p) { return p[0] | (p[1] << 8); }
int be16 (const unsigned char* p) { return p[1] | (p[0] << 8); }
uint64 le64 (const unsigned char* p) { return (uint64) le32 (p) | ((uint64) le32 (p + 4) << 32); }
bool tagIs (const unsigned char* p, const char* tag) { return std::memcmp (p, tag, 4) == 0; }

void appendBytes (juce::MemoryBlock& block, const void* data, size_t size) { block.append (data, size); }
void appendTag (juce::MemoryBlock& block, const char* tag) { block.append (tag, 4); }
void appendLe32 (juce::MemoryBlock& block, uint32 v)
{
    const unsigned char b[4] = { (unsigned char) v, (unsigned char) (v >> 8), (unsigned char) (v >> 16), (unsigned char) (v >> 24) };
    block.append (b, 4);
}
void appendLe64 (juce::MemoryBlock& block, uint64 v)
{
    appendLe32 (block, (uint32) v);
    appendLe32 (block, (uint32) (v >> 32));
}
void appendBe32 (juce::MemoryBlock& block, uint32 v)
{
    const unsigned char b[4] = { (unsigned char) (v >> 24), (unsigned char) (v >> 16), (unsigned char) (v >> 8), (unsigned char) v };
    block.append (b, 4);
}

enum class Container { unknown, wav, aiff, flac, ogg, mp3 };

const char* containerName (Container c)
{
    switch (c)
    {
        case Container::wav:  return "WAV";
        case Container::aiff: return "AIFF";
        case Container::flac: return "FLAC";
        case Container::ogg:  return "Ogg Vorbis";
        case Container::mp3:  return "MP3";
        case Container::unknown: break;
    }
    return "unknown";
}

/** The JUCE format name of the reader for each container. */
const char* juceFormatName (Container c)
{
    switch (c)
    {
        case Container::wav:  return "WAV file";
        case Container::aiff: return "AIFF file";
        case Container::flac: return "FLAC file";
        case Container::ogg:  return "Ogg-Vorbis file";
        case Container::mp3:  return "MP3 file";
        case Container::unknown: break;
    }
    return "";
}

/** The container that the file's extension names, as the format manager decides it. */
Container containerForExtension (const juce::File& file)
{
    auto& manager = formatManager();
    for (int i = 0; i < manager.getNumKnownFormats(); ++i)
    {
        auto* format = manager.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;
        for (auto c : { Container::wav, Container::aiff, Container::flac, Container::ogg, Container::mp3 })
            if (format->getFormatName() == juceFormatName (c))
                return c;
    }
    return Container::unknown;
}

juce::AudioFormat* formatFor (Container c)
{
    auto& manager = formatManager();
    for (int i = 0; i < manager.getNumKnownFormats(); ++i)
        if (manager.getKnownFormat (i)->getFormatName() == juceFormatName (c))
            return manager.getKnownFormat (i);
    return nullptr;
}

/** Where the audio starts after an ID3v2 tag at offset 0 (0 when there is none). */
int64 afterId3 (RegularFile& file)
{
    unsigned char h[10];
    if (! file.readExactly (0, h, 10) || std::memcmp (h, "ID3", 3) != 0)
        return 0;
    if ((h[6] | h[7] | h[8] | h[9]) & 0x80)
        return 0;
    const int64 size = ((int64) h[6] << 21) | ((int64) h[7] << 14) | ((int64) h[8] << 7) | (int64) h[9];
    return 10 + size + ((h[5] & 0x10) != 0 ? 10 : 0);
}

/** True for four bytes that form a valid MPEG audio frame header. */
bool isMpegFrameHeader (const unsigned char* h)
{
    if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0)
        return false;
    const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;
    const int bitrate = h[2] >> 4, rate = (h[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

Container sniff (RegularFile& file)
{
    unsigned char h[12] = {};
    const int got = file.readAt (0, h, 12);
    if (got >= 12 && (tagIs (h, "RIFF") || tagIs (h, "RF64")) && tagIs (h + 8, "WAVE"))
        return Container::wav;
    if (got >= 12 && tagIs (h, "FORM") && (tagIs (h + 8, "AIFF") || tagIs (h + 8, "AIFC")))
        return Container::aiff;
    if (got >= 4 && tagIs (h, "fLaC"))
        return Container::flac;
    if (got >= 4 && tagIs (h, "OggS"))
        return Container::ogg;

    if (const auto tagEnd = afterId3 (file); tagEnd > 0)
    {
        unsigned char after[4] = {};
        if (file.readExactly (tagEnd, after, 4) && tagIs (after, "fLaC"))
            return Container::flac;
        // An MP3 tag may be followed by padding before the first frame.
        std::vector<unsigned char> window ((size_t) std::min<int64> (mp3SyncSearchBytes, std::max<int64> (0, file.size() - tagEnd)));
        const int n = file.readAt (tagEnd, window.data(), (int) window.size());
        for (int i = 0; i + 4 <= n; ++i)
            if (isMpegFrameHeader (window.data() + i))
                return Container::mp3;
        return Container::unknown;
    }
    if (got >= 4 && isMpegFrameHeader (h))
        return Container::mp3;
    return Container::unknown;
}

juce::String rateProblem (double rate)
{
    if (rate >= AudioFileLimits::lowestRate && rate <= AudioFileLimits::highestRate)
        return {};
    return "its sample rate of " + juce::String ((int64) rate) + " Hz is outside 1 kHz to 768 kHz";
}

juce::String channelProblem (int64 channels)
{
    if (channels < 1)
        return "it declares no channels";
    if (channels > AudioFileLimits::maxChannels)
        return "it has " + juce::String (channels) + " channels (at most 64 are supported)";
    return {};
}

juce::String bitsProblem (int bits)
{
    return juce::String (bits) + "-bit samples are not supported";
}

//==============================================================================
// What a parser hands on: the view a decoder reads and the bound on the frames it can hold.
struct Prepared
{
    std::unique_ptr<juce::InputStream> view;
    juce::String reason;
};

Prepared refuse (const juce::String& why)
{
    Prepared p;
    p.reason = why;
    return p;
}

/** WAV and RF64: the same chunk walk JUCE's reader makes, keeping only fmt and data. */
Prepared prepareWav (const std::shared_ptr<RegularFile>& file)
{
    const auto fileSize = file->size();
    unsigned char h[12];
    if (! file->readExactly (0, h, 12))
        return refuse ("its header is cut off");
    const bool rf64 = tagIs (h, "RF64");

    uint64 end = (uint64) le32 (h + 4) + 8;
    uint64 rf64Data = 0, rf64Riff = 0;
    int64 pos = 12;
    if (rf64)
    {
        unsigned char ds[36];
        if (! file->readExactly (12, ds, 36) || ! tagIs (ds, "ds64") || le32 (ds + 4) < 28)
            return refuse ("its RF64 size chunk is missing or damaged");
        const auto length = le32 (ds + 4);
        rf64Riff = le64 (ds + 8);
        rf64Data = le64 (ds + 16);
        end = rf64Riff + 8;
        pos = 20 + (int64) length + (length & 1);
    }

    int64 fmtAt = -1, dataAt = -1;
    uint32 fmtLength = 0;
    uint64 dataDeclared = 0;
    bool fmtBeforeData = false;
    static const char* const metadataChunks[] = { "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid", "Trkn" };

    for (int chunks = 0; chunks < maxChunks && (uint64) pos < end && pos + 8 <= fileSize; ++chunks)
    {
        unsigned char c[8];
        if (! file->readExactly (pos, c, 8))
            break;
        const auto length = le32 (c + 4);
        int64 chunkEnd = pos + 8 + (int64) length + (length & 1);

        if (tagIs (c, "fmt "))
        {
            fmtAt = pos + 8;
            fmtLength = length;
        }
        else if (tagIs (c, "data"))
        {
            dataAt = pos + 8;
            dataDeclared = rf64 ? rf64Data : length;
            fmtBeforeData = fmtAt >= 0;
            if (rf64 && rf64Data > 0)
                chunkEnd = pos + 8 + (int64) std::min<uint64> (rf64Data, (uint64) fileSize) + (int64) (rf64Data & 1);
        }
        else if (length == 0 && std::none_of (std::begin (metadataChunks), std::end (metadataChunks),
                                              [&c] (const char* t) { return tagIs (c, t); }))
        {
            break; // where JUCE's reader stops too
        }
        pos = chunkEnd;
    }

    if (fmtAt < 0)
        return refuse ("it has no format chunk");
    if (dataAt < 0)
        return refuse ("it holds no audio data");
    if (! fmtBeforeData)
        return refuse ("its audio data comes before its format chunk");
    if (fmtLength < 16 || fmtLength > maxFormatChunkBytes)
        return refuse ("its format chunk is damaged");

    juce::MemoryBlock fmt ((size_t) fmtLength);
    if (! file->readExactly (fmtAt, fmt.getData(), (int) fmtLength))
        return refuse ("its format chunk is cut off");
    const auto* f = static_cast<const unsigned char*> (fmt.getData());
    const int tag = le16 (f), channels = le16 (f + 2), bits = le16 (f + 14);
    const auto rate = (double) le32 (f + 4);

    bool isFloat = tag == 3;
    if (tag == 0xfffe)
    {
        if (fmtLength < 40)
            return refuse ("its format chunk is damaged");
        const auto subFormat = le32 (f + 24);
        if (subFormat != 1 && subFormat != 3)
            return refuse ("its audio encoding is not supported");
        isFloat = subFormat == 3;
    }
    else if (tag != 1 && tag != 3)
    {
        return refuse ("its audio encoding (format " + juce::String (tag) + ") is not supported");
    }

    if (auto problem = channelProblem (channels); problem.isNotEmpty())
        return refuse (problem);
    if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return refuse (bitsProblem (bits));
    if (auto problem = rateProblem (rate); problem.isNotEmpty())
        return refuse (problem);

    // The reader sees the same fmt bytes and the same declared data length, at the same positions
    // relative to the audio, so it decodes exactly what it would from the whole file.
    juce::MemoryBlock header;
    const size_t fmtPadded = fmtLength + (fmtLength & 1);
    if (rf64)
    {
        appendTag (header, "RF64");
        appendLe32 (header, 0xffffffff);
        appendTag (header, "WAVE");
        appendTag (header, "ds64");
        appendLe32 (header, 28);
        appendLe64 (header, std::max<uint64> (rf64Riff, 4 + 36 + 8 + fmtPadded + 8 + dataDeclared));
        appendLe64 (header, dataDeclared);
        appendLe64 (header, 0);
        appendLe32 (header, 0);
    }
    else
    {
        appendTag (header, "RIFF");
        appendLe32 (header, (uint32) std::min<uint64> (0xffffffffu, 4 + 8 + fmtPadded + 8 + dataDeclared));
        appendTag (header, "WAVE");
    }
    appendTag (header, "fmt ");
    appendLe32 (header, fmtLength);
    appendBytes (header, fmt.getData(), fmt.getSize());
    if ((fmtLength & 1) != 0)
        appendBytes (header, "", 1);
    appendTag (header, "data");
    appendLe32 (header, rf64 ? 0xffffffffu : (uint32) dataDeclared);

    const auto window = (int64) std::min<uint64> (dataDeclared, (uint64) std::max<int64> (0, fileSize - dataAt));
    Prepared p;
    p.view = std::make_unique<FileView> (file, std::move (header), dataAt, window);
    return p;
}

/** AIFF and AIFC: the same chunk walk JUCE's reader makes, keeping only COMM and SSND. */
Prepared prepareAiff (const std::shared_ptr<RegularFile>& file)
{
    const auto fileSize = file->size();
    unsigned char h[12];
    if (! file->readExactly (0, h, 12))
        return refuse ("its header is cut off");
    const auto formLength = (juce::int32) be32 (h + 4);
    const int64 end = 8 + (int64) formLength;

    bool hasVersion = false, hasData = false, hasType = false;
    int64 commAt = -1, ssndAt = -1;
    uint32 commLength = 0, ssndLength = 0;
    bool commBeforeSsnd = false;
    static const char* const metadataChunks[] = { "MARK", "COMT", "INST", "basc", "cate" };

    int64 pos = 12;
    for (int chunks = 0; chunks < maxChunks && pos < end && pos + 8 <= fileSize; ++chunks)
    {
        unsigned char c[12] = {};
        if (! file->readExactly (pos, c, 8))
            break;
        const auto length = be32 (c + 4);
        const int64 chunkEnd = pos + 8 + (int64) length;

        if (tagIs (c, "FVER"))
        {
            hasVersion = true;
            if (! file->readExactly (pos + 8, c + 8, 4))
                break;
            const auto version = be32 (c + 8);
            if (version != 0 && version != 0xa2805140)
                break;
        }
        else if (tagIs (c, "COMM"))
        {
            hasType = true;
            commAt = pos + 8;
            commLength = length;
        }
        else if (tagIs (c, "SSND"))
        {
            hasData = true;
            ssndAt = pos + 8;
            ssndLength = length;
            commBeforeSsnd = commAt >= 0;
        }
        else if (std::none_of (std::begin (metadataChunks), std::end (metadataChunks), [&c] (const char* t) { return tagIs (c, t); })
                 && ((hasVersion && hasData && hasType) || pos + 8 >= fileSize))
        {
            break; // where JUCE's reader stops too
        }
        pos = chunkEnd + (chunkEnd & 1);
    }

    if (commAt < 0)
        return refuse ("it has no COMM chunk");
    if (ssndAt < 0)
        return refuse ("it holds no audio data");
    if (! commBeforeSsnd)
        return refuse ("its audio data comes before its COMM chunk");
    if (commLength < 18 || commLength > maxFormatChunkBytes)
        return refuse ("its COMM chunk is damaged");

    juce::MemoryBlock comm ((size_t) commLength);
    if (! file->readExactly (commAt, comm.getData(), (int) commLength))
        return refuse ("its COMM chunk is cut off");
    const auto* m = static_cast<const unsigned char*> (comm.getData());
    const int channels = be16 (m), bits = be16 (m + 6);
    const unsigned char* rateBytes = m + 8;

    // JUCE's reading of the 80-bit rate: integers up to 2^29, anything else is refused.
    if ((rateBytes[0] & 0x80) != 0 || rateBytes[0] != 0x40 || rateBytes[1] > 0x1c)
        return refuse ("its sample rate is damaged");
    const double rate = (double) (be32 (rateBytes + 2) >> (16414 - be16 (rateBytes)));

    bool isFloat = false;
    if (commLength > 18)
    {
        const auto* type = m + 18;
        isFloat = tagIs (type, "fl32") || tagIs (type, "FL32");
        if (! isFloat && ! tagIs (type, "NONE") && ! tagIs (type, "twos") && ! tagIs (type, "sowt"))
            return refuse ("its compression type is not supported");
    }

    if (auto problem = channelProblem (channels); problem.isNotEmpty())
        return refuse (problem);
    if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return refuse (bitsProblem (bits));
    if (auto problem = rateProblem (rate); problem.isNotEmpty())
        return refuse (problem);

    unsigned char offsetBytes[4];
    if (! file->readExactly (ssndAt, offsetBytes, 4))
        return refuse ("its audio data is cut off");
    const auto offset = (juce::int32) be32 (offsetBytes);
    const int64 dataAt = ssndAt + 8 + (int64) offset;
    if (offset < 0 || dataAt > fileSize)
        return refuse ("its audio data offset is damaged");

    // The window ends where the SSND chunk says its audio ends: the reader's walk goes on after
    // SSND, and in the whole file it would find the chunks that follow there.
    const auto window = std::min<int64> (fileSize - dataAt, std::max<int64> (0, (int64) ssndLength - 8 - offset));
    juce::MemoryBlock header;
    appendTag (header, "FORM");
    appendBe32 (header, (uint32) std::min<int64> (0x7fffffff, 4 + 8 + commLength + (commLength & 1) + 16 + window));
    appendBytes (header, h + 8, 4);
    appendTag (header, "COMM");
    appendBe32 (header, commLength);
    appendBytes (header, comm.getData(), comm.getSize());
    if ((commLength & 1) != 0)
        appendBytes (header, "", 1);
    // The SSND length stays as declared: the reader caps the frame count with it.
    appendTag (header, "SSND");
    appendBe32 (header, ssndLength);
    appendBe32 (header, 0);
    appendBe32 (header, 0);

    Prepared p;
    p.view = std::make_unique<FileView> (file, std::move (header), dataAt, window);
    return p;
}

Prepared prepareFlac (const std::shared_ptr<RegularFile>& file)
{
    const auto start = afterId3 (*file);
    unsigned char h[42];
    if (! file->readExactly (start, h, 8) || ! tagIs (h, "fLaC"))
        return refuse ("its header is cut off");
    const int blockType = h[4] & 0x7f;
    const int blockLength = (h[5] << 16) | (h[6] << 8) | h[7];
    if (blockType != 0 || blockLength != 34)
        return refuse ("its stream information block is missing or damaged");
    if (! file->readExactly (start + 8, h + 8, 34))
        return refuse ("its stream information block is cut off");

    const auto* info = h + 8;
    const double rate = (double) (((uint32) info[10] << 12) | ((uint32) info[11] << 4) | ((uint32) info[12] >> 4));
    const int channels = ((info[12] >> 1) & 7) + 1;
    const int bits = (((info[12] & 1) << 4) | (info[13] >> 4)) + 1;
    if (auto problem = channelProblem (channels); problem.isNotEmpty())
        return refuse (problem);
    if (bits < 4 || bits > 32)
        return refuse (bitsProblem (bits));
    if (auto problem = rateProblem (rate); problem.isNotEmpty())
        return refuse (problem);

    Prepared p;
    p.view = std::make_unique<FileView> (file, juce::MemoryBlock(), 0, file->size());
    return p;
}

Prepared prepareOgg (const std::shared_ptr<RegularFile>& file)
{
    unsigned char page[27];
    if (! file->readExactly (0, page, 27) || page[4] != 0)
        return refuse ("its first page is damaged");
    const int segments = page[26];
    unsigned char packet[30];
    if (! file->readExactly (27 + segments, packet, 7))
        return refuse ("its first page is cut off");
    if (packet[0] != 1 || std::memcmp (packet + 1, "vorbis", 6) != 0)
        return refuse ("it is an Ogg file but not Ogg Vorbis");
    if (! file->readExactly (27 + segments + 7, packet + 7, 23))
        return refuse ("its first page is cut off");

    const int channels = packet[11];
    const double rate = (double) le32 (packet + 12);
    if (auto problem = channelProblem (channels); problem.isNotEmpty())
        return refuse (problem);
    if (auto problem = rateProblem (rate); problem.isNotEmpty())
        return refuse (problem);

    Prepared p;
    p.view = std::make_unique<FileView> (file, juce::MemoryBlock(), 0, file->size());
    return p;
}

Prepared prepareMp3 (const std::shared_ptr<RegularFile>& file)
{
    // Every MPEG frame header names a rate from 8 to 48 kHz and one or two channels.
    Prepared p;
    p.view = std::make_unique<FileView> (file, juce::MemoryBlock(), 0, file->size());
    return p;
}

/** The most frames the file's bytes can hold, whatever its header claims. */
int64 framesTheFileCanHold (Container container, const juce::AudioFormatReader& reader, int64 fileSize)
{
    const auto declared = std::max<int64> (0, reader.lengthInSamples);
    switch (container)
    {
        case Container::wav:
        case Container::aiff:
        {
            const auto bytesPerFrame = (int64) reader.numChannels * (int64) (reader.bitsPerSample / 8);
            return bytesPerFrame > 0 ? std::min (declared, fileSize / bytesPerFrame) : 0;
        }
        case Container::flac: return std::min (declared, fileSize * flacFramesPerByte);
        case Container::ogg:  return std::min (declared, fileSize * vorbisFramesPerByte);
        case Container::mp3:  return std::min (declared, fileSize * mp3FramesPerByte);
        case Container::unknown: break;
    }
    return 0;
}
} // namespace

CheckedReader openCheckedReader (const juce::File& file, juce::String& reason)
{
    CheckedReader checked;
    const auto source = RegularFile::open (file, reason);
    if (source == nullptr)
        return checked;

    const auto expected = containerForExtension (file);
    if (expected == Container::unknown)
    {
        reason = "its file type is not one of WAV, AIFF, FLAC, Ogg Vorbis or MP3";
        return checked;
    }
    const auto found = sniff (*source);
    if (found == Container::unknown)
    {
        reason = "its content is not WAV, AIFF, FLAC, Ogg Vorbis or MP3";
        return checked;
    }
    if (found != expected)
    {
        reason = juce::String ("its content is ") + containerName (found) + ", not " + containerName (expected);
        return checked;
    }

    Prepared prepared;
    switch (found)
    {
        case Container::wav:  prepared = prepareWav (source); break;
        case Container::aiff: prepared = prepareAiff (source); break;
        case Container::flac: prepared = prepareFlac (source); break;
        case Container::ogg:  prepared = prepareOgg (source); break;
        case Container::mp3:  prepared = prepareMp3 (source); break;
        case Container::unknown: break;
    }
    if (prepared.view == nullptr)
    {
        reason = prepared.reason;
        return checked;
    }

    auto* format = formatFor (found);
    std::unique_ptr<juce::AudioFormatReader> reader (format != nullptr ? format->createReaderFor (prepared.view.release(), true)
                                                                       : nullptr);
    if (reader == nullptr)
    {
        reason = "its header is damaged or its encoding is not supported";
        return checked;
    }

    // The decoder's own reading of the header, checked again: it is what the loader will use.
    if (auto problem = channelProblem ((int64) reader->numChannels); problem.isNotEmpty())
        reason = problem;
    else if (auto rate = rateProblem (reader->sampleRate); rate.isNotEmpty())
        reason = rate;
    if (reason.isNotEmpty())
        return checked;

    checked.framesHeld = framesTheFileCanHold (found, *reader, source->size());
    checked.reader = std::move (reader);
    return checked;
}

int framesToRead (const CheckedReader& checked, double maxSeconds)
{
    const double limit = std::trunc (maxSeconds * checked.reader->sampleRate);
    double frames = (double) std::max<juce::int64> (0, checked.framesHeld);
    if (std::isfinite (limit))
        frames = std::min (frames, std::max (0.0, limit));
    else if (std::isnan (limit))
        frames = 0.0;
    return (int) std::min (frames, (double) std::numeric_limits<int>::max());
}

void readInBlocks (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& audio, juce::int64 startFrame)
{
    constexpr int blockFrames = 1 << 16;
    for (int start = 0; start < audio.getNumSamples(); start += blockFrames)
    {
        const int count = std::min (blockFrames, audio.getNumSamples() - start);
        if (! reader.read (&audio, start, count, startFrame + start, true, true))
            break;
    }
}

} // namespace tessilo
