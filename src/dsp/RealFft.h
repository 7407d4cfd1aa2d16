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
    /** count floats, all 0. */
    explicit FftBuffer (size_t count);

    /** count floats left as they come, for a buffer that is written whole before it is read. */
    static FftBuffer uninitialised (size_t count);

    /** The first float. */
    float* data() noexcept { return storage.get(); }
    /** The first float. */
    const float* data() const noexcept { return storage.get(); }
    /** Float i. */
    float& operator[] (size_t i) noexcept { return storage.get()[i]; }
    /** Float i. */
    float operator[] (size_t i) const noexcept { return storage.get()[i]; }
    /** How many floats it holds. */
    size_t size() const noexcept { return count; }

private:
    FftBuffer (size_t count, bool clear);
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
    /** Takes the shared plans of 2^order points, making them on first use. */
    explicit RealFft (int order);

    /** N, the number of samples. */
    int size() const noexcept { return n; }

    /** The half spectrum of the N samples in time (left unchanged) into bins (N + 2 floats). */
    void forward (const float* time, float* bins) const noexcept;

    /** N times the N real samples whose half spectrum is in bins (which this uses up); bins 0 and
        N/2 must be real. */
    void inverseUnscaled (float* bins, float* time) const noexcept;

private:
    int n;
    void* forwardPlan;
    void* inversePlan;
};
} // namespace tessilo
