#!/usr/bin/env bash
# The snapshot tool paints the real editor: it must run to the end and write every picture.
set -euo pipefail
snapshot="$1"
out="$2"
rm -rf "$out"
if command -v xvfb-run >/dev/null; then
  xvfb-run -a "$snapshot" --out "$out"
else
  "$snapshot" --out "$out"
fi
count=$(find "$out" -name '*.png' -size +10k | wc -l)
echo "pictures written: $count"
[ -s "$out/editor-design-1400x820.png" ] && [ "$count" -ge 10 ]
