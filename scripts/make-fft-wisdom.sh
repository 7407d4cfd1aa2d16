#!/usr/bin/env bash
# Times FFTW's plans for the transform sizes the product uses and stores them in src/dsp/FftWisdom.cpp.
# Run it pinned to one idle core (taskset -c N) when FFTW changes; other plans round differently, so
# the render and load hash tables then need regenerating. Takes several minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VANTOREL_BUILD_DIR:-$root/build}"
cmake --build "$build" --target vantorel-fft-wisdom
"$build/tools/fftwisdom/vantorel-fft-wisdom" > "$root/src/dsp/FftWisdom.cpp.new"
mv "$root/src/dsp/FftWisdom.cpp.new" "$root/src/dsp/FftWisdom.cpp"
