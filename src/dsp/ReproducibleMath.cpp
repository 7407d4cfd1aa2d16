#include "dsp/ReproducibleMath.h"
#include "dsp/Avx2.h"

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

void expsOf (const float* x, float* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = reproducibleExp (x[i]);
}

void powsOf (const float* base, float exponent, float* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = reproduciblePow (base[i], exponent);
}

#if TESSILO_AVX2_KERNELS
__attribute__ ((target ("avx2"))) void powsOfAvx2 (const float* base, float exponent, float* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = reproduciblePow (base[i], exponent);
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
    for (int i = 0; i < count; ++i)
        out[i] = reproducibleExp (x[i]);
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
    expsOf (x, out, count);
}

void reproduciblePows (const float* base, float exponent, float* out, int count)
{
   #if TESSILO_AVX2_KERNELS
    if (processorHasAvx2())
        return powsOfAvx2 (base, exponent, out, count);
   #endif
    powsOf (base, exponent, out, count);
}
} // namespace tessilo
