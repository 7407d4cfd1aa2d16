#include "dsp/RealFft.h"
#include "dsp/FftWisdom.h"
#include <fftw3.h>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace tessilo
{
FftBuffer::FftBuffer (size_t size) : FftBuffer (size, true) {}

FftBuffer::FftBuffer (size_t size, bool clear) : storage ((float*) fftwf_malloc (size * sizeof (float))), count (size)
{
    if (storage == nullptr && size > 0)
        throw std::bad_alloc();
    if (clear && size > 0)
        std::memset (storage.get(), 0, size * sizeof (float));
}

FftBuffer FftBuffer::uninitialised (size_t size) { return FftBuffer (size, false); }

void FftBuffer::Free::operator() (float* p) const noexcept { fftwf_free (p); }

namespace
{
struct Plans
{
    fftwf_plan forward = nullptr, inverse = nullptr;
};

/** The plans of one order, made on first use. FFTW's planner is not thread-safe, so planning
    holds a lock; the plans live as long as the process, since users on any thread share them.
    Nothing is timed here: FFTW_ESTIMATE takes the stored plans where they apply and otherwise
    picks from the sizes alone, so every run uses the same arithmetic. */
Plans plansFor (int order)
{
    static std::mutex lock;
    static auto* made = new std::map<int, Plans>();
    static bool wisdomRead = false;
    const std::lock_guard<std::mutex> guard (lock);
    if (! wisdomRead)
    {
        // Wisdom from another FFTW build is refused as a whole, and ESTIMATE then plans alone.
        fftwf_import_wisdom_from_string (storedFftWisdom);
        wisdomRead = true;
    }
    auto& plans = (*made)[order];
    if (plans.forward == nullptr)
    {
        const int n = 1 << order;
        FftBuffer time ((size_t) n), bins ((size_t) n + 2);
        auto* spectrum = reinterpret_cast<fftwf_complex*> (bins.data());
        plans.forward = fftwf_plan_dft_r2c_1d (n, time.data(), spectrum, FFTW_ESTIMATE);
        plans.inverse = fftwf_plan_dft_c2r_1d (n, spectrum, time.data(), FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
        if (plans.forward == nullptr || plans.inverse == nullptr)
            throw std::bad_alloc();
    }
    return plans;
}
} // namespace

RealFft::RealFft (int order) : n (1 << order)
{
    const auto plans = plansFor (order);
    forwardPlan = plans.forward;
    inversePlan = plans.inverse;
}

void RealFft::forward (const float* time, float* bins) const noexcept
{
    // r2c reads its input without writing it: the cast only meets FFTW's signature.
    fftwf_execute_dft_r2c ((fftwf_plan) forwardPlan, const_cast<float*> (time), reinterpret_cast<fftwf_complex*> (bins));
}

void RealFft::inverseUnscaled (float* bins, float* time) const noexcept
{
    fftwf_execute_dft_c2r ((fftwf_plan) inversePlan, reinterpret_cast<fftwf_complex*> (bins), time);
}
} // namespace tessilo
