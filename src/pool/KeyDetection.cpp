#include "pool/KeyDetection.h"
#include <cmath>

namespace tessilo
{
const double keyMajorProfile[12] = { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
const double keyMinorProfile[12] = { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

double keyCorrelation (const double sum[12], const double profile[12], int rotation)
{
    double x[12];
    for (int k = 0; k < 12; ++k)
        x[k] = sum[(((rotation + k) % 12) + 12) % 12];

    double meanX = 0.0, meanY = 0.0;
    for (int k = 0; k < 12; ++k)
    {
        meanX += x[k];
        meanY += profile[k];
    }
    meanX /= 12.0;
    meanY /= 12.0;

    double vx = 0.0, vy = 0.0, covariance = 0.0;
    for (int k = 0; k < 12; ++k)
        vx += (x[k] - meanX) * (x[k] - meanX);
    if (! (vx > 0.0))
        return 0.0;
    for (int k = 0; k < 12; ++k)
        vy += (profile[k] - meanY) * (profile[k] - meanY);
    if (! (vy > 0.0))
        return 0.0;
    for (int k = 0; k < 12; ++k)
        covariance += (x[k] - meanX) * (profile[k] - meanY);
    return covariance / std::sqrt (vx * vy);
}

DetectedKey detectKey (const std::vector<SamplePtr>& samples)
{
    double sum[12] = {};
    bool found = false;
    for (const auto& sample : samples)
    {
        if (sample == nullptr || ! sample->tonal)
            continue;
        // Each profile sums to 1, so every tonal sample counts equally whatever its length or level.
        double profile[12];
        if (sample->chroma (profile))
        {
            for (int c = 0; c < 12; ++c)
                sum[c] += profile[c];
            found = true;
        }
    }

    DetectedKey result;
    if (! found)
        return result;

    // Strict comparisons: on equal scores the lower tonic, then major before minor, wins.
    double best = -2.0;
    for (int r = 0; r < 12; ++r)
    {
        const double major = keyCorrelation (sum, keyMajorProfile, r);
        if (major > best)
        {
            result = { r, false };
            best = major;
        }
        const double minor = keyCorrelation (sum, keyMinorProfile, r);
        if (minor > best)
        {
            result = { r, true };
            best = minor;
        }
    }
    return result;
}
} // namespace tessilo
