#!/usr/bin/env bash
# Times every engine and mode at its default and at its heaviest setting with vantorel-render
# --bench, from the demo's own fixed sources, and prints a Markdown table.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VANTOREL_BUILD_DIR:-$root/build}"
renderer="$build/tools/render/vantorel-render"
runs="${BENCH_RUNS:-5}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$renderer" demo --out "$work" > /dev/null
src="$work/demo sources"
pad="1=$src/Demo pad.wav"
drums="2=$src/Demo drums.wav"
pluck="3=$src/Demo pluck.wav"

bench() { # name, then renderer arguments
  local name=$1
  shift
  local line
  line=$("$renderer" --slot "$pad" --slot "$drums" --slot "$pluck" --seed 1 --bench "$runs" "$@" | tail -n 1)
  # "<label>: median X ms for Y s of audio, Zx real time, peak memory M MiB"
  local ms seconds speed memory
  ms=$(sed -E 's/.*median ([0-9.]+) ms.*/\1/' <<< "$line")
  seconds=$(sed -E 's/.* for ([0-9.]+) s of audio.*/\1/' <<< "$line")
  speed=$(sed -E 's/.*, ([0-9.]+)x real time.*/\1/' <<< "$line")
  memory=$(sed -E 's/.*peak memory ([0-9.]+) MiB.*/\1/' <<< "$line")
  echo "| $name | $seconds s | $ms ms | ${speed}x | $memory MiB |"
}

echo "| render | audio | median time | real time | peak memory |"
echo "| --- | --- | --- | --- | --- |"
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
