#include "render/RenderFiles.h"
#include "render/TakeChunks.h"
#include <charconv>
#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif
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

/** A hidden sibling that the finished WAV is written to before it is moved into place; its random
    part keeps two processes writing the same name from sharing one partial file. */
juce::File partialFileFor (const juce::File& file)
{
    const auto unique = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    return file.getParentDirectory().getNonexistentChildFile ("." + file.getFileName() + "." + unique, ".partial", false);
}

/** True when the closed file holds a whole WAV of the expected shape (catches a failed final flush). */
bool isCompleteWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    // A partial file that cannot be read back (a umask without read permission) counts as incomplete.
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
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

enum class Placed { ok, exists, notRegular, failed };

/** Gives the finished partial file its final name, with one atomic step, as existing asks. */
Placed placeFile (const juce::File& partial, const juce::File& file, ExistingFile existing)
{
#if JUCE_WINDOWS
    if (file.exists() && ! file.existsAsFile())
        return Placed::notRegular;
    const auto from = partial.getFullPathName().toWideCharPointer();
    const auto to = file.getFullPathName().toWideCharPointer();
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name exists.
    if (MoveFileExW (from, to, existing == ExistingFile::replace ? MOVEFILE_REPLACE_EXISTING : 0))
        return Placed::ok;
    const auto error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Placed::exists : Placed::failed;
#else
    const auto from = partial.getFullPathName().toStdString();
    const auto to = file.getFullPathName().toStdString();
    struct stat info {};
    if (::lstat (to.c_str(), &info) == 0)
    {
        if (! S_ISREG (info.st_mode))
            return Placed::notRegular;
        if (existing == ExistingFile::keep)
            return Placed::exists;
    }
    if (existing == ExistingFile::replace)
        return ::rename (from.c_str(), to.c_str()) == 0 ? Placed::ok : Placed::failed;

    // A hard link fails when the name exists: the final name is claimed and filled in one step.
    if (::link (from.c_str(), to.c_str()) == 0)
    {
        ::unlink (from.c_str());
        return Placed::ok;
    }
    if (errno == EEXIST)
        return Placed::exists;

    // A file system without hard links: claim the name with an exclusive create, then move onto it.
    const int fd = ::open (to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST ? Placed::exists : Placed::failed;
    ::close (fd);
    if (::rename (from.c_str(), to.c_str()) == 0)
        return Placed::ok;
    ::unlink (to.c_str());
    return Placed::failed;
#endif
}

/** Writes the partial file beside file; empty on success, else the error text (and no partial file). */
juce::String writePartial (const RenderResult& result, double sampleRate, const juce::File& file, const juce::File& partial,
                           const juce::MemoryBlock& extraChunks)
{
    const auto folder = file.getParentDirectory();
    if (! createFolder (folder))
        return "Couldn't create " + folder.getFullPathName();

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
    return {};
}

juce::String placementError (Placed placed, const juce::File& file)
{
    switch (placed)
    {
        case Placed::ok:         return {};
        case Placed::exists:     return file.getFullPathName() + " already exists";
        case Placed::notRegular: return file.getFullPathName() + " is not a regular file";
        case Placed::failed:     break;
    }
    return "Writing " + file.getFileName() + " failed";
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

juce::String writeRenderWav (const RenderResult& result, double sampleRate, const juce::File& file, ExistingFile existing,
                             const juce::MemoryBlock& extraChunks)
{
    // Everything goes to a hidden partial file first; only a complete WAV takes the render's name.
    const auto partial = partialFileFor (file);
    if (const auto error = writePartial (result, sampleRate, file, partial, extraChunks); error.isNotEmpty())
        return error;

    const auto placed = placeFile (partial, file, existing);
    if (placed != Placed::ok)
        partial.deleteFile();
    return placementError (placed, file);
}

juce::String writeNewRenderWav (const RenderResult& result, double sampleRate, double bpm, juce::File& file,
                                const juce::MemoryBlock& extraChunks)
{
    file = makeRenderFile (result.label, bpm);
    const auto partial = partialFileFor (file);
    if (const auto error = writePartial (result, sampleRate, file, partial, extraChunks); error.isNotEmpty())
    {
        file = juce::File();
        return error;
    }

    // Another process may take each name between the check and the claim: then the next one is tried.
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        const auto placed = placeFile (partial, file, ExistingFile::keep);
        if (placed == Placed::ok)
            return {};
        if (placed != Placed::exists && placed != Placed::notRegular)
        {
            partial.deleteFile();
            const auto error = placementError (placed, file);
            file = juce::File();
            return error;
        }
        file = makeRenderFile (result.label, bpm);
    }
    partial.deleteFile();
    const auto error = placementError (Placed::exists, file);
    file = juce::File();
    return error;
}
} // namespace tessilo
