#include "render/TakeChunks.h"
#include <cmath>
#include <cstring>
#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace tessilo
{
namespace
{
constexpr char recipeChunkId[] = "vrcp";
constexpr juce::int64 largestRecipeChunk = 1 << 20;

void writeChunk (juce::MemoryOutputStream& out, const char* id, const void* data, size_t size)
{
    out.write (id, 4);
    out.writeInt ((int) size); // little-endian, as RIFF wants
    out.write (data, size);
    if ((size & 1) != 0)
        out.writeByte (0); // chunks start on even offsets; the pad is not counted in the size
}

juce::MemoryBlock smplChunk (int frames, double sampleRate)
{
    juce::MemoryOutputStream out;
    out.writeInt (0);                                                          // manufacturer
    out.writeInt (0);                                                          // product
    out.writeInt ((int) std::lround (1.0e9 / sampleRate));                     // sample period, ns
    out.writeInt (60);                                                         // unity note: its own pitch on note 60
    out.writeInt (0);                                                          // pitch fraction
    out.writeInt (0);                                                          // SMPTE format
    out.writeInt (0);                                                          // SMPTE offset
    out.writeInt (1);                                                          // one loop
    out.writeInt (0);                                                          // no sampler data
    out.writeInt (0);                                                          // cue point ID
    out.writeInt (0);                                                          // forward loop
    out.writeInt (0);                                                          // first frame
    out.writeInt (std::max (0, frames - 1));                                   // last frame, inclusive
    out.writeInt (0);                                                          // fraction
    out.writeInt (0);                                                          // loop for ever
    return out.getMemoryBlock();
}

/** Only regular files are opened: a FIFO or a device named like a take would block or never end. */
bool isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

std::optional<Recipe> parseRecipeText (const juce::MemoryBlock& bytes)
{
    const auto* text = static_cast<const char*> (bytes.getData());
    auto length = (int) bytes.getSize();
    while (length > 0 && text[length - 1] == 0)
        --length;
    // As for saved states: malformed UTF-8 and a character reference cut off at the end would make
    // JUCE's parser read past the text, so the first is refused and the second meets a space.
    if (length <= 0 || ! juce::CharPointer_UTF8::isValidString (text, length))
        return std::nullopt;
    const auto xml = juce::parseXML (juce::String::fromUTF8 (text, length) + " ");
    return xml != nullptr ? recipeFromXml (*xml) : std::nullopt;
}
} // namespace

juce::MemoryBlock takeChunks (const Recipe& recipe, bool loopable, int frames, double sampleRate)
{
    juce::MemoryOutputStream out;
    const auto text = recipeToXml (recipe)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto utf8 = text.toRawUTF8();
    writeChunk (out, recipeChunkId, utf8, std::strlen (utf8));
    if (loopable && frames > 1)
    {
        const auto smpl = smplChunk (frames, sampleRate);
        writeChunk (out, "smpl", smpl.getData(), smpl.getSize());
    }
    return out.getMemoryBlock();
}

bool appendRiffChunks (const juce::File& wav, const juce::MemoryBlock& chunks)
{
    if (chunks.isEmpty())
        return true;

    char header[12] = {};
    {
        juce::FileInputStream in (wav);
        if (! in.openedOk() || in.read (header, 12) != 12 || std::memcmp (header, "RIFF", 4) != 0
            || std::memcmp (header + 8, "WAVE", 4) != 0)
            return false;
    }
    const auto size = wav.getSize();
    const auto padded = size + (size & 1);
    if (padded + (juce::int64) chunks.getSize() - 8 > (juce::int64) 0xffffffffu)
        return false;

    juce::FileOutputStream out (wav); // opens at the end, keeping what is there
    if (! out.openedOk())
        return false;
    if ((size & 1) != 0)
        out.writeByte (0);
    out.write (chunks.getData(), chunks.getSize());
    if (! out.setPosition (4))
        return false;
    out.writeInt ((int) (juce::uint32) (padded + (juce::int64) chunks.getSize() - 8));
    out.flush();
    return out.getStatus().wasOk();
}

std::optional<Recipe> readTakeRecipe (const juce::File& file)
{
    if (! isRegularFile (file))
        return std::nullopt;
    juce::FileInputStream in (file);
    char header[12] = {};
    if (! in.openedOk() || in.read (header, 12) != 12 || std::memcmp (header, "RIFF", 4) != 0
        || std::memcmp (header + 8, "WAVE", 4) != 0)
        return std::nullopt;

    const auto total = in.getTotalLength();
    for (int chunk = 0; chunk < 4096 && in.getPosition() + 8 <= total; ++chunk)
    {
        char id[4] = {};
        in.read (id, 4);
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto start = in.getPosition();
        if (std::memcmp (id, recipeChunkId, 4) == 0)
        {
            if (size > largestRecipeChunk || start + size > total)
                return std::nullopt;
            juce::MemoryBlock bytes;
            if (in.readIntoMemoryBlock (bytes, (ssize_t) size) != (size_t) size)
                return std::nullopt;
            return parseRecipeText (bytes);
        }
        if (! in.setPosition (start + size + (size & 1)))
            break;
    }
    return std::nullopt;
}
} // namespace tessilo
