#pragma once
// Asking Linux to back a large allocation with huge pages before it is first written.
#include <juce_audio_basics/juce_audio_basics.h>
#include <cstddef>
#include <cstdint>
#if defined(__linux__)
 #include <sys/mman.h>
#endif

namespace tessilo
{
/** Asks for huge pages under every whole 2 MiB page inside [data, data + bytes): a long take's buffer
    then takes a few dozen page faults to map instead of thousands. Changes no value; a hint only. */
inline void preferHugePages (void* data, size_t bytes)
{
   #if defined(__linux__)
    constexpr std::uintptr_t hugePage = std::uintptr_t (1) << 21;
    const auto begin = ((std::uintptr_t) data + hugePage - 1) & ~(hugePage - 1);
    const auto end = ((std::uintptr_t) data + bytes) & ~(hugePage - 1);
    if (end > begin)
        madvise (reinterpret_cast<void*> (begin), end - begin, MADV_HUGEPAGE);
   #else
    (void) data;
    (void) bytes;
   #endif
}

/** preferHugePages for the samples of a buffer not yet written, whose channels lie one after another. */
inline void preferHugePages (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() > 0 && buffer.getNumSamples() > 0)
        preferHugePages (buffer.getWritePointer (0), (size_t) buffer.getNumChannels() * (size_t) buffer.getNumSamples() * sizeof (float));
}
} // namespace tessilo
