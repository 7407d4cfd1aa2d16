#pragma once
// Real FFTs through FFTW, with one plan per size and direction shared by every user.
#include <cstddef>
#include <memory>

namespace tessilo
{
/** Floats aligned as FFTW's SIMD plans require, zeroed on creation. */
class FftBuffer
{
public:
    FftBuffer() = default;
    explicit FftBuffer (size_t count);

    float* data() noexcept { return storage.get(); }
    const float* data() const noexcept { return storage.get(); }
    float& operator[] (size_t i) noexcept { return storage.get()[i]; }
    float operator[] (size_t i) const noexcept { return storage.get()[i]; }
    size_t size() const noexcept { return count; }

private:
    struct Free { void operator() (float* p) const noexcept; };
    std::unique_ptr<float, Free> storage;
    size_t count = 0;
};

/** An N-point real transform (N = 2^order) between N samples and the N/2 + 1 bins of the half
    spectrum, stored as interleaved re, im. Both buffers must come from FftBuffer. The plans are made
    once per order, deterministically (no timing), and executing them from many threads is safe. */
class RealFft
{
public:
    explicit RealFft (int order);

    int size() const noexcept { return n; }

    /** The half spectrum of the N samples in time (left unchanged) into bins (N + 2 floats). */
    void forward (const float* time, float* bins) const noexcept;

    /** N times the N real samples whose half spectrum is in bins (which this overwrites); the
        imaginary parts of bins 0 and N/2 are ignored. */
    void inverseUnscaled (float* bins, float* time) const noexcept;

private:
    int n;
    void* forwardPlan;
    void* inversePlan;
};
} // namespace tessilo
