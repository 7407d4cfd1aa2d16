#include "pool/ChunkViews.h"
#include <algorithm>
#include <iterator>

namespace tessilo
{
using namespace header_checks;

namespace
{
// A real file has a few dozen chunks; walking more than this only costs time.
constexpr int maxChunks = 4096;
// The largest format chunk (WAV) or COMM chunk (AIFF, with its compression name) that is copied.
constexpr uint32 maxFormatChunkBytes = 1024;
} // namespace

Prepared wavView (const std::shared_ptr<RegularFile>& file)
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

Prepared aiffView (const std::shared_ptr<RegularFile>& file)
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
} // namespace tessilo
