/*
 * Decides whether an audio file may be decoded, and bounds how many frames it can yield.
 * openCheckedReader compares the container its extension names with the one sniff finds in its
 * bytes, has the matching prepare or view function check the header, and then creates the JUCE
 * reader on the resulting view. The reader's own channel count and rate are checked again before
 * it is handed out. framesToRead turns the frame bound into a length to allocate, and readInBlocks
 * fills a buffer of the caller's size.
 */
#include "pool/AudioFileCheck.h"
#include "pool/ChunkViews.h"
#include "pool/HeaderChecks.h"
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
using namespace header_checks;

// How many frames one byte of a compressed file may decode to. Real encoders reach about 260 (FLAC,
// even in 16384-frame blocks) and 420 (Vorbis) on pure digital silence, and MP3 at most 576 frames in
// 72 bytes; the bounds leave room above those, so no real file is cut, while a tiny file with a lying
// header stays small.
constexpr int64 flacFramesPerByte = 1024;
constexpr int64 vorbisFramesPerByte = 1024;
// 576 frames in 72 bytes is 8 frames per byte, so 64 leaves eightfold room.
constexpr int64 mp3FramesPerByte = 64;

// How far after an ID3 tag the first MP3 frame may start.
constexpr int64 mp3SyncSearchBytes = 65536;

//==============================================================================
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
        // The format is mapped back by its JUCE name; if the name matches none of the five, the
        // search goes on with the next known format.
        for (auto c : { Container::wav, Container::aiff, Container::flac, Container::ogg, Container::mp3 })
            if (format->getFormatName() == juceFormatName (c))
                return c;
    }
    return Container::unknown;
}

// Null when no known format has that name; openCheckedReader then refuses the file.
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
    // The tag size is stored as four 7-bit bytes, so a set top bit means this is not a valid tag
    // and it counts as none.
    if ((h[6] | h[7] | h[8] | h[9]) & 0x80)
        return 0;
    // Size bytes 00 00 02 01 give 2 * 128 + 1 = 257, so the audio starts at 267 once the ten
    // header bytes are added. Flag 0x10 announces a footer of ten more bytes.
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
    // These are the reserved or invalid field values. FF FB 90 00 passes with version 3, layer 1,
    // bitrate 9 and rate 0.
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

