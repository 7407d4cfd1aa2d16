#pragma once
// Where kernels may take AVX2's eight lanes, chosen at run time: GCC or Clang on x86-64, and not on
// Windows, whose compiler does not align the stack for the 32-byte values such kernels spill. AVX2
// alone brings no fused multiply-add, so a kernel with the same operations in the same order rounds
// exactly as its four-lane or scalar form, and the samples are the same on every processor.
#if defined(__GNUC__) && defined(__x86_64__) && ! defined(_WIN32)
 #define TESSILO_AVX2_KERNELS 1
 #include <immintrin.h>
#else
 #define TESSILO_AVX2_KERNELS 0
#endif

namespace tessilo
{
/** True when AVX2 kernels are built in and the processor running them has AVX2 (asked once). */
inline bool processorHasAvx2()
{
   #if TESSILO_AVX2_KERNELS
    static const bool avx2 = __builtin_cpu_supports ("avx2");
    return avx2;
   #else
    return false;
   #endif
}
} // namespace tessilo
