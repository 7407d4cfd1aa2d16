// Reads faster than the material's own rate, low-passed so that nothing folds back.
#include "dsp/Interpolation.h"
#include <vector>
#include <cmath>

namespace tessilo
{
namespace
{
// The kernel, in units of the output's sample spacing u = distance / step: a Kaiser-windowed sinc
// (beta 5, about -55 dB) cut at 0.4 cycles per output sample, reaching 16 units each side; its
// stopband starts at about 0.45, below the output's Nyquist frequency.
constexpr double reach = 16.0;
constexpr double cutoff = 0.4;
constexpr double beta = 5.0;
constexpr int resolution = 256; // table entries per unit

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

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

/** The kernel at u >= 0, linearly interpolated in its table; 0 from reach on. */
double kernelAt (const std::vector<float>& table, double u)
{
    const double scaled = u * resolution;
    const auto index = (size_t) scaled;
    if (index + 1 >= table.size())
        return 0.0;
    const double t = scaled - (double) index;
    return table[index] + t * (table[index + 1] - table[index]);
}
} // namespace

float bandLimitedAt (const float* data, int length, double position, double step)
{
    float out, unused;
    bandLimitedAtStereo (data, nullptr, length, position, step, out, unused);
    return out;
}

void bandLimitedAtStereo (const float* left, const float* right, int length, double position, double step,
                          float& outLeft, float& outRight)
{
    const double s = std::abs (step);
    if (! (s > 1.0))
    {
        outLeft = cubicAt (left, length, position);
        outRight = cubicAt (right, length, position);
        return;
    }
    outLeft = outRight = 0.0f;
    if (left == nullptr || length <= 0 || ! std::isfinite (s))
        return;

    // Anything further than the kernel's reach outside the data reads only zeros.
    const double span = reach * s;
    if (! (position > -span && position < (double) length + span))
        return;

    // The taps before the data and after it only weigh; those on it weigh and read. Each sum
    // still runs over j in ascending order, as one loop over every tap would add them.
    const auto& table = kernelTable();
    const int first = (int) std::ceil (position - span), last = (int) std::floor (position + span);
    const int dataFirst = std::max (first, 0), dataEnd = std::min (last + 1, length);
    auto weightAt = [&table, position, s] (int j) { return kernelAt (table, std::abs ((double) j - position) / s); };

    double weights = 0.0;
    for (int j = first; j < std::min (dataFirst, last + 1); ++j)
        weights += weightAt (j);

    double sumLeft = 0.0, sumRight = 0.0;
    if (right != nullptr)
        for (int j = dataFirst; j < dataEnd; ++j)
        {
            const double w = weightAt (j);
            weights += w;
            sumLeft += w * left[j];
            sumRight += w * right[j];
        }
    else
        for (int j = dataFirst; j < dataEnd; ++j)
        {
            const double w = weightAt (j);
            weights += w;
            sumLeft += w * left[j];
        }

    for (int j = std::max (dataEnd, first); j <= last; ++j)
        weights += weightAt (j);

    // Dividing by the weights keeps a constant exactly constant at every fractional position.
    if (weights != 0.0)
    {
        outLeft = (float) (sumLeft / weights);
        outRight = (float) (sumRight / weights);
    }
}
} // namespace tessilo
