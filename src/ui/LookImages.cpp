// The two procedurally made images: the brushed grain that tiles over cards, and the knob caps.
#include "ui/GoldLook.h"
#include <cmath>
#include <map>

namespace tessilo::Look
{
namespace
{
/** 48-bit linear-congruential generator; draws in [0, 0.9999999]. */
struct Lcg
{
    explicit Lcg (std::uint64_t seed) : x (seed) {}

    double next()
    {
        x = (25214903917ull * x + 11ull) & ((1ull << 48) - 1ull);
        return std::min ((double) (x >> 16) / 4294967296.0, 0.9999999);
    }

    std::uint64_t x;
};

juce::Image makeBrushedTexture()
{
    constexpr int width = 720, height = 360;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    Lcg random (7);
    std::vector<double> row ((size_t) width);

    for (int y = 0; y < height; ++y)
    {
        for (auto& v : row)
            v = 2.0 * random.next() - 1.0;

        // The first pass only settles the smoother, so the row has no ramp at its left edge.
        double s = 0.0;
        for (auto v : row)
            s += (v - s) * 0.035;
        for (auto& v : row)
        {
            s += (v - s) * 0.035;
            v = s;
        }

        const double shift = (2.0 * random.next() - 1.0) * 0.22;
        for (int x = 0; x < width; ++x)
        {
            const double e = juce::jlimit (-1.0, 1.0, 3.2 * row[(size_t) x] + shift);
            const double m = std::abs (e) * 62.0;
            const auto colour = e > 0.0 ? juce::Colour ((juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255, (juce::uint8) (int) m)
                                        : juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0, (juce::uint8) (int) ((int) m * 0.8));
            pixels.setPixelColour (x, y, colour);
        }
    }
    return image;
}

juce::Image makeKnobCap (int n)
{
    juce::Image image (juce::Image::ARGB, n, n, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    Lcg random (3);
    std::vector<double> noise ((size_t) n);
    for (auto& v : noise)
        v = (random.next() - 0.5) * 0.035;

    const double half = n / 2.0, r0 = half - 1.0;
    for (int j = 0; j < n; ++j)
    {
        for (int k = 0; k < n; ++k)
        {
            const double dy = j + 0.5 - half, dx = k + 0.5 - half;
            const double q = std::sqrt (dx * dx + dy * dy);
            const double coverage = juce::jlimit (0.0, 1.0, r0 - q + 0.5);
            if (coverage <= 0.0)
                continue;

            // Brushed centre with two soft anisotropic highlights, then a bevel lit from above.
            const double phi = std::atan2 (dy, dx);
            double d;
            if (q / r0 <= 0.86)
                d = 0.15 + 0.13 * std::pow (std::abs (std::cos (phi + 0.75)), 5.0)
                    + 0.05 * std::pow (std::abs (std::cos (phi - 0.95)), 9.0)
                    + noise[(size_t) std::min ((int) q, n - 1)];
            else
                d = 0.3 - 0.24 * dy / r0;
            if (q / r0 > 0.95)
                d *= 0.45;
            d = juce::jlimit (0.02, 1.0, d);
            pixels.setPixelColour (k, j, juce::Colour::fromFloatRGBA ((float) d, (float) (0.985 * d),
                                                                      (float) (0.96 * d), (float) coverage));
        }
    }
    return image;
}

std::map<int, juce::Image>& capCache()
{
    static std::map<int, juce::Image> cache;
    return cache;
}
} // namespace

const juce::Image& brushedTexture()
{
    static const juce::Image texture = makeBrushedTexture();
    return texture;
}

const juce::Image& knobCap (int size)
{
    auto& cache = capCache();
    auto found = cache.find (size);
    if (found == cache.end())
        found = cache.emplace (size, makeKnobCap (size)).first;
    return found->second;
}

int knobCapCount() { return (int) capCache().size(); }
} // namespace tessilo::Look
