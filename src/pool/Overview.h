#pragma once
#include <utility>
#include <vector>

namespace tessilo
{
/** A waveform overview: 256 (lowest, highest) pairs over all channels. */
using Overview = std::vector<std::pair<float, float>>;
} // namespace tessilo
