// Reads faster than the material's own rate, low-passed so that nothing folds back.
#include "dsp/Interpolation.h"
#include "dsp/Kaiser.h"
#include <cmath>
#include <vector>

namespace tessilo
{
namespace
{
// The kernel, in units of the output's sample spacing u = distance / step: a Kaiser-windowed sinc
// (beta 4.5, about -50 dB) cut at 0.4 cycles per output sample, reaching 10 units each side; its
// stopband starts at about 0.47, below the output's Nyquist frequency.
constexpr double reach = 10.0;
constexpr double cutoff = 0.4;
constexpr double beta = 4.5;
constexpr int resolution = 256; // table entries per unit

const std::vector<float>& kernelTable()
{
    static const std::vector<float> table = []
    {
        std::vector<float> t ((size_t) (reach * resolution) + 2, 0.0f);
        for (size_t i = 0; i + 1 < t.size(); ++i)
        {
            const double u = (double) i / resolution;
            const double x = juce::MathConstants<double>::pi * 2.0 * cutoff * u;
            const double sinc = u == 0.0 ? 1.0 : std::sin (x) / x;
            const double r = u / reach;
            t[i] = (float) (sinc * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta));
        }
        return t;
    }();
    return table;
}

/** The weighted sum of one or two channels around position, divided by the sum of the weights (so a
    constant stays exactly constant at every fractional position). */
template <int channels> // 1 or 2
void bandLimitedRead (const float* const* data, int length, double position, double s, float* out)
{
    const double span = reach * s;
    const auto& table = kernelTable();
    const int first = (int) std::ceil (position - span), last = (int) std::floor (position + span);
    const double toUnits = resolution / s;
    const auto* kernel = table.data();
    const auto tableEnd = table.size();
    // The weight of tap j, false for a tap the table does not reach. The truncation goes through
    // int64, which is cheaper than to size_t and the same for these small non-negative values.
    auto weightOf = [=] (int j, double& w)
    {
        const double scaled = std::abs ((double) j - position) * toUnits;
        const auto index = (size_t) (juce::int64) scaled;
        if (index + 1 >= tableEnd)
            return false;
        w = kernel[index] + (scaled - (double) index) * (kernel[index + 1] - kernel[index]);
        return true;
    };

    // Taps before and after the data only weigh, taps on it weigh and read; every sum still adds
    // over j in ascending order.
    const int dataFirst = std::max (first, 0), dataEnd = std::min (last + 1, length);
    double sum[2] = { 0.0, 0.0 }, weights = 0.0, w = 0.0;
    for (int j = first; j < std::min (dataFirst, last + 1); ++j)
        if (weightOf (j, w))
            weights += w;
    for (int j = dataFirst; j < dataEnd; ++j)
        if (weightOf (j, w))
        {
            weights += w;
            for (int c = 0; c < channels; ++c)
                sum[c] += w * data[c][j];
        }
    for (int j = std::max (dataEnd, first); j <= last; ++j)
        if (weightOf (j, w))
            weights += w;
    for (int c = 0; c < channels; ++c)
        out[c] = weights != 0.0 ? (float) (sum[c] / weights) : 0.0f;
}

/** True when a read at position can reach the data through the kernel. */
bool withinReach (const float* data, int length, double position, double s)
{
    const double span = reach * s;
    return data != nullptr && length > 0 && std::isfinite (s) && position > -span && position < (double) length + span;
}
} // namespace

float bandLimitedAt (const float* data, int length, double position, double step)
{
    const double s = std::abs (step);
    if (! (s > 1.0))
        return cubicAt (data, length, position);
    float out = 0.0f;
    if (withinReach (data, length, position, s))
        bandLimitedRead<1> (&data, length, position, s, &out);
    return out;
}

void bandLimitedPairAt (const float* left, const float* right, int length, double position, double step,
                        float& outLeft, float& outRight)
{
    const double s = std::abs (step);
    if (! (s > 1.0))
    {
        outLeft = cubicAt (left, length, position);
        outRight = cubicAt (right, length, position);
        return;
    }
    float out[2] = { 0.0f, 0.0f };
    const float* data[2] = { left, right };
    if (withinReach (left, length, position, s) && right != nullptr)
        bandLimitedRead<2> (data, length, position, s, out);
    outLeft = out[0];
    outRight = out[1];
}
} // namespace tessilo