// Goes from the most distinctive signatures to the weakest: an MPEG header has few fixed bits, so
// it is tried last.
Container sniff (RegularFile& file)
{
    unsigned char h[12] = {};
    // got is checked before each comparison, so a file shorter than a signature cannot match it.
    const int got = file.readAt (0, h, 12);
    if (got >= 12 && (tagIs (h, "RIFF") || tagIs (h, "RF64")) && tagIs (h + 8, "WAVE"))
        return Container::wav;
    if (got >= 12 && tagIs (h, "FORM") && (tagIs (h + 8, "AIFF") || tagIs (h + 8, "AIFC")))
        return Container::aiff;
    if (got >= 4 && tagIs (h, "fLaC"))
        return Container::flac;
    if (got >= 4 && tagIs (h, "OggS"))
        return Container::ogg;

    // Both FLAC and MP3 files can carry a leading ID3 tag, so what follows the tag decides between
    // them.
    if (const auto tagEnd = afterId3 (file); tagEnd > 0)
    {
        unsigned char after[4] = {};
        if (file.readExactly (tagEnd, after, 4) && tagIs (after, "fLaC"))
            return Container::flac;
        // An MP3 tag may be followed by padding before the first frame.
        std::vector<unsigned char> window ((size_t) std::min<int64> (mp3SyncSearchBytes, std::max<int64> (0, file.size() - tagEnd)));
        // The window ends at the file's end or after 65536 bytes, whichever is first. If the tag
        // claims to reach past the end, the window is empty and the result is unknown.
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

Prepared prepareFlac (const std::shared_ptr<RegularFile>& file)
{
    const auto start = afterId3 (*file);
    // 4 bytes of marker, 4 of block header and 34 of stream information.
    unsigned char h[42];
    if (! file->readExactly (start, h, 8) || ! tagIs (h, "fLaC"))
        return refuse ("its header is cut off");
    // The top bit only marks the last metadata block, so it is masked off the type.
    const int blockType = h[4] & 0x7f;
    const int blockLength = (h[5] << 16) | (h[6] << 8) | h[7];
    if (blockType != 0 || blockLength != 34)
        return refuse ("its stream information block is missing or damaged");
    if (! file->readExactly (start + 8, h + 8, 34))
        return refuse ("its stream information block is cut off");

    // Rate, channels and bits are packed across byte borders as 20, 3 and 5 bits, the last two
    // stored less one. Bytes 0A C4 42 F0 from info[10] give 40960 + 3136 + 4 = 44100 Hz, 2
    // channels and 16 bits.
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
    // Passes offset 0 and the full size rather than start, so a leading tag stays part of the
    // view.
    p.view = std::make_unique<FileView> (file, juce::MemoryBlock(), 0, file->size());
    return p;
}

Prepared prepareOgg (const std::shared_ptr<RegularFile>& file)
{
    unsigned char page[27];
    if (! file->readExactly (0, page, 27) || page[4] != 0)
        return refuse ("its first page is damaged");
    // The page header is followed by a table of this many bytes, and then by the first packet:
    // with one segment the packet starts at offset 28.
    const int segments = page[26];
    unsigned char packet[30];
    // Seven bytes are enough to recognise the codec. Reading them first lets a short packet of
    // another codec be refused as not Vorbis rather than as cut off.
    if (! file->readExactly (27 + segments, packet, 7))
        return refuse ("its first page is cut off");
    if (packet[0] != 1 || std::memcmp (packet + 1, "vorbis", 6) != 0)
        return refuse ("it is an Ogg file but not Ogg Vorbis");
    if (! file->readExactly (27 + segments + 7, packet + 7, 23))
        return refuse ("its first page is cut off");

    // The packet holds 7 bytes of signature and 4 of version before the channel count, then the
    // rate in little-endian order.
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

// Refuses nothing itself: sniff has already found a frame header, and openCheckedReader checks the
// rate and channels the decoder reports.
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
    // A negative declared length counts as zero.
    const auto declared = std::max<int64> (0, reader.lengthInSamples);
    switch (container)
    {
        case Container::wav:
        case Container::aiff:
        {
            // For 16-bit stereo a frame takes 4 bytes, so a 4000-byte file is held to 1000 frames
            // even if its header declares millions. Header bytes are counted too, which makes this
            // an upper bound rather than an exact length.
            const auto bytesPerFrame = (int64) reader.numChannels * (int64) (reader.bitsPerSample / 8);
            return bytesPerFrame > 0 ? std::min (declared, fileSize / bytesPerFrame) : 0;
        }
        // A 1000-byte FLAC file is held to 1,024,000 frames.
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
    // A mismatch is refused even though both types are supported, for example a WAV file renamed
    // to .mp3.
    if (found != expected)
    {
        reason = juce::String ("its content is ") + containerName (found) + ", not " + containerName (expected);
        return checked;
    }

    Prepared prepared;
    switch (found)
    {
        case Container::wav:  prepared = wavView (source); break;
        case Container::aiff: prepared = aiffView (source); break;
        case Container::flac: prepared = prepareFlac (source); break;
        case Container::ogg:  prepared = prepareOgg (source); break;
        case Container::mp3:  prepared = prepareMp3 (source); break;
        case Container::unknown: break;
    }
    // A null view is how the prepare step signals refusal, with its words in prepared.reason.
    if (prepared.view == nullptr)
    {
        reason = prepared.reason;
        return checked;
    }

    auto* format = formatFor (found);
    // release hands the view to createReaderFor, and true makes it delete the stream if no reader
    // can be made. Without a format the view is not released and prepared still frees it.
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

    // Measured before the move, which empties reader. checked.reader is set only here, after the
    // last check, so every earlier return carries a null reader.
    checked.framesHeld = framesTheFileCanHold (found, *reader, source->size());
    checked.reader = std::move (reader);
    return checked;
}

int framesToRead (const CheckedReader& checked, double maxSeconds)
{
    // The reader must not be null here. 2.5 seconds at 44100 Hz gives 110250 frames; a finite
    // negative time gives 0, NaN gives 0, and positive infinity leaves the held frames uncut.
    const double limit = std::trunc (maxSeconds * checked.reader->sampleRate);
    double frames = (double) std::max<juce::int64> (0, checked.framesHeld);
    if (std::isfinite (limit))
        frames = std::min (frames, std::max (0.0, limit));
    else if (std::isnan (limit))
        frames = 0.0;
    // Capped while still a double, because converting a value beyond int's range would be
    // undefined.
    return (int) std::min (frames, (double) std::numeric_limits<int>::max());
}

// The buffer's length sets how much is read. Blocks after a failed one are not written, so the
// caller must clear the buffer beforehand if they are to be silent.
void readInBlocks (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& audio, juce::int64 startFrame)
{
    constexpr int blockFrames = 1 << 16;
    for (int start = 0; start < audio.getNumSamples(); start += blockFrames)
    {
        // The last block is cut to what remains: 100000 frames are read as 65536 and then 34464.
        const int count = std::min (blockFrames, audio.getNumSamples() - start);
        if (! reader.read (&audio, start, count, startFrame + start, true, true))
            break;
    }
}

} // namespace tessilo
