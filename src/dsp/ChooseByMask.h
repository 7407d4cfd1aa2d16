#pragma once
// A branch-free choice between two doubles, for loops that must vectorise.
#include <cstdint>
#include <cstring>

namespace tessilo
{
/** p ? a : b, chosen by a mask rather than a branch, which would keep the loop from vectorising. */
inline double chooseByMask (bool p, double a, double b)
{
    std::uint64_t u, v;
    std::memcpy (&u, &a, sizeof u);
    std::memcpy (&v, &b, sizeof v);
    const std::uint64_t mask = 0 - (std::uint64_t) p;
    const std::uint64_t w = (u & mask) | (v & ~mask);
    double r;
    std::memcpy (&r, &w, sizeof r);
    return r;
}
} // namespace tessilo
