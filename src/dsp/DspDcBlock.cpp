// The finishing's zero-phase high-pass that takes DC and sub-sonic offset out of a take.
#include "dsp/DspToolkit.h"
#include "dsp/ChannelLanes.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <memory>
#include <vector>
#if defined(__linux__)
 #include <sys/mman.h>
#endif

namespace tessilo
{
namespace
{
/** A biquad in transposed direct form II, in double precision. */
struct Biquad
{
    double b0, b1, b2, a1, a2;
};

/** The biquad's state in each lane, every lane filtering its own channel. */
struct BiquadLanes
{
    Lanes b0, b1, b2, a1, a2;
    Lanes s1 = Lanes::expand (0.0), s2 = Lanes::expand (0.0);

    explicit BiquadLanes (const Biquad& f)
        : b0 (Lanes::expand (f.b0)), b1 (Lanes::expand (f.b1)), b2 (Lanes::expand (f.b2)),
          a1 (Lanes::expand (f.a1)), a2 (Lanes::expand (f.a2))
    {
    }

    Lanes process (Lanes x)
    {
        const Lanes y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    /** The state a constant input c leaves behind: the output is then 0, as b0 + b1 + b2 = 0. */
    void settleOn (Lanes c)
    {
        s2 = b2 * c;
        s1 = (b1 + b2) * c;
    }
};

/** Uninitialised frames for a whole take, on huge pages where the system offers them: a long take
    needs tens of megabytes, and fewer pages are fewer faults to map them and less work to unmap them. */
class FrameStorage
{
public:
    explicit FrameStorage (size_t count)
    {
       #if defined(__linux__)
        constexpr size_t hugePage = size_t (1) << 21;
        const size_t bytes = std::max<size_t> (1, count * sizeof (Frame));
        if (bytes >= hugePage)
        {
            data = static_cast<Frame*> (std::aligned_alloc (hugePage, (bytes + hugePage - 1) / hugePage * hugePage));
            if (data == nullptr)
                throw std::bad_alloc();
            madvise (data, bytes, MADV_HUGEPAGE);
            return;
        }
       #endif
        data = new Frame[std::max<size_t> (1, count)];
        onHeap = true;
    }
    ~FrameStorage()
    {
        if (onHeap)
            delete[] data;
        else
            std::free (data);
    }
    FrameStorage (const FrameStorage&) = delete;
    FrameStorage& operator= (const FrameStorage&) = delete;

    Frame* get() const { return data; }

private:
    Frame* data = nullptr;
    bool onHeap = false;
};

/** Second-order Butterworth high-pass at cutoff (bilinear transform with prewarping). */
Biquad butterworthHighPass (double cutoff, double sampleRate)
{
    const double k = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
    const double root2 = std::sqrt (2.0);
    const double norm = 1.0 / (1.0 + root2 * k + k * k);
    return { norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm, (1.0 - root2 * k + k * k) * norm };
}

/** One pass of the high-pass over data in the given direction, warmed up so that it starts settled:
    on the mean of the first settle samples held for ever (an offset the take starts with, or none),
    or, for a loop, on the warmUp samples that precede the start when the loop repeats. */
void filterPass (Frame* data, int n, const Biquad& coefficients, bool backwards, bool loops, int warmUp, int settle)
{
    BiquadLanes filter (coefficients);
    auto at = [&] (int i) -> Frame& { return data[backwards ? n - 1 - i : i]; };
    if (loops)
    {
        for (int j = warmUp; j > 0; --j)
            filter.process (at (((n - j) % n + n) % n).load());
    }
    else
    {
        const int count = std::max (1, std::min (settle, n));
        auto sum = Lanes::expand (0.0);
        for (int i = 0; i < count; ++i)
            sum = sum + at (i).load();
        auto mean = sum;
        for (size_t lane = 0; lane < (size_t) laneCount; ++lane)
            mean.set (lane, sum.get (lane) / count);
        filter.settleOn (mean);
    }
    for (int i = 0; i < n; ++i)
        at (i).store (filter.process (at (i).load()));
}
} // namespace

void removeDcZeroPhase (Buffer& buffer, double sampleRate, bool loops, const Parallelism& parallelism)
{
    const int n = buffer.getNumSamples();
    if (n == 0 || ! (sampleRate > 0.0))
        return;

    // H(z) = g (1 - z^-1)^2 / (1 + a1 z^-1 + a2 z^-2), the 2nd-order Butterworth high-pass at 10 Hz,
    // run forwards and then backwards over the take: |H|^2 with no phase shift, -6 dB at 10 Hz,
    // (10 / f)^4 below unity above it (-104 dB at 200 Hz), a zero of order four at DC. Each pass
    // of a one-shot take starts settled on the mean of its first 20 ms, so a take that starts on an
    // offset (or on none) starts without a transient. A loop is filtered as it plays, each pass warmed up on 1 s of the loop's own repeat (the filter's
    // memory falls by 100 dB in 0.26 s), so its seam stays as smooth as the rest of it.
    const Biquad filter = butterworthHighPass (10.0, sampleRate);
    const int warmUp = (int) sampleRate, settle = (int) (0.02 * sampleRate);
    // The channels are independent: side by side in one register. Each pass is one recurrence, so it
    // runs on one thread; the copies into and out of double run a region to a task, and each region's
    // memory is first written by the thread that packs it.
    constexpr int region = 1 << 16;
    const auto channels = channelPointers (buffer);
    const int groups = ((int) channels.size() + laneCount - 1) / laneCount;
    const int regions = (n + region - 1) / region;
    std::vector<std::unique_ptr<FrameStorage>> frames; // every lane of every frame is packed
    for (int g = 0; g < groups; ++g)
        frames.push_back (std::make_unique<FrameStorage> ((size_t) n));
    auto eachRegion = [&] (auto&& copy)
    {
        parallelFor (groups * regions, parallelism, [&] (int task)
        {
            const int group = task / regions, first = (task % regions) * region;
            copy (group, first, std::min (region, n - first), frames[(size_t) group]->get() + first);
        });
    };
    eachRegion ([&] (int group, int first, int count, Frame* work) { packFrames (channels, group, first, count, work); });
    parallelFor (groups, parallelism, [&] (int group)
    {
        filterPass (frames[(size_t) group]->get(), n, filter, false, loops, warmUp, settle);
        filterPass (frames[(size_t) group]->get(), n, filter, true, loops, warmUp, settle);
    });
    eachRegion ([&] (int group, int first, int count, Frame* work) { unpackFrames (work, group, first, count, channels); });
}
} // namespace tessilo
