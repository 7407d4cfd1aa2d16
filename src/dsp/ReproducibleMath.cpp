#include "dsp/ReproducibleMath.h"
#include "dsp/Avx2.h"
#include <algorithm>

namespace tessilo
{
namespace
{
template <int quarter>
void sinesOf (const float* x, float* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = reproducible::sinQuarters (x[i], quarter);
}

/** reproducibleExp of each x, its two halves in loops of their own over a stretch at a time, for the
    reason powsInHalves gives below. */
__attribute__ ((always_inline)) inline void expsInHalves (const float* x, float* out, int count)
{
    constexpr int stretch = 64;
    double r[stretch], k[stretch];
    for (int start = 0; start < count; start += stretch)
    {
        const int n = std::min (stretch, count - start);
        for (int i = 0; i < n; ++i)
            r[i] = reproducible::reducedExp (x[start + i], k[i]);
        for (int i = 0; i < n; ++i)
            out[start + i] = reproducible::expFromReduced (r[i], k[i]);
    }
}

/** reproduciblePow of each base, its two halves in loops of their own over a stretch at a time: each
    half's chain of steps is short enough that many frames' overlap, where the whole chain in one loop
    left the processor waiting on it. Always inlined, so that the AVX2 kernel's copy takes its registers. */
__attribute__ ((always_inline)) inline void powsInHalves (const float* base, float exponent, float* out, int count)
{
    constexpr int stretch = 64;
    double t[stretch];
    for (int start = 0; start < count; start += stretch)
    {
        const int n = std::min (stretch, count - start);
        const float* b = base + start;
        for (int i = 0; i < n; ++i)
            t[i] = reproducible::powExponentOf (b[i], exponent);
        for (int i = 0; i < n; ++i)
            out[start + i] = reproducible::powFrom (b[i], t[i]);
    }
}

#if TESSILO_AVX2_KERNELS
__attribute__ ((target ("avx2"))) void powsOfAvx2 (const float* base, float exponent, float* out, int count)
{
    powsInHalves (base, exponent, out, count);
}

// The same loops, the same operations lane by lane, on AVX2's four doubles a register.
template <int quarter>
__attribute__ ((target ("avx2"))) void sinesOfAvx2 (const float* x, float* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = reproducible::sinQuarters (x[i], quarter);
}

__attribute__ ((target ("avx2"))) void expsOfAvx2 (const float* x, float* out, int count)
{
    expsInHalves (x, out, count);
}
#endif
} // namespace

void reproducibleSines (const float* x, float* out, int count)
{
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return sinesOfAvx2<0> (x, out, count);
   #endif
    sinesOf<0> (x, out, count);
}

void reproducibleCosines (const float* x, float* out, int count)
{
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return sinesOfAvx2<1> (x, out, count);
   #endif
    sinesOf<1> (x, out, count);
}

void reproducibleExps (const float* x, float* out, int count)
{
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return expsOfAvx2 (x, out, count);
   #endif
    expsInHalves (x, out, count);
}

void reproduciblePows (const float* base, float exponent, float* out, int count)
{
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return powsOfAvx2 (base, exponent, out, count);
   #endif
    powsInHalves (base, exponent, out, count);
}
} // namespace tessilo
