#pragma once
// FFTW's plans for the product's transform sizes, timed once and stored (scripts/make-fft-wisdom.sh).

namespace tessilo
{
/** FFTW wisdom in its exported text form. */
extern const char* const storedFftWisdom;
} // namespace tessilo
