#pragma once
// Files read from outside, opened only when they are regular files, and never in a way that blocks.
#include <juce_core/juce_core.h>
#include <memory>

namespace tessilo
{
/** A regular file, opened without blocking (a FIFO or device is refused before it is read). */
class RegularFile
{
public:
    /** Opens file if it is a regular file; null with the reason in words otherwise. */
    static std::shared_ptr<RegularFile> open (const juce::File& file, juce::String& reason);
    ~RegularFile();

    /** The file's size in bytes when it was opened. */
    juce::int64 size() const { return length; }

    /** Reads up to bytes from offset; returns how many were read (0 at or past the end). */
    int readAt (juce::int64 offset, void* dest, int bytes);

    /** True when exactly bytes could be read from offset. */
    bool readExactly (juce::int64 offset, void* dest, int bytes) { return readAt (offset, dest, bytes) == bytes; }

private:
    RegularFile() = default;

#if JUCE_WINDOWS
    std::unique_ptr<juce::FileInputStream> stream;
#else
    int fd = -1;
#endif
    juce::int64 length = 0;

    JUCE_DECLARE_NON_COPYABLE (RegularFile)
};

/** What a decoder sees: a header made in memory, followed by one window of a regular file. */
class FileView : public juce::InputStream
{
public:
    FileView (std::shared_ptr<RegularFile> source, juce::MemoryBlock header, juce::int64 windowStart, juce::int64 windowLength);

    juce::int64 getTotalLength() override { return (juce::int64) prefix.getSize() + window; }
    bool isExhausted() override { return position >= getTotalLength(); }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    int read (void* dest, int bytes) override;

private:
    std::shared_ptr<RegularFile> file;
    juce::MemoryBlock prefix;
    juce::int64 start, window;
    juce::int64 position = 0;
};

/** True when path names a regular file (no folder, FIFO or device), checked without opening it. */
bool isRegularFile (const juce::File& file);

/** Reads a whole regular file of at most maxBytes without blocking on FIFOs or devices; false with why. */
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data, juce::String& reason);
} // namespace tessilo
