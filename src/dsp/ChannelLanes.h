#pragma once
// A buffer's channels side by side in the lanes of a register of doubles, so that one recurrence runs
// over all of them at once: each lane does what the channel's own loop in double would do.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <vector>

namespace tessilo
{
using Lanes = juce::dsp::SIMDRegister<double>;
constexpr int laneCount = (int) Lanes::SIMDNumElements;

/** One sample of every channel of a group, a lane each. */
struct alignas (Lanes::SIMDRegisterSize) Frame
{
    double lane[laneCount];

    Lanes load() const { return Lanes::fromRawArray (lane); }
    void store (Lanes v) { v.copyToRawArray (lane); }
};

/** Frames first .. first + count - 1 of a group of channels (silence in lanes beyond the last channel). */
inline void packFrames (const std::vector<float*>& channels, int group, int first, int count, Frame* frames)
{
    const int firstChannel = group * laneCount;
    for (int c = 0; c < laneCount; ++c)
        if (firstChannel + c < (int) channels.size())
        {
            const float* in = channels[(size_t) (firstChannel + c)] + first;
            for (int i = 0; i < count; ++i)
                frames[i].lane[c] = (double) in[i];
        }
        else
            for (int i = 0; i < count; ++i)
                frames[i].lane[c] = 0.0;
}

/** Writes the lanes of frames back into the group's channels from sample first on, as floats. */
inline void unpackFrames (const Frame* frames, int group, int first, int count, const std::vector<float*>& channels)
{
    const int firstChannel = group * laneCount;
    for (int c = 0; c < laneCount && firstChannel + c < (int) channels.size(); ++c)
    {
        float* out = channels[(size_t) (firstChannel + c)] + first;
        for (int i = 0; i < count; ++i)
            out[i] = (float) frames[i].lane[c];
    }
}

/** Rounds each lane of v to float into channel[c][at], passing over a null channel; two lanes of an
    SSE2 register are converted in the register rather than one by one through memory. */
inline void storeAsFloats (Lanes v, float* const* channel, int at)
{
   #if JUCE_USE_SIMD && (defined(__SSE2__) || defined(_M_X64))
    if constexpr (laneCount == 2 && sizeof (Lanes::vSIMDType) == sizeof (__m128d))
        if (channel[0] != nullptr && channel[1] != nullptr)
        {
            const __m128 rounded = _mm_cvtpd_ps (v.value);
            _mm_store_ss (channel[0] + at, rounded);
            _mm_store_ss (channel[1] + at, _mm_shuffle_ps (rounded, rounded, _MM_SHUFFLE (1, 1, 1, 1)));
            return;
        }
   #endif
    Frame f;
    f.store (v);
    for (int c = 0; c < laneCount; ++c)
        if (channel[c] != nullptr)
            channel[c][at] = (float) f.lane[c];
}

/** The buffer's channels' write pointers, in order. */
inline std::vector<float*> channelPointers (juce::AudioBuffer<float>& buffer)
{
    std::vector<float*> channels;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        channels.push_back (buffer.getWritePointer (ch));
    return channels;
}
} // namespace tessilo
