#include "render/RenderFiles.h"
#include "render/TakeChunks.h"
#include <charconv>
#include <cmath>
#include <mutex>
#include <set>

namespace tessilo
{
namespace
{
std::mutex overrideLock;
juce::File& folderOverride()
{
    static juce::File folder;
    return folder;
}

/** The rate in its shortest round-tripping decimal form: 48000 gives "48000", 44100.5 "44100.5". */
juce::String shortestDecimal (double value)
{
    char text[64];
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    return juce::String (text, (size_t) (end - text));
}

/** A hidden sibling that the finished WAV is written to before it is moved into place. */
juce::File partialFileFor (const juce::File& file)
{
    return file.getParentDirectory().getNonexistentChildFile ("." + file.getFileName(), ".partial", false);
}

/** True when the closed file holds a whole WAV of the expected shape (catches a failed final flush). */
bool isCompleteWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return false;
    const auto dataBytes = (juce::int64) audio.getNumSamples() * audio.getNumChannels() * 3;
    return reader->lengthInSamples == audio.getNumSamples()
        && (int) reader->numChannels == audio.getNumChannels()
        && file.getSize() >= dataBytes;
}

// Instances finishing together create the same folders at once; each lost race (a folder made by the
// other between the check and mkdir) is one level further on the next try.
bool createFolder (const juce::File& folder)
{
    for (int attempt = 0; attempt < 8; ++attempt)
        if (folder.createDirectory().wasOk() && folder.isDirectory())
            return true;
    return folder.isDirectory();
}
} // namespace

void setRendersFolderOverride (const juce::File& folder)
{
    const std::lock_guard<std::mutex> lock (overrideLock);
    folderOverride() = folder;
}

juce::File rendersFolder()
{
    {
        const std::lock_guard<std::mutex> lock (overrideLock);
        if (folderOverride() != juce::File())
            return folderOverride();
    }

    auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (documents == juce::File())
        documents = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return documents.getChildFile ("Vantorel");
}

juce::File makeRenderFile (const juce::String& label, double bpm)
{
    const auto day = rendersFolder().getChildFile (juce::Time::getCurrentTime().formatted ("%Y-%m-%d"));

    // std::nearbyint in the default rounding mode takes halves to even: 127.5 -> 128, 126.5 -> 126.
    const auto tempo = juce::String ((juce::int64) std::nearbyint (bpm));
    const auto base = juce::File::createLegalFileName (label + " - " + tempo + " bpm");

    // Several instances in one host may finish the same render at the same moment: a name handed
    // out here counts as taken even before its file exists, or one render would replace another's.
    static std::mutex handOutLock;
    static std::set<juce::String> handedOut;
    const std::lock_guard<std::mutex> lock (handOutLock);

    auto file = day.getChildFile (base + ".wav");
    for (int k = 2; file.exists() || handedOut.count (file.getFullPathName()) != 0; ++k)
        file = day.getChildFile (base + " " + juce::String (k) + ".wav");
    handedOut.insert (file.getFullPathName());
    return file;
}

juce::String writeRenderWav (const RenderResult& result, double sampleRate, const juce::File& file,
                             const juce::MemoryBlock& extraChunks)
{
    const auto folder = file.getParentDirectory();
    if (! createFolder (folder))
        return "Couldn't create " + folder.getFullPathName();

    // Everything goes to a hidden partial file first; only a complete WAV takes the render's name.
    const auto partial = partialFileFor (file);
    auto fail = [&partial] (const juce::String& message)
    {
        partial.deleteFile();
        return message;
    };

    auto stream = std::make_unique<juce::FileOutputStream> (partial, 16384);
    if (! stream->openedOk())
        return fail ("Couldn't write " + file.getFullPathName());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) result.audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
    {
        stream.reset();
        return fail ("Couldn't create a WAV at " + shortestDecimal (sampleRate) + " Hz");
    }
    stream.release(); // the writer owns it now

    const auto writeFailed = "Writing " + file.getFileName() + " failed";
    if (! writer->writeFromAudioSampleBuffer (result.audio, 0, result.audio.getNumSamples()))
    {
        writer.reset();
        return fail (writeFailed);
    }

    writer.reset(); // completes the header and closes the file
    if (! appendRiffChunks (partial, extraChunks) || ! isCompleteWav (partial, result.audio))
        return fail (writeFailed);

    file.deleteFile();
    if (! partial.moveFileTo (file))
        return fail (writeFailed);
    return {};
}
} // namespace tessilo
