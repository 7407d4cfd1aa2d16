#include "pool/RegularFile.h"
#include <algorithm>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace tessilo
{
namespace
{
std::shared_ptr<RegularFile> refuse (juce::String& reason, const char* why)
{
    reason = why;
    return nullptr;
}
} // namespace

std::shared_ptr<RegularFile> RegularFile::open (const juce::File& file, juce::String& reason)
{
    auto opened = std::shared_ptr<RegularFile> (new RegularFile());
#if JUCE_WINDOWS
    if (file.isDirectory())
        return refuse (reason, "it is a folder");
    if (! file.existsAsFile())
        return refuse (reason, "it doesn't exist");
    opened->stream = std::make_unique<juce::FileInputStream> (file);
    if (! opened->stream->openedOk())
        return refuse (reason, "it can't be opened");
    opened->length = opened->stream->getTotalLength();
#else
    const auto path = file.getFullPathName();
    struct stat info {};
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return refuse (reason, "it doesn't exist");
    if (S_ISDIR (info.st_mode))
        return refuse (reason, "it is a folder");
    if (! S_ISREG (info.st_mode))
        return refuse (reason, "it is not a regular file");
    // O_NONBLOCK: should the path have become a FIFO since the check, open still returns at once.
    opened->fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (opened->fd < 0)
        return refuse (reason, "it can't be opened");
    if (::fstat (opened->fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return refuse (reason, "it is not a regular file");
    opened->length = (juce::int64) info.st_size;
#endif
    return opened;
}

RegularFile::~RegularFile()
{
#if ! JUCE_WINDOWS
    if (fd >= 0)
        ::close (fd);
#endif
}

int RegularFile::readAt (juce::int64 offset, void* dest, int bytes)
{
    if (bytes <= 0 || offset < 0 || offset >= length)
        return 0;
    bytes = (int) std::min<juce::int64> (bytes, length - offset);
#if JUCE_WINDOWS
    if (! stream->setPosition (offset))
        return 0;
    return std::max (0, stream->read (dest, bytes));
#else
    int done = 0;
    while (done < bytes)
    {
        const auto n = ::pread (fd, static_cast<char*> (dest) + done, (size_t) (bytes - done), (off_t) (offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (int) n;
    }
    return done;
#endif
}

FileView::FileView (std::shared_ptr<RegularFile> source, juce::MemoryBlock header, juce::int64 windowStart, juce::int64 windowLength)
    : file (std::move (source)), prefix (std::move (header)), start (windowStart), window (std::max<juce::int64> (0, windowLength))
{
}

bool FileView::setPosition (juce::int64 newPosition)
{
    position = std::max<juce::int64> (0, newPosition);
    return true;
}

int FileView::read (void* dest, int bytes)
{
    int done = 0;
    auto* out = static_cast<char*> (dest);
    const auto prefixSize = (juce::int64) prefix.getSize();
    if (bytes > 0 && position < prefixSize)
    {
        const int n = (int) std::min<juce::int64> (bytes, prefixSize - position);
        std::memcpy (out, static_cast<const char*> (prefix.getData()) + position, (size_t) n);
        done += n;
        position += n;
    }
    if (done < bytes && position >= prefixSize && position < getTotalLength())
    {
        const int wanted = (int) std::min<juce::int64> (bytes - done, getTotalLength() - position);
        const int n = file->readAt (start + position - prefixSize, out + done, wanted);
        done += n;
        position += n;
    }
    return done;
}

bool isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info {};
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data, juce::String& reason)
{
    const auto source = RegularFile::open (file, reason);
    if (source == nullptr)
        return false;
    if (source->size() > maxBytes)
    {
        reason = "it is larger than " + juce::String (maxBytes / (1024 * 1024)) + " MB";
        return false;
    }
    data.setSize ((size_t) source->size());
    if (source->readAt (0, data.getData(), (int) data.getSize()) != (int) data.getSize())
    {
        reason = "it can't be read";
        return false;
    }
    return true;
}
} // namespace tessilo
