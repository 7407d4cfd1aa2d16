#!/usr/bin/env bash
# Times every engine and mode at its default and at its heaviest setting with vantorel-render
# --bench, from the demo's own fixed sources, and prints a Markdown table.
#   BENCH_RUNS      renders per case (default 5); the median is reported
#   BENCH_THREADS   threads the renders may use (default 1); pin the script with taskset to as many cores
#   BENCH_BASELINE  another vantorel-render to time side by side: its runs alternate with this build's,
#                   one render each at the same thread count, and two more columns give its median and the speed-up
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VANTOREL_BUILD_DIR:-$root/build}"
renderer="$build/tools/render/vantorel-render"
runs="${BENCH_RUNS:-5}"
threads="${BENCH_THREADS:-1}"
baseline="${BENCH_BASELINE:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$renderer" demo --out "$work" > /dev/null
src="$work/demo sources"
pad="1=$src/Demo pad.wav"
drums="2=$src/Demo drums.wav"
pluck="3=$src/Demo pluck.wav"

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One render: "<label>: median X ms for Y s of audio, Zx real time, peak memory M MiB"
once() { # program, then extra arguments
  local program=$1
  shift
  "$program" --slot "$pad" --slot "$drums" --slot "$pluck" --seed 1 --bench 1 "$@" | tail -n 1
}

bench() { # name, then renderer arguments
  local name=$1
  shift
  local line times=() before=()
  for ((r = 0; r < runs; r++)); do
    if [ -n "$baseline" ]; then
      before+=("$(once "$baseline" --threads "$threads" "$@" | sed -E 's/.*median ([0-9.]+) ms.*/\1/')")
    fi
    line=$(once "$renderer" --threads "$threads" "$@")
    times+=("$(sed -E 's/.*median ([0-9.]+) ms.*/\1/' <<< "$line")")
  done
  local ms seconds memory
  ms=$(median "${times[@]}")
  seconds=$(sed -E 's/.* for ([0-9.]+) s of audio.*/\1/' <<< "$line")
  memory=$(sed -E 's/.*peak memory ([0-9.]+) MiB.*/\1/' <<< "$line")
  local speed
  speed=$(awk -v s="$seconds" -v m="$ms" 'BEGIN { printf "%.1f", s * 1000 / m }')
  if [ -n "$baseline" ]; then
    local old
    old=$(median "${before[@]}")
    echo "| $name | $seconds s | $threads | $old ms | $ms ms | $(awk -v a="$old" -v b="$ms" 'BEGIN { printf "%.2f", a / b }')x | ${speed}x | $memory MiB |"
  else
    echo "| $name | $seconds s | $threads | $ms ms | ${speed}x | $memory MiB |"
  fi
}

if [ -n "$baseline" ]; then
  echo "| render | audio | threads | baseline time | median time | speed-up | real time | peak memory |"
  echo "| --- | --- | --- | --- | --- | --- | --- | --- |"
else
  echo "| render | audio | threads | median time | real time | peak memory |"
  echo "| --- | --- | --- | --- | --- | --- |"
fi
for mode in Grains Freeze Stretch; do
  bench "Texture $mode, default" --set engine=Texture --set texMode=$mode
done
bench "Texture Stretch, Size 1, 64 bars" --set engine=Texture --set texMode=Stretch --set texSize=1 --set "texLength=64 bars"
bench "Texture Grains, Density 1, Size 1, 64 bars" --set engine=Texture --set texMode=Grains --set texDensity=1 --set texSize=1 --set "texLength=64 bars"
bench "Texture Layer of 3, 64 bars" --set engine=Texture --set texSources=7 --set "texLength=64 bars"
for mode in Imprint Blend Gate Smear; do
  bench "Morph $mode, default" --set engine=Morph --set morMode=$mode
  bench "Morph $mode, 64 bars" --set engine=Morph --set morMode=$mode --set "morLength=64 bars"
done
bench "Morph Smear, Detail 0, 64 bars" --set engine=Morph --set morMode=Smear --set morDetail=0 --set "morLength=64 bars"
for type in "Downlifter" "Reverse swell" "Boom" "Whoosh up" "Whoosh down" "Sub drop" "Filter up" "Filter down"; do
  bench "Impact $type, default" --set engine=Impact --set "impType=$type"
  bench "Impact $type, 64 bars" --set engine=Impact --set "impType=$type" --set "impLength=64 bars"
done
bench "Slicer, default" --set engine=Slicer --set slcSources=2
bench "Slicer, 3 sources, Transients, 64 bars" --set engine=Slicer --set slcSources=7 --set slcSlice=Transients --set "slcLength=64 bars"
bench "Arp, default" --set engine=Arp --set arpSources=4
bench "Arp, 3 sources, rings out, 64 bars" --set engine=Arp --set arpSources=7 --set "spaceTail=Reverb rings out" --set "arpLength=64 bars"
